// The matcher: built once from the substitution table, it decides a block of input: where an
// occurrence is to be replaced, how long it is and by which pair. At each position the first
// pair in table order whose from-sequence occurs there completely wins (the table is in
// ascending byte order, so that is the shortest, and of equal ones the lowest index); after an
// occurrence the next one is looked for right after it. Every other byte is copied.
//
// Invariants: every decision names the pair whose to-sequence replaces it, the first of equal
// from-sequences in table order; decisions come in order and do not overlap. Cost per input
// byte does not depend on the number of pairs and stays linear for any table:
// - sparse spans: the start-byte scan (start_scan.h) gives the start bytes 64 at a time; at
//   each one a table indexed by the start byte and the next answers a one- or two-byte
//   sequence or gives the node of the forward trie (trie.h) to walk on from; the first
//   terminal node is the answer. A walk gives up after walkCap bytes and hands over to a
//   window: an Aho-Corasick automaton of the reversed from-sequences runs once right to left
//   over the window plus longest-1 bytes and gives for each of its positions the shortest
//   from-sequence starting there, at a constant cost per byte (a load a byte, in four chains,
//   when its transition table fits the budget). After a call that windows decided for the
//   most part, the next few go straight to a window;
// - dense spans (a sample finds many start bytes, however few kinds of start byte the table
//   has) with a table whose forward automaton (forward_automaton.h) fits its budget: the
//   automaton tells where from-sequences end, and where one ends only the positions on its
//   state's suffix links can begin an occurrence; a terminal one is the answer, any other is
//   walked on (capped as above) over the automaton's own transitions. The common ending, in
//   a state where a from-sequence ends itself with nothing open before it, is one load.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "state/substitution_table.h"
#include "translator/byte_map.h"
#include "translator/forward_automaton.h"
#include "translator/raw_buffer.h"
#include "translator/start_scan.h"
#include "translator/trie.h"

class Matcher {
    struct PairInfo {
        std::uint32_t replacementStart;
        std::uint16_t replacementLength;
        std::uint16_t length;  // of the from-sequence
    };

public:
    // How blocks are decided: by the density of start bytes in a sample (the program's way),
    // or always by walks and windows, or always by the automaton when the table has one.
    enum class Way { adaptive, walk, automaton };
    static constexpr std::size_t walkCap = 16;
    static_assert(walkCap >= 2, "the walk takes the first two levels by direct lookup");
    // Readable bytes after each replacement and required after a block's end, so that short
    // copies and start masks can be of fixed size.
    static constexpr std::size_t slack = 64;
    // The most bytes one call decides before it returns, besides a window it began.
    static constexpr std::size_t spanSize = std::size_t{1} << 15;
    static constexpr std::size_t windowSize = std::size_t{1} << 15;
    static constexpr std::size_t automatonBudget = std::size_t{2} << 20;
    static_assert(spanSize % ForwardAutomaton::group == 0, "full spans run the automaton without a serial rest");

    explicit Matcher(const SubstitutionTable& table, Way way = Way::adaptive);
    // The same parts with a scratch of its own: a matcher that decides on another thread.
    Matcher(const Matcher& other);
    Matcher& operator=(const Matcher&) = delete;

    std::size_t longest() const { return longest_; }  // 0 for an empty table
    // The most bytes at a block's end that may wait for more input: longest() - 1, or 0.
    std::size_t reach() const { return longest_ > 0 ? longest_ - 1 : 0; }
    bool hasAutomaton() const { return !parts_->automaton.empty(); }
    // Decided the program's way, a table whose from-sequences are all one byte is a byte map:
    // the translation needs no decisions (decide still gives them, for the other ways' sake).
    const ByteMap* byteMap() const { return parts_->byteMap ? &*parts_->byteMap : nullptr; }

    // The to-sequences by pair, each with `slack` readable bytes after it. A copy of the view
    // can be kept in registers by a loop that stores bytes.
    class Replacements {
    public:
        std::span<const unsigned char> operator[](PairIndex pair) const {
            return {bytes_ + info_[pair].replacementStart, info_[pair].replacementLength};
        }

    private:
        friend class Matcher;
        Replacements(const PairInfo* info, const unsigned char* bytes) : info_(info), bytes_(bytes) {}
        const PairInfo* info_;
        const unsigned char* bytes_;
    };
    Replacements replacements() const { return {parts_->pairs.data(), parts_->replacements.data()}; }

    struct Decision {
        std::uint32_t position;  // where the occurrence begins
        std::uint16_t length;    // of its from-sequence
        PairIndex pair;          // the pair that replaces it
    };
    // The input: bytes[0, end), with `slack` readable bytes after it. A position before `limit`
    // has every byte its longest candidate could need (limit is end when the input ends there);
    // bytes from end on count as absent; atEnd says that no input follows.
    struct Block {
        const unsigned char* bytes;
        std::size_t end;
        std::size_t limit;
        bool atEnd;
    };
    // The block over bytes[0, end): every position whose longest candidate ends within it
    // unless more input follows.
    Block blockOver(const unsigned char* bytes, std::size_t end, bool atEnd) const {
        return {bytes, end, atEnd ? end : (end > reach() ? end - reach() : 0), atEnd};
    }
    struct Decided {
        std::span<const Decision> decisions;  // in ascending order, not overlapping
        std::size_t to;                       // bytes before it are decided
        bool finished;                        // what is left of the block waits for more input
    };
    // Decides the block from `from` on (bytes before it are decided): the occurrences to
    // replace, in order; every byte before `to` in none of them is copied. Unless finished,
    // call again from `to`. When finished, end - to is at most longest() - 1. The decisions
    // stay valid until the next call.
    Decided decide(const Block& block, std::size_t from);

    // As decide, with the output made on the way where the start bytes are sparse: the bytes
    // from `from` on, each occurrence replaced, written from `out` on (outEnd - out is at least
    // translateRoom; bytes up to outEnd may be written) up to `to`, then what the call decided
    // the other way (dense spans, windows), which the caller copies from `to` on; the next call
    // is from decided.to, unless decided.finished. Output that would not fit stops the call
    // short, with nothing decided after `to`.
    static constexpr std::size_t translateRoom = 1024;
    struct Translated {
        std::size_t to;      // bytes before it are in the output, which ends at `out`
        unsigned char* out;
        Decided decided;     // [to, decided.to): to be copied with its decisions
        std::size_t replaced;  // occurrences replaced in the output before `to`
    };
    Translated translate(const Block& block, std::size_t from, unsigned char* out, unsigned char* outEnd);

private:
    // How a call decides: nothing to decide (an empty table), a window, the automaton's endings
    // or the start bytes one by one (with the start masks of `sampled` bytes already made).
    enum class Chosen { nothing, window, dense, sparse };
    struct Choice {
        Chosen way;
        std::size_t sampled;
    };
    // Readies the scratch for a call from `from` and chooses its way.
    Choice begin(const Block& block, std::size_t from);
    Decided decideAs(Choice choice, const Block& block, std::size_t from);
    // The call's decisions, and what it says of the next calls.
    Decided ended(Decided decided, const Block& block, std::size_t from);
    // The output room translateSparse keeps for a piece: its fixed-size copy.
    static constexpr std::size_t pieceRoom = 64;
    static_assert(translateRoom >= pieceRoom + 64 + SubstitutionTable::longestSequence,
                  "a call given translateRoom copies its first piece and its first replacement");
    Translated translateSparse(const Block& block, std::size_t from, std::size_t scanned, unsigned char* out,
                               unsigned char* outEnd);
    // A window from `from`, its occurrences replaced on the way.
    Translated translateWindow(const Block& block, std::size_t from, unsigned char* out, unsigned char* outEnd);
    // Where the copy of a stretch stopped: at its end, for want of room, at the block's limit, or
    // at a walk that gave up (a window is to decide from there).
    enum class Stop { done, room, limit, window };
    struct Copied {
        std::size_t i;  // bytes before it are in the output, which ends at o
        unsigned char* o;
        Stop stop;
        std::size_t replaced;  // occurrences replaced on the way
    };
    // Copies [from, to) to `out`, each occurrence replaced: those that begin at the set bits of
    // the start masks (starts_, from `from` on), found by the start bytes' lookups and walks, or
    // by `window` (the shortest pair by position from `from`) when it is given.
    Copied copyOccurrences(const Block& block, std::size_t from, std::size_t to, unsigned char* out,
                           unsigned char* outEnd, const PairIndex* window);
    template <bool byWindow, bool wide>
    Copied copyOccurrencesBody(const Block& block, std::size_t from, std::size_t to, unsigned char* out,
                               unsigned char* outEnd, const PairIndex* window);
#if defined(__x86_64__) && defined(__GNUC__)
#define TRELVIX_HAVE_AVX2_COPY 1
    Copied copyByWindowWide(const Block& block, std::size_t from, std::size_t to, unsigned char* out,
                            unsigned char* outEnd, const PairIndex* window);
    Copied copyByStartListWide(const Block& block, std::size_t from, std::size_t to, unsigned char* out,
                               unsigned char* outEnd);
#endif
    struct Walk {
        PairIndex pair;  // noPair when nothing occurs at the position
        std::size_t length;
        bool decided;  // false when the walk was cut off
    };
    Walk walkFrom(std::uint32_t node, std::size_t depth, const unsigned char* next, const unsigned char* end,
                  std::size_t cap) const;
    // The walk over the automaton's states from `state` (a table load a byte, no probing).
    Walk walkStates(std::uint32_t state, const unsigned char* next, const unsigned char* end, std::size_t cap) const;
    // Grows the scratch for a call that may decide up to `bytes` bytes.
    void reserveFor(std::size_t bytes);
    // `scanned`: how many bytes from `from` on have their start masks in starts_ already.
    Decided decideSparse(const Block& block, std::size_t from, std::size_t scanned);
    Decided decideDense(const Block& block, std::size_t from);
    struct Resolved {
        std::size_t i;  // bytes before it are decided
        bool again;     // the ending at `at` is to be looked at once more
        bool stop;      // the block stops at i: its occurrence may need more input
    };
    // An ending at `at` whose answer is not the state's own (decideDense's rare case).
    Resolved resolveEnding(const Block& block, std::size_t at, std::size_t i, ForwardAutomaton::Entry entry);
    // Decides [i, min(i + windowSize, limit)) and perhaps a little beyond; returns where it
    // stopped.
    std::size_t runWindow(const Block& block, std::size_t i);
    // Fills the window from `base`; returns its end.
    std::size_t fillWindowFrom(const Block& block, std::size_t base);
    void fillWindow(const unsigned char* at, std::size_t count, const unsigned char* stop, PairIndex* shortest) const;
    void fillWindowByTable(const unsigned char* at, std::size_t count, const unsigned char* stop,
                           PairIndex* shortest) const;
    void add(std::size_t position, std::size_t length, PairIndex pair) {
        decisions_[count_++] = {static_cast<std::uint32_t>(position), static_cast<std::uint16_t>(length), pair};
    }

    static constexpr std::uint32_t walkOn = std::uint32_t{1} << 31;
    static constexpr std::size_t firstTwoBytes = 65536 * sizeof(std::uint32_t);
    struct Unmap {
        void operator()(std::uint32_t* p) const;
    };
    // What is built from the table, made once and shared by the matcher's copies.
    struct Parts {
        explicit Parts(const std::array<bool, 256>& startBytes) : scan(startBytes) {}
        std::vector<PairInfo> pairs;  // per pair of the table
        std::vector<unsigned char> replacements;
        StartScan scan;
        // The first two levels of the forward trie by a start byte p[0] and the byte after it:
        // firstTwo[p[0] << 8 | p[1]] is 0 when no from-sequence begins so, walkOn | a node of
        // depth 2 to walk on from, or the length (1 or 2) << 16 | the pair of the from-sequence
        // that occurs. A byte that is a from-sequence alone says so with every byte after it.
        // The 256 KiB are an anonymous mapping of their own, as a large calloc would be: its
        // pages come zeroed, the rows of bytes that begin nothing stay untouched, and dropping
        // it is one unmap (also under a sanitizer's allocator, which would poison and
        // quarantine it).
        std::unique_ptr<std::uint32_t[], Unmap> firstTwo;
        Trie forward;
        Trie reversed;
        std::vector<std::uint32_t> reversedFail;  // per state of reversed
        std::vector<PairIndex> shortest;          // per state of reversed: the shortest output
        // The reversed trie as a transition table, when it fits the automaton's budget (for a
        // table whose windows are used: a sequence longer than walkCap), and the shortest output
        // by its states: a window's step is then one load, and four chains run side by side.
        ForwardAutomaton reversedAutomaton;
        std::vector<PairIndex> reversedShortest;
        ForwardAutomaton automaton;
        std::optional<ByteMap> byteMap;  // with Way::adaptive, for a table of one-byte sequences
        bool wideCopies = false;         // the processor has AVX2: copies in 32-byte moves
    };

    Way way_;
    std::size_t longest_ = 0;
    std::shared_ptr<const Parts> parts_;

    // Scratch of one call, written before it is read.
    RawBuffer<std::uint64_t> starts_;  // the start masks of the span
    RawBuffer<Decision> decisions_;
    std::size_t count_ = 0;
    std::size_t spanReserved_ = 0;  // the span the scratch below has room for
    // Bytes the windows decided in this call, and how many calls go straight to a window (with
    // Way::adaptive, after a call that windows decided for the most part: 7, twice as many each
    // time such a call follows them, up to 63, and 7 again after a call that they did not decide).
    std::size_t windowed_ = 0;
    std::size_t windowsAhead_ = 0;
    static constexpr std::size_t windowsInARow = 7;
    static constexpr std::size_t mostWindowsInARow = 63;
    std::size_t windowRun_ = windowsInARow;  // how many go straight to windows next time
    RawBuffer<PairIndex> window_;
    RawBuffer<std::uint32_t> positions_;  // the start bytes of the span, by their offset
    RawBuffer<ForwardAutomaton::Entry> entries_;
    RawBuffer<std::uint64_t> outputs_;
};
