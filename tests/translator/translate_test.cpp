// translate on real files: the output cut after a shorter translation, the refusal to write
// over its own input, a full device, an empty input, a translation across many blocks, and
// the inputs read to their end (a pipe, a file whose size says 0).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "console/signals.h"
#include "state/run_state.h"
#include "support/scripted_display.h"
#include "translator/translator.h"
#include "translator_model.h"

namespace {

namespace fs = std::filesystem;

class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "translate_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    static void writeFile(const std::string& name, const ByteString& content) {
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(content.data()),
                                                    static_cast<std::streamsize>(content.size()));
    }
    static ByteString readFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::string s{std::istreambuf_iterator<char>(in), {}};
        return text(s);
    }

    // APipeIsReadToItsEnd with the thread count of the environment.
    void translatePipes();

    // Opens the files as dispatch would and runs translate to the end of the program.
    int run(const std::string& in, const std::string& out) {
        state_.inName = "IN.DAT";
        state_.outName = "OUT.DAT";
        state_.files.input = InputFile::open(in);
        state_.files.output = OutputFile::open(out);
        int status = endStatusOf([&] { translate(state_, console_.console); });
        state_.files.closeAll();
        return status;
    }

    fs::path dir_;
    RunState state_;
    ScriptedConsole console_;
};

TEST_F(TranslateTest, CutsAnExistingLongerOutputAfterTheLastByte) {
    state_.substitutions = makeTable({{text("OLD"), text("N")}});
    writeFile(path("in"), text("OLD OLD"));
    writeFile(path("out"), ByteString(5000, 'Z'));
    EXPECT_EQ(run(path("in"), path("out")), 0);
    EXPECT_EQ(readFile(path("out")), text("N N"));
    EXPECT_EQ(state_.fileLength, 7);
    EXPECT_EQ(console_.display.transcript, "");
}

TEST_F(TranslateTest, TranslatesAcrossManyBlocks) {
    state_.substitutions = makeTable({{bytes({0x09}), bytes({0x20})},
                                      {bytes({0x0D, 0x0A}), text("<BR>\r\n")},
                                      {bytes({0x1A}), {}},
                                      {text("OLD"), text("NEW")}});
    std::mt19937 rng(7);
    const char* pieces[] = {"OLD", "\t", "\r\n", "\x1A", "OL", "word ", "O", "\r"};
    ByteString input;
    while (input.size() < 3 * StreamTranslator::defaultBlockSize + 5) input += text(pieces[rng() % 8]);
    writeFile(path("in"), input);
    EXPECT_EQ(run(path("in"), path("out")), 0);
    EXPECT_EQ(readFile(path("out")), modelTranslate(state_.substitutions, input));
    EXPECT_EQ(state_.fileLength, static_cast<std::int64_t>(input.size()));
}

// A pipe, written by another thread in pieces of every size, is read to its end and gives the
// translation of its bytes: across blocks, in one short block, and none at all; on one thread
// (the blocks read in turn) and on two (read a block ahead, and decided on deciding threads).
TEST_F(TranslateTest, APipeIsReadToItsEnd) {
    for (const char* threads : {"1", "2"}) {
        SCOPED_TRACE(std::string("TRELVIX_THREADS=") + threads);
        ::setenv("TRELVIX_THREADS", threads, 1);
        translatePipes();
    }
    ::unsetenv("TRELVIX_THREADS");
}

void TranslateTest::translatePipes() {
    state_.substitutions = makeTable({{bytes({0x09}), bytes({0x20})},
                                      {bytes({0x0D, 0x0A}), text("<BR>\r\n")},
                                      {bytes({0x1A}), {}},
                                      {text("OLD"), text("NEW")}});
    std::mt19937 rng(11);
    const char* pieces[] = {"OLD", "\t", "\r\n", "\x1A", "OL", "word ", "O", "\r"};
    for (const std::size_t size : {3 * StreamTranslator::defaultBlockSize + 7, std::size_t{100}, std::size_t{0}}) {
        SCOPED_TRACE(size);
        ByteString input;
        while (input.size() < size) input += text(pieces[rng() % 8]);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::thread writer([&, in = ends[1]] {
            for (std::size_t done = 0; done < input.size();) {
                const std::size_t piece = std::min<std::size_t>(input.size() - done, 1 + rng() % 100000);
                const ssize_t n = ::write(in, input.data() + done, piece);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(in);
        });
        state_.inName = "-";
        state_.outName = "OUT.DAT";
        state_.files.input = InputFile::adopt(FileHandle(ends[0]));
        ASSERT_TRUE(state_.files.input->sequential());
        state_.files.output = OutputFile::open(path("out"));
        console_.display.transcript.clear();
        const int status = endStatusOf([&] { translate(state_, console_.console); });
        writer.join();
        state_.files.closeAll();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(readFile(path("out")), modelTranslate(state_.substitutions, input));
        EXPECT_EQ(console_.display.transcript, size == 0 ? "No Data in Input File -\n" : "");
        fs::remove(path("out"));
    }
}

// /proc/self/status says its size is 0 but holds its lines: they are translated, not taken
// for an empty input.
TEST_F(TranslateTest, AFileWhoseSizeSaysZeroIsReadToItsEnd) {
    state_.substitutions = makeTable({{text("N"), text("n")}});
    ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
    EXPECT_EQ(run("/proc/self/status", path("out")), 0);
    const ByteString out = readFile(path("out"));
    EXPECT_GT(out.size(), 20u);
    EXPECT_EQ(ByteString(out.begin(), out.begin() + 5), text("name:"));
    EXPECT_EQ(console_.display.transcript, "");
}

TEST_F(TranslateTest, RefusesToWriteOverItsInput) {
    state_.substitutions = makeTable({{text("A"), text("BBBB")}});
    writeFile(path("in"), text("AAAA"));
    fs::create_hard_link(path("in"), path("other name"));
    EXPECT_EQ(run(path("in"), path("other name")), 1);
    EXPECT_EQ(console_.display.transcript, "Output File is the Input File OUT.DAT\n");
    EXPECT_EQ(readFile(path("in")), text("AAAA"));
}

TEST_F(TranslateTest, RefusesToWriteOverItsDefinitionFile) {
    state_.substitutions = makeTable({{text("A"), text("BBBB")}});
    writeFile(path("in"), text("AAAA"));
    writeFile(path("def"), text("PARSE\r\n/\"A\" , /\"BBBB\"\r\nEND\r\n"));
    const ByteString definition = readFile(path("def"));
    fs::create_symlink(path("def"), path("link"));
    state_.files.definition = InputFile::open(path("def"));
    EXPECT_EQ(run(path("in"), path("link")), 1);
    EXPECT_EQ(console_.display.transcript, "Output File is the Definition File OUT.DAT\n");
    EXPECT_EQ(readFile(path("def")), definition);
}

TEST_F(TranslateTest, AFullDeviceIsAWriteFailure) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_symlink("/dev/full", path("out"));
    writeFile(path("in"), text("some bytes"));
    EXPECT_EQ(run(path("in"), path("out")), 1);
    // A device is not cut; the second line says how far the output goes.
    EXPECT_EQ(console_.display.transcript,
              "Unable to Write Output File OUT.DAT\nOutput File Incomplete after Byte  0 \n");
}

TEST_F(TranslateTest, AnEmptyInputLeavesTheOutputAsItWas) {
    state_.substitutions = makeTable({{text("A"), text("B")}});
    writeFile(path("in"), {});
    writeFile(path("out"), text("old content"));
    EXPECT_EQ(run(path("in"), path("out")), 0);
    EXPECT_EQ(console_.display.transcript, "No Data in Input File IN.DAT\n");
    EXPECT_EQ(readFile(path("out")), text("old content"));
    EXPECT_EQ(state_.fileLength, 0);
}

// A terminating signal is taken between blocks: the run says the output is incomplete, leaves
// no old bytes behind what was written, and ends with 128 + the signal, never as a success.
TEST_F(TranslateTest, ASignalEndsTheTranslationAsIncomplete) {
    state_.substitutions = makeTable({{text("A"), text("B")}});
    writeFile(path("in"), ByteString(2 * StreamTranslator::defaultBlockSize, 'A'));
    writeFile(path("out"), ByteString(5000, 'Z'));
    std::signal(SIGTERM, SIG_DFL);  // not ignored, whatever this test was started with
    SignalWatch watch;
    std::raise(SIGTERM);
    EXPECT_EQ(run(path("in"), path("out")), 128 + SIGTERM);
    EXPECT_EQ(console_.display.transcript, "Translation Interrupted, Output File Incomplete OUT.DAT\n");
    EXPECT_EQ(readFile(path("out")), ByteString());
    EXPECT_EQ(SignalWatch::pending(), SIGTERM);
}

// An output that nobody reads (a FIFO whose reader sleeps): the write waits until the signal
// comes, then the run ends as interrupted instead of waiting on.
TEST_F(TranslateTest, ASignalEndsAWriteThatWaitsForAReader) {
    writeFile(path("in"), ByteString(2 * StreamTranslator::defaultBlockSize, 'A'));
    ASSERT_EQ(::mkfifo(path("out").c_str(), 0600), 0);
    const int reader = ::open(path("out").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::signal(SIGTERM, SIG_DFL);
    SignalWatch watch;
    const pthread_t translating = pthread_self();
    std::thread signaller([translating] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pthread_kill(translating, SIGTERM);
    });
    EXPECT_EQ(run(path("in"), path("out")), 128 + SIGTERM);
    signaller.join();
    EXPECT_EQ(console_.display.transcript, "Translation Interrupted, Output File Incomplete OUT.DAT\n");
    ::close(reader);
}

}  // namespace
