// Fuzz target: the stream translator against a byte-by-byte model. The fuzz input gives a
// table, an input, the block size and the sizes of the blocks committed, and whether the
// automaton is chosen as the program chooses it, forced, or not built; a hash of it whether the
// blocks are decided on one to three deciding threads, from the start or taking over after the
// first block. Most tables are small (built through insertPair, over a small alphabet so that
// sequences occur often); a share are wide tables of up to 512 pairs whose start bytes take 0
// to 256 distinct values, on inputs dense in those bytes. Most inputs are short; a few are
// stretched past the automaton's group and section sizes or the matcher's window, where those
// boundaries need it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "state/substitution_table.h"
#include "fuzz/table_invariants.h"
#include "translator/matcher.h"
#include "translator/stream_translator.h"
#include "translator/wide_tables.h"

namespace {

class CollectingSink : public ByteSink {
public:
    void put(std::span<const unsigned char> bytes) override { collected.append(bytes.begin(), bytes.end()); }
    ByteString collected;
};

// The rule itself: at each position the first pair in table order whose from-sequence occurs
// there completely wins and the translation goes on after it; else one byte is copied. Only
// the pairs that begin with the byte there can occur (they stand together in the table).
ByteString modelTranslate(const SubstitutionTable& table, const ByteString& input) {
    std::array<std::pair<int, int>, 256> withFirst{};
    for (int i = table.pairCount() - 1; i >= 0; --i) {
        auto& range = withFirst[table.fromSeq[i][0]];
        range = {i, range.second == 0 ? i + 1 : range.second};
    }
    ByteString out;
    std::size_t at = 0;
    while (at < input.size()) {
        bool matched = false;
        const auto [first, last] = withFirst[input[at]];
        for (int i = first; i < last && !matched; ++i) {
            const ByteString& from = table.fromSeq[i];
            if (at + from.size() <= input.size() && input.compare(at, from.size(), from) == 0) {
                out += table.toSeq[i];
                at += from.size();
                matched = true;
            }
        }
        if (!matched) out.push_back(input[at++]);
    }
    return out;
}

// Bytes drawn either from a three-letter alphabet (so that sequences occur and almost occur
// everywhere) or raw.
ByteString drawBytes(FuzzedDataProvider& data, std::size_t length, bool narrow) {
    ByteString s;
    s.reserve(std::min(length, data.remaining_bytes()));
    for (std::size_t i = 0; i < length && data.remaining_bytes() > 0; ++i) {
        const auto b = data.ConsumeIntegral<unsigned char>();
        s.push_back(narrow ? static_cast<unsigned char>('a' + b % 3) : b);
    }
    return s;
}

// A small table through insertPair, checked to keep every pair.
SubstitutionTable drawSmallTable(FuzzedDataProvider& data, bool narrow, bool longSequences) {
    const int pairs = data.ConsumeIntegralInRange<int>(0, 24);
    SubstitutionTable table;
    table.fromSeq.reserve(static_cast<std::size_t>(pairs));
    table.toSeq.reserve(static_cast<std::size_t>(pairs));
    std::vector<std::pair<ByteString, ByteString>> inserted;
    inserted.reserve(static_cast<std::size_t>(pairs));
    for (int i = 0; i < pairs; ++i) {
        const std::size_t fromLength =
            data.ConsumeIntegralInRange<std::size_t>(1, longSequences ? SubstitutionTable::longestSequence : 6);
        ByteString from = drawBytes(data, fromLength, narrow);
        if (from.empty()) break;
        if (longSequences && from.size() > 20) {
            // Mostly one letter: the walk is cut off undecided and the window takes over.
            std::fill(from.begin(), from.end() - 1, static_cast<unsigned char>('a'));
        }
        ByteString to = drawBytes(data, data.ConsumeIntegralInRange<std::size_t>(0, 4), false);
        inserted.emplace_back(from, to);
        insertPair(table, std::move(from), std::move(to));
    }
    checkTable(table);
    // Every pair inserted is kept, equal from-sequences too (their order among themselves is
    // the carrying insertion's and is what the model then follows).
    std::vector<std::pair<ByteString, ByteString>> stored;
    stored.reserve(inserted.size());
    for (int i = 0; i < table.pairCount(); ++i) stored.emplace_back(table.fromSeq[i], table.toSeq[i]);
    std::sort(stored.begin(), stored.end());
    std::sort(inserted.begin(), inserted.end());
    require(stored == inserted, "insertPair lost or changed a pair");
    return table;
}

// A wide table's shape: every number of distinct start bytes from 0 to 256, with 256, 255 and
// the few that the fast scan takes drawn often; half the time few pairs more than start
// bytes (a code page), else up to 512; mostly short sequences.
WideTableShape drawWideShape(FuzzedDataProvider& data) {
    unsigned startBytes = 0;
    switch (data.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: startBytes = 256; break;
    case 1: startBytes = data.ConsumeIntegralInRange<unsigned>(250, 256); break;
    case 2: startBytes = data.ConsumeIntegralInRange<unsigned>(0, 256); break;
    default: startBytes = data.ConsumeIntegralInRange<unsigned>(1, 16); break;
    }
    const bool few = data.ConsumeBool();
    const unsigned pairs = few ? startBytes + data.ConsumeIntegralInRange<unsigned>(0, 16)
                               : data.ConsumeIntegralInRange<unsigned>(startBytes, 512);
    // Sequences past the walk's cap make the automaton large: only with few pairs.
    const bool longer = few && data.ConsumeIntegralInRange<int>(0, 3) == 0;
    const unsigned longest = data.ConsumeIntegralInRange<unsigned>(1, longer ? 20 : 3);
    return {pairs, startBytes, longest};
}

// Matchers built before are kept and used again: building one costs more than most runs (a wide
// table's automaton has hundreds of rows of up to 256 entries, and every matcher maps its
// 256 KiB table of the first two bytes), while most mutations leave the bytes that a table is
// drawn from alone. A matcher keeps nothing from one translation to the next (every call
// rewrites its scratch before reading it), so a kept one behaves as a new one would. Each is
// kept in one of a fixed number of places chosen by a hash of what it was built from, so that
// finding it is one look and one comparison, and a new one takes the place of the one there.
template <class Kept, std::size_t places>
Kept& placeFor(std::uint64_t hash) {
    static std::vector<Kept> kept(places);
    return kept[hash % places];
}

std::uint64_t hashStep(std::uint64_t hash, std::uint64_t value) { return (hash ^ value) * 1099511628211u; }

// A wide table with its matcher, drawn from a few numbers.
struct BuiltWide {
    WideTableShape shape{};
    std::uint32_t seed = 0;
    Matcher::Way way{};
    WideTable wide;
    SubstitutionTable table;
    std::unique_ptr<Matcher> matcher;
};

const BuiltWide& buildWide(WideTableShape shape, std::uint32_t seed, Matcher::Way way) {
    std::uint64_t hash = 14695981039346656037u;
    for (const std::uint64_t value : {std::uint64_t{shape.pairs}, std::uint64_t{shape.startBytes},
                                      std::uint64_t{shape.longest}, std::uint64_t{seed}, static_cast<std::uint64_t>(way)})
        hash = hashStep(hash, value);
    BuiltWide& b = placeFor<BuiltWide, 128>(hash);
    if (b.matcher && b.shape.pairs == shape.pairs && b.shape.startBytes == shape.startBytes &&
        b.shape.longest == shape.longest && b.seed == seed && b.way == way)
        return b;
    b.matcher.reset();  // before the new one is built
    b.shape = shape;
    b.seed = seed;
    b.way = way;
    b.wide = makeWideTable(shape, seed);
    b.table = b.wide.table();
    checkTable(b.table);
    b.matcher = std::make_unique<Matcher>(b.table, way);
    return b;
}

// A small table's matcher.
Matcher& smallMatcherFor(const SubstitutionTable& table, Matcher::Way way) {
    struct Kept {
        std::vector<ByteString> from, to;
        Matcher::Way way{};
        std::unique_ptr<Matcher> matcher;
    };
    std::uint64_t hash = hashStep(14695981039346656037u, static_cast<std::uint64_t>(way));
    for (int i = 0; i < table.pairCount(); ++i) {
        for (const ByteString* s : {&table.fromSeq[i], &table.toSeq[i]}) {
            for (const unsigned char c : *s) hash = hashStep(hash, c);
            hash = hashStep(hash, 256);  // the end of a sequence
        }
    }
    Kept& k = placeFor<Kept, 1024>(hash);
    if (k.matcher && k.way == way && k.from == table.fromSeq && k.to == table.toSeq) return *k.matcher;
    k.matcher.reset();
    k.from = table.fromSeq;
    k.to = table.toSeq;
    k.way = way;
    k.matcher = std::make_unique<Matcher>(table, way);
    return *k.matcher;
}

// Stretches a short input to `length` bytes: copies of it with a byte changed here and there,
// so that what the short input holds occurs across the boundaries of a long one.
ByteString stretch(const ByteString& input, std::size_t length, std::uint32_t seed) {
    if (input.empty()) return input;
    XorShift rng(seed);
    ByteString out;
    out.reserve(length);
    while (out.size() < length) {
        out += input;
        out[rng.below(static_cast<unsigned>(out.size()))] = static_cast<unsigned char>(rng.next());
    }
    out.resize(length);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t mix = 2166136261u;  // FNV-1a of the whole fuzz input
    for (std::size_t i = 0; i < size; ++i) mix = (mix ^ bytes[i]) * 16777619u;
    FuzzedDataProvider data(bytes, size);
    // 0: the automaton offered and used as the program decides; 1: forced; 2: never built.
    const int way = data.ConsumeIntegralInRange<int>(0, 2);
    // A wide table is dear to build; like long inputs (below), it is also chosen by the hash,
    // so that a wide table that finds something new does not make most later runs wide.
    const bool wide = data.ConsumeIntegralInRange<int>(0, 3) == 0 && (mix >> 8 & 15) == 0;
    const bool narrow = data.ConsumeIntegralInRange<int>(0, 7) != 0;
    const bool longSequences = !wide && data.ConsumeIntegralInRange<int>(0, 3) == 0;

    const Matcher::Way matcherWay = way == 1   ? Matcher::Way::automaton
                                    : way == 2 ? Matcher::Way::walk
                                               : Matcher::Way::adaptive;
    const BuiltWide* built = nullptr;
    SubstitutionTable smallTable;
    Matcher* smallMatcher = nullptr;
    if (wide) {
        const WideTableShape shape = drawWideShape(data);
        built = &buildWide(shape, data.ConsumeIntegral<std::uint32_t>(), matcherWay);
    } else {
        smallTable = drawSmallTable(data, narrow, longSequences);
        smallMatcher = &smallMatcherFor(smallTable, matcherWay);
    }
    const SubstitutionTable& table = wide ? built->table : smallTable;
    Matcher& matcher = wide ? *built->matcher : *smallMatcher;

    // Tiny blocks for carrying across boundaries, mostly moderate ones (every block size
    // costs its buffers), now and then one larger than the automaton's section.
    const std::size_t largestBlock = data.ConsumeBool()                          ? 8
                                     : data.ConsumeIntegralInRange<int>(0, 7) != 0 ? 4096
                                                                                   : 70000;
    std::size_t blockSize = data.ConsumeIntegralInRange<std::size_t>(1, largestBlock);
    const std::uint32_t pieceSeed = data.ConsumeIntegral<std::uint32_t>();
    // Long inputs are costly: now and then one past the automaton's group of chains or its
    // section, or (for long sequences) a run past the matcher's window. A long input that
    // finds something new is kept and mutated again, so whether an input is long also depends
    // on a hash of all its bytes: only a few of the mutations of a long input stay long. The
    // kinds that make an input long lie inside the range: its ends are what the bytes 0x00,
    // 0x7F, 0x80 and 0xFF give (and 0 is what an input that has run out gives), which
    // mutations write far more often than other bytes, so that kinds there would make long
    // inputs many times as frequent as one kind in 32.
    const int lengthKind = data.ConsumeIntegralInRange<int>(0, 31);
    constexpr int longRuns = 12;     // 12 to 15: a run of one letter (long sequences)
    constexpr int pastWindow = 15;   // (and with it, now and then one past the window)
    constexpr int pastGroup = 15;    // a stretched input past the automaton's group
    constexpr int pastSection = 14;  // ... or past its section
    ByteString input;
    if (wide) {
        while (data.remaining_bytes() > 0) {
            const auto b = data.ConsumeIntegral<unsigned char>();
            appendDense(built->wide, b, data.ConsumeIntegral<unsigned char>(), input);
        }
    } else {
        input = drawBytes(data, data.remaining_bytes(), narrow);
    }
    if (longSequences && lengthKind >= longRuns && lengthKind <= pastWindow && (mix & 15) == 0) {
        // A run of one letter with a few others in it: long near-matches everywhere; the
        // longer run puts a boundary of the matcher's window inside the input.
        const bool past = lengthKind == pastWindow && (mix & 48) == 0;
        ByteString run(past ? Matcher::windowSize + 300 : 3000, static_cast<unsigned char>('a'));
        for (std::size_t i = 0; i < input.size(); ++i) run[(i * 7919u) % run.size()] = input[i];
        input = std::move(run);
    } else if (!longSequences && lengthKind == pastGroup && (mix & 15) == 0) {
        input = stretch(input, ForwardAutomaton::group + 100 + pieceSeed % 300, pieceSeed);
    } else if (!longSequences && lengthKind == pastSection && (mix & 63) == 0) {
        input = stretch(input, Matcher::spanSize + 100 + pieceSeed % 300, pieceSeed);
    }
    // Small blocks are for short inputs; a long one is there for what lies inside a block,
    // which must then hold at least a whole group of the automaton's chains.
    if (input.size() > 4096 && blockSize < ForwardAutomaton::group)
        blockSize = ForwardAutomaton::group + blockSize * 7919 % (70000 - ForwardAutomaton::group);

    // Deciding threads, chosen by the hash (so that the bytes of the corpus keep their meaning)
    // among the runs with few blocks: every block is a hand-over between threads, and many small
    // ones would cost more than the rest of the run. One run in sixteen has its blocks decided on
    // one to three threads of their own from the start, each block from the bytes before it and
    // mended where the decisions before it ended. One in sixteen more goes the program's way:
    // this thread decides the first block, timed, and the threads take over from the next with
    // what it left waiting when the time says they pay; the threshold given is 0, so that they
    // always do (and now and then infinite, so that they never do). The first piece is then a
    // whole block (a shorter one is the input's last, which no thread takes over from).
    using Threads = StreamTranslator::Threads;
    const unsigned threadKind = mix >> 12 & 15;
    // A short input the threads are to take over in is cut into two blocks or more.
    if (threadKind == 1 && input.size() >= 2 && input.size() <= std::min<std::size_t>(blockSize, 4096))
        blockSize = (input.size() + 1) / 2;
    const bool fewBlocks = input.size() <= 32 * blockSize;
    const Threads threads = !fewBlocks           ? Threads::one
                            : threadKind == 0    ? Threads::several
                            : threadKind == 1    ? Threads::asNeeded
                                                 : Threads::one;
    const std::size_t deciders = 1 + (mix >> 16 & 0xFF) % StreamTranslator::mostDeciders;
    const bool neverPays = (mix >> 24 & 7) == 0;
    const double decidersFrom = neverPays ? std::numeric_limits<double>::infinity() : 0.0;
    CollectingSink sink;
    StreamTranslator translator(matcher, sink, blockSize, threads, deciders, decidersFrom);
    std::size_t done = 0;
    std::size_t expectedSpace = blockSize;
    XorShift pieces(pieceSeed);
    while (done < input.size()) {
        // Pieces of any size up to the block size, not only full blocks.
        std::size_t n = std::min<std::size_t>({input.size() - done, blockSize, 1 + pieces.next() % blockSize});
        if (threads == Threads::asNeeded && done == 0) n = std::min(input.size(), blockSize);
        std::span<unsigned char> space = translator.space();
        require(space.size() == expectedSpace, "space() is not a whole block");
        std::memcpy(space.data(), input.data() + done, n);
        translator.commit(n);
        // After a whole first block the deciding threads have taken over (space() says so: their
        // blocks are of their own size); a table of one-byte from-sequences goes through its
        // byte map, with no thread.
        if (threads == Threads::asNeeded && done == 0 && n == blockSize && !neverPays && matcher.byteMap() == nullptr)
            expectedSpace = StreamTranslator::threadBlockSize;
        done += n;
    }
    translator.finish();
    require(sink.collected == modelTranslate(table, input), "translation differs from the model");
    return 0;
}
