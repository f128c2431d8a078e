// The translation itself, fed with blocks of input and told when the input ends; it knows no
// files. The matcher decides each block; bytes whose match cannot be decided yet (at most
// longest-1 of them) are carried to the next block; the translated bytes go out through a
// ByteSink in large pieces. With several threads, blocks are decided on threads of their own
// (deciding_threads.h) while those before them are copied and handed to the sink and the next
// is read; the bytes that come out are the same either way. A table of one-byte sequences that
// the matcher made a byte map of goes through the map, block by block on this thread, whatever
// the threads asked for: nothing is decided and nothing is carried.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "translator/deciding_threads.h"
#include "translator/matcher.h"
#include "translator/output_buffer.h"
#include "translator/raw_buffer.h"

// The calling thread's processor time.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadClock>;
    static constexpr bool is_steady = true;
    static time_point now();
};

class StreamTranslator {
public:
    static constexpr std::size_t defaultBlockSize = std::size_t{1} << 20;
    static constexpr std::size_t maxBlockSize = std::size_t{1} << 30;
    // With deciding threads a few blocks are in hand at once, each with its decisions (at most
    // one a byte) or its output: smaller blocks keep them small and the hand-overs still rare.
    static constexpr std::size_t threadBlockSize = std::size_t{1} << 18;
    // More deciding threads than this do not pay: with three, reading and writing is what the
    // translation waits for, on the machine this was measured on, even for the slowest tables.
    static constexpr std::size_t mostDeciders = 3;
    // several: the blocks are decided on `deciders` threads of their own. asNeeded: this thread
    // decides the first block, and the deciding threads take over from the next block on when
    // the matcher took long enough over the first for them to pay (a table whose start bytes the
    // input lacks, say, takes a scan that the hand-overs would cost more than).
    enum class Threads { one, several, asNeeded };
    // Deciding threads pay when the matcher takes at least this much of the thread's processor
    // time over a byte of the first block. On the machine this was measured on (bench/translate.sh,
    // one, two and four cores, beside the same program on one thread): a scan for start bytes
    // that do not occur takes 0.1 ns, four pairs on text (T1) 0.25 to 0.36, and there three
    // threads cost 1.4 to 1.7 times the processor time for no gain in wall time, since the
    // copying, reading and writing left to this thread take as long as the deciding; one
    // thread (this one deciding blocks itself while it would wait) took 0.82 of the wall time
    // but 1.15 to 1.22 times the processor time, the blocks' bytes moving between the two
    // processors' caches: too much for a table this cheap. Tables above it (a
    // decision at every frequent letter, D1 to D16, 0.6 to 0.9; 512 words, T3, 1.3; the
    // adversarial and the 256-byte tables more) took 0.47 to 0.84 of one thread's wall time on
    // two cores and 0.37 to 0.87 on four.
    static constexpr double decidersFromNanosecondsPerByte = 0.45;
    // The matcher copies sparse spans and windows into the output as it decides them, which
    // deciding threads would leave to this thread all the same: a byte copied so is allowed this
    // much more (T1's first block took 0.38 to 0.43 ns a byte so, against 0.25 to 0.36 deciding
    // alone; a table whose start bytes do not occur 0.15 against 0.1).
    static constexpr double copiedNanosecondsPerByte = 0.2;
    // With one deciding thread, this thread emits every block from the thread's list of
    // decisions, besides deciding blocks itself when it would wait: emitting a replacement from
    // the list costs it about 4 to 5 ns (the list's lines coming from the other processor's
    // cache), where on one thread the matcher writes its output as it decides. The thread pays
    // only when deciding is dear against that: the first block took at least this much of the
    // matcher's time per replacement in it. Measured on two cores: 512 words (T3) 17 to 21 ns,
    // the 128 words behind letters (W4, W16) 18 to 31, and there the thread took 0.67 to 0.74
    // of one thread's wall time; a replacement at every other byte ((XY)^127 Z and Y, A2) 6 to 9,
    // where it took 1.15 times. A block without replacements has no such bound. With two
    // deciding threads or more they make the output themselves, and this thread copies it.
    static constexpr double oneDeciderFromNanosecondsPerReplacement = 12;
    // What the first block on this thread says: the matcher's processor time over it, the bytes
    // it decided, of them those it copied into the output itself, and the occurrences replaced.
    struct FirstBlock {
        double nanoseconds;
        std::size_t bytes;
        std::size_t copied;
        std::size_t replaced;
    };
    // Whether `deciders` deciding threads pay after such a first block, a byte of it allowed
    // decidersFrom ns (0: always, as when they are asked for).
    static bool decidersPay(const FirstBlock& first, std::size_t deciders, double decidersFrom);

    StreamTranslator(Matcher& matcher, ByteSink& sink, std::size_t blockSize = defaultBlockSize,
                     Threads threads = Threads::one, std::size_t deciders = 1,
                     double decidersFrom = decidersFromNanosecondsPerByte);

    // Where the next block is to be read: blockSize bytes (threadBlockSize once deciding
    // threads were taken on).
    std::span<unsigned char> space();
    // The first n bytes of space() are the next input.
    void commit(std::size_t n);
    // Copies bytes through space() and commit().
    void feed(std::span<const unsigned char> bytes);
    // The end of the input: decides the carried bytes and hands every translated byte on.
    void finish();

private:
    // One thread: decides what is buffered and copies it as it is decided; with asNeeded before
    // the first block's end, says how long the matcher took and over how many bytes.
    struct MatcherTime {
        std::chrono::nanoseconds taken;
        std::size_t bytes;
        std::size_t copied;    // of them, copied into the output by the matcher
        std::size_t replaced;  // occurrences replaced in them
    };
    MatcherTime translateBuffered(bool atEnd);
    // Hands the carried bytes to new deciding threads, unless no thread is to be had.
    void takeDeciders();
    // Deciding threads: copies the decided blocks that must be copied before the next is read (all
    // of them after the last).
    void copyDecided();
    Matcher& matcher_;
    const ByteMap* map_;  // the matcher's byte map: every block through it, on this thread
    std::size_t blockSize_;
    bool decidersAsNeeded_;  // before the first block's end, with Threads::asNeeded
    std::size_t deciderCount_;
    double decidersFrom_;  // nanoseconds a byte
    // One thread: the input, the bytes carried from the block before first.
    RawBuffer<unsigned char> in_;
    std::size_t carried_ = 0;
    OutputBuffer out_;
    // Deciding threads: the input buffers and the threads. Last, so that they go first, while
    // the output the blocks they decide are copied into exists.
    std::unique_ptr<DecidingThreads> deciders_;
};
