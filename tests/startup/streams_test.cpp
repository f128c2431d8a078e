// Which standard streams a command line names as files, as a table: by its tokens, and by its
// arguments when it breaks a rule, so that a malformed line naming standard input still keeps
// every prompt off the data.
#include "startup/streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/linux_path.h"

namespace {

using Strings = std::vector<std::string>;

TEST(StandardStreams, NamedByTheCommandLine) {
    struct Case {
        Strings arguments;
        bool inputData;
        bool outputData;
    };
    const Case cases[] = {
        {{}, false, false},
        {{"data.bin"}, false, false},
        {{"-"}, true, false},
        {{"/dev/stdin"}, true, false},
        {{"/dev/fd/0", "/D:x.def", "/P"}, true, false},
        {{"data.bin", "/D:-", "/P"}, true, false},
        {{"/d:/dev/stdin"}, true, false},
        {{"data.bin", "/D:x.def", "/O:-", "/P"}, false, true},
        {{"data.bin", "/o:/dev/stdout", "/p"}, false, true},
        {{"-", "/D:x.def", "/O:-", "/P"}, true, true},
        {{"-/P"}, true, false},  // "-" and the switch
        // Not the streams: other names, and "-" as the wrong file.
        {{"./-"}, false, false},
        {{"/O:-x"}, false, false},
        {{"/D:x.def", "/O:/dev/stdin"}, false, false},
        {{"/dev/stdout"}, false, false},
        // A command line that breaks a rule: its arguments tell.
        {{"-", "a", "b"}, true, false},
        {{"a", "b", "/D:-"}, true, false},
        {{"a", "b", "/O:-", "/P"}, false, true},
        {{"a", "b", "c"}, false, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += a + " ";
        const StandardStreamRoles roles = standardStreamRoles(c.arguments, linuxPathKind);
        EXPECT_EQ(roles.inputData, c.inputData) << shown;
        EXPECT_EQ(roles.outputData, c.outputData) << shown;
    }
}

TEST(StandardStreams, TheirNames) {
    for (const char* name : {"-", "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
        EXPECT_TRUE(namesStandardInput(name)) << name;
    }
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        EXPECT_TRUE(namesStandardOutput(name)) << name;
    }
    for (const char* name : {"", "--", "./-", "/dev/stdin/", "/DEV/STDIN", "/dev/fd/00", "/dev/stdout"}) {
        EXPECT_FALSE(namesStandardInput(name)) << name;
    }
    EXPECT_FALSE(namesStandardOutput("/dev/stdin"));
}

}  // namespace
