// Opening the three files: what fails at once instead of hanging or being read wrongly; streams
// read in order and their waits; holes; standard output written from where it stands.
#include "state/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>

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

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A FIFO is a stream: opened without a writer and without waiting, then read in order as the
// writer comes, to its end; a read out of order is refused, and the length is what was read.
TEST_F(FilesTest, AFifoIsReadInOrderAsItsWriterComes) {
    InputFile stream = InputFile::openStream(path("fifo"));
    EXPECT_TRUE(stream.sequential());
    int waits = 0;
    stream.whileWaiting([&] { ++waits; });
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        std::ofstream(path("fifo")) << "abcdefgh";
    });
    unsigned char buffer[5];
    EXPECT_EQ(stream.readAt(1, buffer), 5u);
    EXPECT_EQ(std::string(buffer, buffer + 5), "abcde");
    EXPECT_GE(waits, 1);  // the writer came after a wait or two
    EXPECT_THROW(stream.readAt(1, buffer), FileError);  // not where the stream stands
    EXPECT_EQ(stream.readAt(6, buffer), 3u);
    EXPECT_EQ(stream.readAt(9, buffer), 0u);
    EXPECT_EQ(stream.length(), 8);
    writer.join();
    std::ofstream(path("plain")) << "x";
    EXPECT_EQ(errorOf([](const std::string& p) { InputFile::openStream(p); }, path("plain")), EINVAL);
}

// The hook of a wait may end it: a stream nobody writes does not hold the program.
TEST_F(FilesTest, AWaitForAWriterEndsWhenItsHookSaysSo) {
    InputFile stream = InputFile::openStream(path("fifo"));
    stream.whileWaiting([] { throw std::runtime_error("given up"); });
    unsigned char byte = 0;
    EXPECT_THROW(stream.readAt(1, std::span(&byte, 1)), std::runtime_error);
}

// A descriptor is read by position when it can be (a file), as a stream otherwise (a pipe).
TEST_F(FilesTest, AnAdoptedDescriptorIsReadAsItCanBe) {
    std::ofstream(path("data")) << "abcdef";
    InputFile file = InputFile::adopt(FileHandle(::open(path("data").c_str(), O_RDONLY)));
    EXPECT_FALSE(file.sequential());
    unsigned char buffer[3];
    EXPECT_EQ(file.readAt(4, buffer), 3u);
    EXPECT_EQ(file.length(), 6);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "xyz", 3), 3);
    ::close(ends[1]);
    InputFile pipe = InputFile::adopt(FileHandle(ends[0]));
    EXPECT_TRUE(pipe.sequential());
    EXPECT_EQ(pipe.readAt(1, buffer), 3u);
    EXPECT_EQ(std::string(buffer, buffer + 3), "xyz");
}

// The next data after a hole, where the file system keeps holes: the data's first byte, or
// beyond the end when only holes follow; a position in the data is its own answer.
TEST_F(FilesTest, NextDataSkipsHoles) {
    const std::int64_t size = std::int64_t{4} << 20;
    {
        std::ofstream(path("sparse"));
        ASSERT_EQ(::truncate(path("sparse").c_str(), size), 0);
        const int fd = ::open(path("sparse").c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, "data", 4, std::int64_t{2} << 20), 4);
        ::close(fd);
    }
    InputFile file = InputFile::open(path("sparse"));
    if (file.nextData(1) == 1) GTEST_SKIP() << "this file system keeps no holes";
    const std::int64_t dataBlock = file.nextData(1);
    EXPECT_LE(dataBlock, (std::int64_t{2} << 20) + 1);  // the block that holds the data
    EXPECT_GT(dataBlock, 1);
    EXPECT_EQ(file.nextData((std::int64_t{2} << 20) + 2), (std::int64_t{2} << 20) + 2);
    EXPECT_GT(file.nextData((std::int64_t{3} << 20)), (std::int64_t{3} << 20));
    EXPECT_LE(file.nextData((std::int64_t{3} << 20)), size + 1);
}

// Standard output is written from where it stands: what an appended file (>>) or an offset
// held stays, and the cut after the last byte keeps it.
TEST_F(FilesTest, StandardOutputKeepsWhatStoodBefore) {
    std::ofstream(path("appended")) << "KEPT";
    {
        const int fd = ::open(path("appended").c_str(), O_WRONLY | O_APPEND);
        OutputFile out = OutputFile::adoptStandardOutput(FileHandle(fd));
        EXPECT_TRUE(out.standardOutput());
        out.write(std::span(reinterpret_cast<const unsigned char*>("new"), 3));
        out.cutAfterWritten();
    }
    EXPECT_EQ(contentOf(path("appended")), "KEPTnew");
    std::ofstream(path("placed")) << "abcdefgh";
    {
        const int fd = ::open(path("placed").c_str(), O_WRONLY);
        ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
        OutputFile out = OutputFile::adoptStandardOutput(FileHandle(fd));
        out.write(std::span(reinterpret_cast<const unsigned char*>("XY"), 2));
        out.cutAfterWritten();
    }
    EXPECT_EQ(contentOf(path("placed")), "abcXY");
}

}  // namespace
