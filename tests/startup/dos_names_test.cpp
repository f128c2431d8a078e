// The file-name layer on a small tree in a temporary directory: exact and case-folded
// components, both separators, wildcards, hidden entries, directories and refused names.
#include "startup/dos_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so one test can add or lock files without
// disturbing the next. The tree is written with "/" and mixed case while most tests ask for it
// through dos() names, so separators and case both have to be translated.
class DosNamesTest : public testing::Test {
protected:
    void SetUp() override {
        file("data.bin");
        file("Mixed.Def");
        file("sub/Inner/deep.txt");
        file("sub/README");
        file(".hidden");
        // This directory holds nothing but a dot file, so a search in it has to come back empty
        // although the directory is not.
        file("hid/.secret");
        // The one entry of onlydir is itself a directory, so a search there finds an entry but no
        // file.
        fs::create_directories(root_ / "onlydir" / "nested");
        fs::create_directories(root_ / ".git");
        // Two entries that fold to the same name: the first in byte order wins.
        file("twin/ABC", "upper");
        file("twin/abc", "lower");
        fs::create_symlink(root_ / "data.bin", root_ / "link.bin");
        // A FIFO is neither a regular file nor a directory, unlike link.bin, which leads to a
        // regular file and therefore counts.
        ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
    }

    void file(const std::string& relative, const std::string& content = "x") {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << content;
    }
    // The name as a DOS name under the temporary directory, written with "\" throughout.
    std::string dos(const std::string& relative) const { return root_.string() + "\\" + relative; }
    std::string path(const std::string& relative) const { return (root_ / relative).string(); }

    // Keep this above root_: members are initialised in declaration order, and root_ is read from
    // dir_.
    TempDir dir_{"trelvix-names"};
    const fs::path root_ = dir_.path();
};

TEST_F(DosNamesTest, ExistenceChecks) {
    struct Case {
        const char* name;
        bool exists;
    };
    // A name ending in a separator asks for any visible file in that directory: "SUB\\" passes
    // because of README, since Inner is a directory. "DATA.BIN\\X" fails because a file cannot
    // serve as a directory on the way.
    const Case cases[] = {
        {"data.bin", true},
        {"DATA.BIN", true},
        {"Data.Bin", true},
        {"MIXED.DEF", true},
        {"SUB\\INNER\\DEEP.TXT", true},
        {"sub/inner\\DEEP.TXT", true},
        {"SUB\\\\INNER//DEEP.TXT", true},
        {"SUB\\INNER\\..\\README", true},
        {"NOSUCH.BIN", false},
        {"NOSUCH\\DATA.BIN", false},
        {"DATA.BIN\\X", false},
        {"*.BIN", true},
        {"d?ta.*", true},
        {"D*", true},
        {"*.XYZ", false},
        {"SUB\\*.*", true},
        {"SUB\\INN*", false},  // a directory never matches
        {"SUB\\I*\\DEEP.TXT", false},  // wildcards count only in the last component
        {"ONLYDIR", false},
        {"ONLYDIR\\", false},
        {"ONLYDIR\\*", false},
        {"SUB\\", true},
        {"SUB/", true},
        {".HIDDEN", false},
        {".hidden", false},
        {"*HIDDEN", false},
        {"HID\\", false},
        {"HID\\*", false},
        {".GIT", false},
        {"LINK.BIN", true},
        {"PIPE", false},
        {"TWIN\\ABC", true},
    };
    for (const Case& c : cases) EXPECT_EQ(dosFileExists(dos(c.name)), c.exists) << c.name;
}

TEST_F(DosNamesTest, ResolvesEachComponent) {
    struct Case {
        const char* name;
        const char* path;
    };
    // An exact spelling beats a folded one, so "TWIN\\abc" reaches the lower-case file.
    // "TWIN\\Abc" equals neither entry, so byte order decides: 'A' is 0x41 and 'a' is 0x61, which
    // puts ABC first.
    const Case cases[] = {
        {"data.bin", "data.bin"},
        {"DATA.BIN", "data.bin"},
        {"SUB\\INNER\\DEEP.TXT", "sub/Inner/deep.txt"},
        {"sub/INNER/deep.TXT", "sub/Inner/deep.txt"},
        {"TWIN\\ABC", "twin/ABC"},
        {"TWIN\\abc", "twin/abc"},
        {"TWIN\\Abc", "twin/ABC"},
        {"NEW.TXT", "NEW.TXT"},  // not there: as written, so an output file is created so
        {"SUB\\NEW.TXT", "sub/NEW.TXT"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolveDosName(dos(c.name)), path(c.path)) << c.name;
}

TEST_F(DosNamesTest, RelativeNamesStartInTheCurrentDirectory) {
    fs::path previous = fs::current_path();
    // The current directory belongs to the whole process, so it has to be put back at the end or
    // later tests would start here. The EXPECT macros carry on after a failure and so still reach
    // that line.
    fs::current_path(root_);
    EXPECT_EQ(resolveDosName("SUB\\README"), "sub/README");
    EXPECT_TRUE(dosFileExists("DATA.BIN"));
    EXPECT_TRUE(dosFileExists(""));  // any file of the current directory
    EXPECT_TRUE(dosFileExists(".\\SUB\\README"));
    fs::current_path(root_ / "onlydir");
    EXPECT_FALSE(dosFileExists(""));
    EXPECT_TRUE(dosFileExists("..\\DATA.BIN"));
    fs::current_path(previous);
}

TEST_F(DosNamesTest, RefusedOutright) {
    // The escape "\x01" ends at 'T' because that is not a hex digit; a following letter from A to
    // F would be absorbed into it. The 'B' name is a last component of 256 characters, and the 'C'
    // name puts the overlong component in the middle of the path.
    const std::string names[] = {
        "C:DATA.BIN",
        "c:\\data.bin",
        "Z:",
        std::string("DA\x01TA"),
        std::string("DATA\tBIN"),
        std::string(300, 'A'),
        dos(std::string(256, 'B')),
        dos("SUB\\" + std::string(300, 'C') + "\\X"),
        std::string(5000, 'D'),
    };
    for (const std::string& name : names) {
        EXPECT_THROW(dosFileExists(name), RefusedName) << name.substr(0, 20);
        EXPECT_THROW(resolveDosName(name), RefusedName) << name.substr(0, 20);
    }
}

TEST_F(DosNamesTest, WildcardsAreNeverOpened) {
    file("lit*.bin");  // a file that happens to carry the pattern as its name
    EXPECT_TRUE(dosFileExists(dos("D*.BIN")));
    // The same name passes the existence check and is refused here, so a caller must not take a
    // successful check as a promise that the name can be opened.
    EXPECT_THROW(resolveDosName(dos("D*.BIN")), RefusedName);
    EXPECT_THROW(resolveDosName(dos("lit*.bin")), RefusedName);
    EXPECT_THROW(resolveDosName(dos("NEW?.TXT")), RefusedName);
}

TEST_F(DosNamesTest, UnreadableDirectoryFindsNothing) {
    // Root is not held back by permission bits, so the checks below would find the file and fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
    file("locked/FILE");
    fs::permissions(root_ / "locked", fs::perms::none);
    EXPECT_FALSE(dosFileExists(dos("LOCKED\\FILE")));
    EXPECT_FALSE(dosFileExists(dos("LOCKED\\*")));
    // The permissions come back before the fixture goes away, since a directory without them
    // cannot be listed or emptied by its owner.
    fs::permissions(root_ / "locked", fs::perms::owner_all);
}

TEST(DosWildcardMatch, Patterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    // "*.*" and "DATA.*" also match names without a dot, as in DOS, yet the dot still separates:
    // "data" passes while "database" does not.
    const Case cases[] = {
        {"*", "anything", true},
        {"*.*", "README", true},
        {"*.*", "a.b", true},
        {"DATA.*", "data", true},
        {"DATA.*", "data.bin", true},
        {"DATA.*", "database", false},
        {"?", "a", true},
        {"?", "ab", false},
        {"A*B*C", "aXXbYYc", true},
        {"A*B*C", "aXXbYY", false},
        {"*.BIN", "x.bin", true},
        {"*.BIN", "x.bin.bak", false},
        {"[A]", "a", false},  // no character classes
        {"[A]", "[a]", true},
    };
    for (const Case& c : cases) EXPECT_EQ(dosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
