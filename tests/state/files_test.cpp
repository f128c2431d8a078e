// Opening the three files: what fails at once instead of hanging or being read wrongly.
#include "state/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The FIFO stands for a path on which an ordinary open can wait for the other end, so a regression
// here may show as a hanging test.
class FilesTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkfifo((root_ / "fifo").c_str(), 0600), 0);
    }
    std::string path(const char* name) const { return (root_ / name).string(); }

    TempDir dir_{"trelvix-files"};
    const fs::path root_ = dir_.path();
};

// A result of 0 means that no FileError was thrown. The parameter is a plain function pointer, so
// the lambdas passed in must not capture anything.
int errorOf(void (*action)(const std::string&), const std::string& path) {
    try {
        action(path);
    } catch (const FileError& e) {
        return e.error();
    }
    return 0;
}

TEST_F(FilesTest, OpensThatWouldHangOrMisreadFailAtOnce) {
    auto openInput = [](const std::string& p) { InputFile::open(p); };
    auto openOutput = [](const std::string& p) { OutputFile::open(p); };
    EXPECT_EQ(errorOf(openInput, path("fifo")), ESPIPE);  // no reads by position
    // Opening a FIFO for writing gives ENXIO only in non-blocking mode; a blocking open would wait
    // for a reader.
    EXPECT_EQ(errorOf(openOutput, path("fifo")), ENXIO);  // nobody reads it
    EXPECT_EQ(errorOf(openInput, root_.string()), EISDIR);
    EXPECT_EQ(errorOf(openOutput, root_.string()), EISDIR);
    EXPECT_EQ(errorOf(openInput, path("missing")), ENOENT);
    EXPECT_FALSE(fs::exists(root_ / "missing"));
}

TEST_F(FilesTest, OutputKeepsContentAndInputReadsByPosition) {
    std::ofstream(path("data")) << "abcdef";
    InputFile input = InputFile::open(path("data"));
    unsigned char buffer[3];
    // Positions count from 1: byte 4 of "abcdef" is 'd', so three bytes remain. Counting from 0
    // would give "ef".
    EXPECT_EQ(input.readAt(4, buffer), 3u);
    EXPECT_EQ(std::string(buffer, buffer + 3), "def");
    EXPECT_EQ(input.length(), 6);
    { OutputFile output = OutputFile::open(path("data")); }
    // Opening for output must not truncate an existing file, while a missing one is created empty.
    EXPECT_EQ(fs::file_size(root_ / "data"), 6u);
    { OutputFile output = OutputFile::open(path("new")); }
    EXPECT_EQ(fs::file_size(root_ / "new"), 0u);
}

}  // namespace
