// Building the matcher's parts from the table, and the two ways of deciding a block: start
// bytes one by one (walks, windows) or the forward automaton's endings.
#include "translator/matcher.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include <sys/mman.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "state/cpu_features.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// 64 bytes copied: with `wide` as two 32-byte moves, for a caller compiled for AVX2 (whose
// fixed-size memcpy would still be cut into 16-byte moves).
template <bool wide>
[[gnu::always_inline]] inline void copy64(unsigned char* to, const unsigned char* from) {
    if constexpr (wide) {
        // Through a 32-byte vector value: memcpy makes the loads and stores unaligned ones, which
        // a pointer cast to the vector type would not promise (its type asks for 32-byte
        // alignment on some compilers).
        using Chunk = unsigned char __attribute__((vector_size(32)));
        Chunk low;
        Chunk high;
        std::memcpy(&low, from, sizeof low);
        std::memcpy(&high, from + 32, sizeof high);
        std::memcpy(to, &low, sizeof low);
        std::memcpy(to + 32, &high, sizeof high);
    } else {
        std::memcpy(to, from, 64);
    }
}

// A pair's replacement written at o, a short one in one 16-byte move (the replacements and the
// output have room past their ends for it); the output's new end.
template <class Info>
[[gnu::always_inline]] inline unsigned char* putReplacement(unsigned char* o, const unsigned char* replacements,
                                                            const Info& info) {
    const unsigned char* const replacement = replacements + info.replacementStart;
    if (info.replacementLength <= 16) [[likely]] {
        std::memcpy(o, replacement, 16);
    } else {
        std::memcpy(o, replacement, info.replacementLength);
    }
    return o + info.replacementLength;
}

// Bit k set where window[k] names a pair, for count <= 64 positions.
std::uint64_t occupied(const PairIndex* window, std::size_t count) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    if (count == 64) {
        const __m128i none = _mm_set1_epi16(static_cast<short>(noPair));
        for (std::size_t k = 0; k < 64; k += 16) {
            const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window + k)), none);
            const __m128i high =
                _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(window + k + 8)), none);
            bits |= std::uint64_t{static_cast<std::uint16_t>(~_mm_movemask_epi8(_mm_packs_epi16(low, high)))} << k;
        }
        return bits;
    }
#endif
    for (std::size_t k = 0; k < count; ++k) bits |= std::uint64_t{window[k] != noPair} << k;
    return bits;
}

// The automaton pays when at least one byte in this many begins a from-sequence...
constexpr std::size_t denseRatio = 16;
// ... in this many bytes at the start of a span (whole pieces of the start scan).
constexpr std::size_t densitySample = 2048;
static_assert(densitySample % 64 == 0 && densitySample <= Matcher::spanSize);

// The bytes that begin a from-sequence, from the sequences themselves whatever flags the table
// carries.
std::array<bool, 256> startBytesOf(const SubstitutionTable& table) {
    std::array<bool, 256> starts{};
    for (int i = 0; i < table.pairCount(); ++i) starts[table.fromSeq[i][0]] = true;
    return starts;
}
}  // namespace

void Matcher::Unmap::operator()(std::uint32_t* p) const { munmap(p, firstTwoBytes); }

Matcher::Matcher(const SubstitutionTable& table, Way way) : way_(way) {
    auto parts = std::make_shared<Parts>(startBytesOf(table));
    Parts& p = *parts;
    assert(std::is_sorted(table.fromSeq.begin(), table.fromSeq.end(), byteOrderLess));
    assert(table.pairCount() <= static_cast<int>(SubstitutionTable::capacity));
    // Each distinct from-sequence is answered by its first pair in table order.
    std::vector<TrieString> forwardStrings;
    forwardStrings.reserve(table.fromSeq.size());
    p.pairs.reserve(table.fromSeq.size());
    for (int i = 0; i < table.pairCount(); ++i) {
        const ByteString& from = table.fromSeq[i];
        const ByteString& to = table.toSeq[i];
        assert(!from.empty() && from.size() <= SubstitutionTable::longestSequence);
        assert(to.size() <= SubstitutionTable::longestSequence);
        p.pairs.push_back({static_cast<std::uint32_t>(p.replacements.size()), static_cast<std::uint16_t>(to.size()),
                          static_cast<std::uint16_t>(from.size())});
        p.replacements.insert(p.replacements.end(), to.begin(), to.end());
        if (i > 0 && from == table.fromSeq[i - 1]) continue;
        forwardStrings.push_back({&from, static_cast<PairIndex>(i)});
        longest_ = std::max(longest_, from.size());
    }
    p.replacements.resize(p.replacements.size() + slack);

    const bool wantAutomaton = way != Way::walk;
    std::vector<std::uint32_t> forwardFail;
    std::vector<std::uint16_t> depth;
    p.forward = buildTrie(forwardStrings, wantAutomaton ? &forwardFail : nullptr, wantAutomaton ? &depth : nullptr);

    // The first two levels as one table, from the trie's edges (the nodes of depth 1 are the
    // first after the root, in breadth-first order): only the entries that are not 0 are
    // written.
    void* const mapped = mmap(nullptr, firstTwoBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    p.firstTwo.reset(static_cast<std::uint32_t*>(mapped));
    std::array<std::uint32_t*, 257> rowOf{};  // by node of depth 1: its row, unless it is a sequence alone
    for (unsigned c = 0; c < 256; ++c) {
        const std::uint32_t node = p.forward.rootNext[c];
        if (node == 0) continue;
        assert(node < rowOf.size());
        std::uint32_t* row = p.firstTwo.get() + (c << 8);
        if (const PairIndex alone = p.forward.terminal[node]; alone != noPair) {
            // The same entry throughout, by doubling copies.
            row[0] = std::uint32_t{1} << 16 | alone;
            for (std::size_t filled = 1; filled < 256; filled *= 2) std::memcpy(row + filled, row, filled * sizeof *row);
        } else {
            rowOf[node] = row;
        }
    }
    for (const std::uint64_t slot : p.forward.slots) {
        const std::uint64_t node = slot >> 40;
        if (slot == 0 || node >= rowOf.size() || rowOf[node] == nullptr) continue;
        const auto second = static_cast<std::uint32_t>(slot);
        rowOf[node][(slot >> 32) & 0xFF] = p.forward.terminal[second] != noPair
                                               ? std::uint32_t{2} << 16 | p.forward.terminal[second]
                                               : walkOn | second;
    }

    std::vector<ByteString> reversedBytes;
    reversedBytes.reserve(forwardStrings.size());
    for (const TrieString& s : forwardStrings) reversedBytes.emplace_back(s.bytes->rbegin(), s.bytes->rend());
    std::vector<TrieString> reversedStrings;
    reversedStrings.reserve(forwardStrings.size());
    for (std::size_t k = 0; k < forwardStrings.size(); ++k)
        reversedStrings.push_back({&reversedBytes[k], forwardStrings[k].pair});
    std::sort(reversedStrings.begin(), reversedStrings.end(),
              [](const TrieString& a, const TrieString& b) { return byteOrderLess(*a.bytes, *b.bytes); });
    std::vector<std::uint16_t> reversedDepth;
    const bool windows = longest_ > walkCap;
    p.reversed = buildTrie(reversedStrings, &p.reversedFail, windows ? &reversedDepth : nullptr);
    // Outputs along the fail links are shorter than the state's own string: the shortest is
    // the last one on the chain.
    p.shortest.assign(p.reversed.terminal.size(), noPair);
    for (std::size_t v = 1; v < p.shortest.size(); ++v) {
        const PairIndex viaLink = p.shortest[p.reversedFail[v]];
        p.shortest[v] = viaLink != noPair ? viaLink : p.reversed.terminal[v];
    }

    if (windows) {
        p.reversedAutomaton = ForwardAutomaton(p.reversed, p.reversedFail, reversedDepth, automatonBudget);
        const ForwardAutomaton& reversed = p.reversedAutomaton;
        if (!reversed.empty()) {
            // By the automaton's own numbering, shallower states first: a fail link leads to one.
            std::vector<std::uint32_t> byDepth(reversed.stateCount());
            for (std::uint32_t s = 0; s < byDepth.size(); ++s) byDepth[s] = s;
            std::stable_sort(byDepth.begin(), byDepth.end(), [&](std::uint32_t a, std::uint32_t b) {
                return reversed.depth(a) < reversed.depth(b);
            });
            p.reversedShortest.assign(byDepth.size(), noPair);
            for (const std::uint32_t s : byDepth) {
                if (reversed.depth(s) == 0) continue;
                const PairIndex viaLink = p.reversedShortest[reversed.fail(s)];
                p.reversedShortest[s] = viaLink != noPair ? viaLink : reversed.terminal(s);
            }
        }
    }

    if (wantAutomaton && longest_ > 0) {
        p.automaton = ForwardAutomaton(p.forward, forwardFail, depth,
                                      way == Way::automaton ? SIZE_MAX : automatonBudget);
    }
    if (way == Way::adaptive) p.byteMap = ByteMap::of(table);
    p.wideCopies = processorHasAvx2();
    parts_ = std::move(parts);
    if (longest_ > walkCap) window_.resize(windowSize);
}

Matcher::Matcher(const Matcher& other) : way_(other.way_), longest_(other.longest_), parts_(other.parts_) {
    if (longest_ > walkCap) window_.resize(windowSize);
}

// The scratch grows with the blocks decided, up to what a whole span (and a window begun in it)
// needs, so that a matcher used on short blocks only never touches the rest.
void Matcher::reserveFor(std::size_t bytes) {
    // At most one decision a byte, and one more: the sparse loop stores a decision before it
    // knows that it is one.
    const std::size_t decisions = std::min(bytes, spanSize + windowSize) + 1;
    if (decisions > decisions_.size()) decisions_.resize(decisions);
    const std::size_t group = ForwardAutomaton::group;
    const std::size_t span = std::min(spanSize, (bytes + group - 1) / group * group);
    if (span <= spanReserved_) return;
    spanReserved_ = span;
    starts_.resize(span / 64);
#if defined(TRELVIX_HAVE_AVX2_COPY)
    // Eight written for each piece, and more where it has more.
    if (parts_->wideCopies) positions_.resize(span + 8);
#endif
    if (hasAutomaton()) {
        // Room for the output bits' reads past the span's last entry.
        entries_.resize(span + 64);
        outputs_.resize(span / 64 + 1);
    }
}

Matcher::Choice Matcher::begin(const Block& block, std::size_t from) {
    assert(from <= block.end && block.limit <= block.end);
    count_ = 0;
    if (longest_ == 0) return {Chosen::nothing, 0};
    reserveFor(block.end - from);
    windowed_ = 0;
    // Straight to a window while windows decided most of the calls before (a long sequence
    // that almost occurs everywhere): the automaton's run or the walks would be given up for
    // one again. A window decides as the rule does from any position decided from.
    if (windowsAhead_ > 0 && from < block.limit) {
        --windowsAhead_;
        return {Chosen::window, 0};
    }
    if (hasAutomaton() && way_ == Way::automaton) return {Chosen::dense, 0};
    if (!hasAutomaton() || way_ != Way::adaptive) return {Chosen::sparse, 0};
    // The start masks of the sample stay for the sparse way.
    const std::size_t sampled = std::min(block.end - from, densitySample);
    parts_->scan.scan(block.bytes + from, sampled, starts_.data());
    std::size_t starts = 0;
    for (std::size_t k = 0; k < (sampled + 63) / 64; ++k)
        starts += static_cast<std::size_t>(__builtin_popcountll(starts_[k]));
    return {starts * denseRatio > sampled ? Chosen::dense : Chosen::sparse, sampled};
}

Matcher::Decided Matcher::decideAs(Choice choice, const Block& block, std::size_t from) {
    Decided decided{};
    switch (choice.way) {
    case Chosen::nothing: return {{}, block.end, true};
    case Chosen::window: {
        const std::size_t to = runWindow(block, from);
        return {{decisions_.data(), count_}, to, to >= block.limit};
    }
    case Chosen::dense: decided = decideDense(block, from); break;
    case Chosen::sparse: decided = decideSparse(block, from, choice.sampled); break;
    }
    return ended(decided, block, from);
}

Matcher::Decided Matcher::ended(Decided decided, const Block& block, std::size_t from) {
    decided.decisions = {decisions_.data(), count_};
    if (way_ == Way::adaptive) {
        // A call that windows decided for the most part right after the calls straight to
        // windows ran out (the input is still the same) makes the next run of them twice as long.
        if (windowed_ > 0 && 2 * windowed_ >= decided.to - from) {
            windowsAhead_ = windowRun_;
            windowRun_ = std::min(2 * windowRun_, mostWindowsInARow);
        } else {
            windowRun_ = windowsInARow;
        }
    }
    assert(!decided.finished || block.end - decided.to < std::max<std::size_t>(longest_, 1));
    (void)block;
    return decided;
}

Matcher::Decided Matcher::decide(const Block& block, std::size_t from) { return decideAs(begin(block, from), block, from); }

Matcher::Translated Matcher::translate(const Block& block, std::size_t from, unsigned char* out,
                                       unsigned char* outEnd) {
    assert(outEnd - out >= static_cast<std::ptrdiff_t>(translateRoom));
    const Choice choice = begin(block, from);
    switch (choice.way) {
    case Chosen::window: return translateWindow(block, from, out, outEnd);
    case Chosen::sparse: return translateSparse(block, from, choice.sampled, out, outEnd);
    default: return {from, out, decideAs(choice, block, from), 0};
    }
}

Matcher::Walk Matcher::walkFrom(std::uint32_t node, std::size_t depth, const unsigned char* next,
                                const unsigned char* end, std::size_t cap) const {
    const Trie& forward = parts_->forward;
    for (std::size_t steps = 0;; ++steps) {
        if (steps == cap) return {noPair, 0, false};
        if (next >= end) return {noPair, 0, true};
        node = forward.child(node, *next++);
        if (node == 0) return {noPair, 0, true};
        if (forward.terminal[node] != noPair) return {forward.terminal[node], depth + steps + 1, true};
    }
}

Matcher::Walk Matcher::walkStates(std::uint32_t state, const unsigned char* next, const unsigned char* end,
                                  std::size_t cap) const {
    const ForwardAutomaton& automaton = parts_->automaton;
    for (std::size_t steps = 0;; ++steps) {
        if (steps == cap) return {noPair, 0, false};
        if (next >= end) return {noPair, 0, true};
        const std::size_t depth = automaton.depth(state);
        state = automaton.advance(state, *next++);
        if (automaton.depth(state) != depth + 1) return {noPair, 0, true};  // no child in the trie
        if (automaton.terminal(state) != noPair) return {automaton.terminal(state), depth + 1, true};
    }
}

Matcher::Decided Matcher::decideSparse(const Block& block, std::size_t from, std::size_t scanned) {
    // Locals throughout: the decisions are stored through pointers the compiler cannot tell
    // apart from the members, so members would be reloaded after every store.
    const unsigned char* const bytes = block.bytes;
    const std::size_t end = block.end;
    const std::size_t limit = block.limit;
    const std::uint32_t* const firstTwo = parts_->firstTwo.get();
    const std::uint64_t* const masks = starts_.data();
    const std::size_t spanEnd = std::min(end, from + spanSize);
    const std::size_t n = spanEnd - from;
    if (scanned < n) parts_->scan.scan(bytes + from + scanned, n - scanned, starts_.data() + scanned / 64);
    Decision* out = decisions_.data() + count_;
    std::size_t i = from;  // bytes before i are decided
    for (std::size_t piece = 0; piece < (n + 63) / 64; ++piece) {
        const std::size_t base = from + 64 * piece;
        if (i >= base + 64) continue;  // a piece inside an occurrence or a window
        for (std::uint64_t starts = masks[piece]; starts != 0; starts &= starts - 1) {
            const std::size_t p = base + static_cast<std::size_t>(__builtin_ctzll(starts));
            if (p < i) continue;  // inside an occurrence already decided
            if (p >= limit) {
                count_ = static_cast<std::size_t>(out - decisions_.data());
                return {{}, p, true};
            }
            // Without a second byte only a one-byte sequence can occur.
            const unsigned next = p + 1 < end ? bytes[p + 1] : 0;
            std::uint32_t entry = firstTwo[bytes[p] << 8 | next];
            if (p + 1 >= end && entry >> 16 != 1) [[unlikely]] entry = 0;
            if (entry & walkOn) [[unlikely]] {
                const Walk found = walkFrom(entry & ~walkOn, 2, bytes + p + 2, bytes + end, walkCap - 2);
                if (!found.decided) {
                    count_ = static_cast<std::size_t>(out - decisions_.data());
                    i = runWindow(block, p);  // the start bytes it covered are skipped above
                    out = decisions_.data() + count_;
                } else if (found.pair != noPair) {
                    *out++ = {static_cast<std::uint32_t>(p), static_cast<std::uint16_t>(found.length), found.pair};
                    i = p + found.length;
                }
                continue;
            }
            // Without a branch on what the bytes are: the decision is kept when there is one,
            // and the byte at p is decided either way.
            const std::size_t length = entry >> 16;
            *out = {static_cast<std::uint32_t>(p), static_cast<std::uint16_t>(length), static_cast<PairIndex>(entry)};
            out += entry != 0;
            i = p + length + (entry == 0);
        }
    }
    count_ = static_cast<std::size_t>(out - decisions_.data());
    const std::size_t to = std::max(i, spanEnd);
    return {{}, to, to >= end || to >= limit};
}

Matcher::Translated Matcher::translateSparse(const Block& block, std::size_t from, std::size_t scanned,
                                             unsigned char* out, unsigned char* outEnd) {
    const std::size_t spanEnd = std::min(block.end, from + spanSize);
    const std::size_t n = spanEnd - from;
    if (scanned < n) parts_->scan.scan(block.bytes + from + scanned, n - scanned, starts_.data() + scanned / 64);
    const Copied copied = copyOccurrences(block, from, spanEnd, out, outEnd, nullptr);
    switch (copied.stop) {
    case Stop::done:
        return {copied.i, copied.o, {{}, copied.i, copied.i >= block.end || copied.i >= block.limit}, copied.replaced};
    case Stop::limit: return {copied.i, copied.o, {{}, copied.i, true}, copied.replaced};
    case Stop::room: break;
    case Stop::window: {
        // A walk gave up at i: a window decides from there.
        const Translated windowed = translateWindow(block, copied.i, copied.o, outEnd);
        return {windowed.to, windowed.out, ended(windowed.decided, block, from), copied.replaced + windowed.replaced};
    }
    }
    return {copied.i, copied.o, {{}, copied.i, false}, copied.replaced};
}

Matcher::Translated Matcher::translateWindow(const Block& block, std::size_t from, unsigned char* out,
                                             unsigned char* outEnd) {
    const std::size_t windowEnd = fillWindowFrom(block, from);
    // The positions where an occurrence begins, as start masks.
    const PairIndex* const window = window_.data();
    std::uint64_t* const masks = starts_.data();
    const std::size_t count = windowEnd - from;
    for (std::size_t k = 0; k < count; k += 64) masks[k / 64] = occupied(window + k, std::min<std::size_t>(64, count - k));
    const Copied copied = copyOccurrences(block, from, windowEnd, out, outEnd, window);
    windowed_ += copied.i - from;
    return {copied.i, copied.o, {{}, copied.i, copied.i >= block.limit}, copied.replaced};
}

Matcher::Copied Matcher::copyOccurrences(const Block& block, std::size_t from, std::size_t to, unsigned char* out,
                                         unsigned char* outEnd, const PairIndex* window) {
#if defined(TRELVIX_HAVE_AVX2_COPY)
    if (parts_->wideCopies) {
        return window != nullptr ? copyByWindowWide(block, from, to, out, outEnd, window)
                                 : copyByStartListWide(block, from, to, out, outEnd);
    }
#endif
    return window != nullptr ? copyOccurrencesBody<true, false>(block, from, to, out, outEnd, window)
                             : copyOccurrencesBody<false, false>(block, from, to, out, outEnd, nullptr);
}

#if defined(TRELVIX_HAVE_AVX2_COPY)
// The same loops with their fixed-size copies in 32-byte moves: half the stores.
__attribute__((target("avx2"))) Matcher::Copied Matcher::copyByWindowWide(const Block& block, std::size_t from,
                                                                        std::size_t to, unsigned char* out,
                                                                        unsigned char* outEnd,
                                                                        const PairIndex* window) {
    return copyOccurrencesBody<true, true>(block, from, to, out, outEnd, window);
}

// The sparse way's copy with the start bytes' positions listed first, eight written for each
// piece whatever their number: the loop over them then ends once a span instead of once a piece
// (where the processor would guess wrong about every other time), and the bytes between two
// occurrences are one copy, a fixed-size one when they are 64 or fewer.
__attribute__((target("avx2,popcnt,bmi"))) Matcher::Copied Matcher::copyByStartListWide(const Block& block,
                                                                                      std::size_t from,
                                                                                      std::size_t to,
                                                                                      unsigned char* o,
                                                                                      unsigned char* const outEnd) {
    const unsigned char* const bytes = block.bytes;
    const std::size_t end = block.end;
    const std::size_t limit = block.limit;
    const std::uint32_t* const firstTwo = parts_->firstTwo.get();
    const std::uint64_t* const masks = starts_.data();
    const PairInfo* const pairs = parts_->pairs.data();
    const unsigned char* const replacements = parts_->replacements.data();
    std::uint32_t* const list = positions_.data();
    const std::size_t pieces = (to - from + 63) / 64;
    std::size_t count = 0;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        std::uint64_t m = masks[piece];
        if (m == 0) continue;  // a piece without start bytes, as most are for a sparse table
        const auto found = static_cast<std::size_t>(_mm_popcnt_u64(m));
        std::uint32_t* const w = list + count;
        const auto base = static_cast<std::uint32_t>(64 * piece);
        for (std::size_t j = 0; j < 8; ++j) {
            w[j] = base + static_cast<std::uint32_t>(_tzcnt_u64(m));
            m = _blsr_u64(m);
        }
        if (found > 8) [[unlikely]] {
            for (std::size_t j = 8; m != 0; ++j) {
                w[j] = base + static_cast<std::uint32_t>(_tzcnt_u64(m));
                m = _blsr_u64(m);
            }
        }
        count += found;
    }
    std::size_t i = from;  // bytes before i are in the output, which goes on at o
    std::size_t replaced = 0;
    // The bytes from i to p, as far as the room goes; true when all of them.
    auto plainTo = [&](std::size_t p) {
        const std::size_t n = std::min(p - i, static_cast<std::size_t>(outEnd - o) - pieceRoom);
        std::memcpy(o, bytes + i, n);
        o += n;
        i += n;
        return i == p;
    };
    // An occurrence's bytes before it, its replacement and a fixed-size copy need this much room.
    const unsigned char* const replacing = outEnd - (pieceRoom + 64);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t p = from + list[k];
        if (p < i) continue;  // inside an occurrence already replaced
        if (p >= limit) return plainTo(p) ? Copied{p, o, Stop::limit, replaced} : Copied{i, o, Stop::room, replaced};
        // Without a second byte (the byte after the block is readable but absent) only a
        // one-byte sequence can occur.
        const std::uint32_t entry = firstTwo[bytes[p] << 8 | bytes[p + 1]];
        if (entry == 0 || (p + 1 >= end && entry >> 16 != 1)) continue;
        std::size_t length = entry >> 16;
        PairIndex pair = static_cast<PairIndex>(entry);
        if (entry & walkOn) [[unlikely]] {
            const Walk walked = walkFrom(entry & ~walkOn, 2, bytes + p + 2, bytes + end, walkCap - 2);
            if (!walked.decided) return plainTo(p) ? Copied{p, o, Stop::window, replaced} : Copied{i, o, Stop::room, replaced};
            if (walked.pair == noPair) continue;
            length = walked.length;
            pair = walked.pair;
        }
        const std::size_t plain = p - i;
        const PairInfo info = pairs[pair];
        if (o + plain + info.replacementLength > replacing) [[unlikely]] {
            plainTo(p);
            return {i, o, Stop::room, replaced};
        }
        if (plain <= 64) [[likely]] {
            copy64<true>(o, bytes + i);
        } else {
            std::memcpy(o, bytes + i, plain);
        }
        o += plain;
        o = putReplacement(o, replacements, info);
        ++replaced;
        i = p + length;
    }
    if (i < to && !plainTo(to)) return {i, o, Stop::room, replaced};
    return {i, o, Stop::done, replaced};
}
#endif

template <bool byWindow, bool wide>
[[gnu::always_inline]] inline Matcher::Copied Matcher::copyOccurrencesBody(const Block& block, std::size_t from,
                                                                         std::size_t to, unsigned char* o,
                                                                         unsigned char* const outEnd,
                                                                         const PairIndex* const window) {
    // Each piece of 64 bytes is copied whole to where its first byte not yet in the output goes,
    // and after an occurrence the rest of the piece is copied again behind its replacement, so
    // that a start byte that begins nothing costs nothing more than its lookup. o is where the
    // byte at i goes. Locals throughout, as in decideSparse.
    const unsigned char* const bytes = block.bytes;
    const std::size_t end = block.end;
    const std::size_t limit = block.limit;
    const std::uint32_t* const firstTwo = parts_->firstTwo.get();
    const std::uint64_t* const masks = starts_.data();
    const PairInfo* const pairs = parts_->pairs.data();
    const unsigned char* const replacements = parts_->replacements.data();
    const std::size_t pieces = (to - from + 63) / 64;
    // An occurrence's replacement and the copy after it need this much room at most.
    const unsigned char* const replacing = outEnd - (pieceRoom + 64);
    std::size_t i = from;
    std::size_t replaced = 0;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::size_t base = from + 64 * piece;
        if (i >= base + 64) continue;  // a piece inside an occurrence
        if (outEnd - o < static_cast<std::ptrdiff_t>(pieceRoom)) return {i, o, Stop::room, replaced};
        const std::size_t spare = static_cast<std::size_t>(outEnd - o) - pieceRoom;
        if (piece + 1 < pieces && (masks[piece] | masks[piece + 1]) == 0 && spare >= 64) [[unlikely]] {
            // A stretch without start bytes (two pieces at least) is copied in one go, as far
            // as the room goes (a byte at least: the stretch reaches into the piece after).
            std::size_t next = piece + 2;
            while (next < pieces && masks[next] == 0) ++next;
            const std::size_t stretch = std::min(std::min(from + 64 * next, to) - i, spare);
            std::memcpy(o, bytes + i, stretch);
            o += stretch;
            i += stretch;
            piece = (i - from) / 64 - 1;  // the piece where i lies is next
            continue;
        }
        copy64<wide>(o, bytes + i);
        for (std::uint64_t starts = masks[piece]; starts != 0; starts &= starts - 1) {
            const std::size_t p = base + static_cast<std::size_t>(__builtin_ctzll(starts));
            if (p < i) continue;  // inside an occurrence already replaced
            std::size_t length;
            PairIndex pair;
            if constexpr (byWindow) {
                // A window ends before the block's limit.
                pair = window[p - from];
                length = pairs[pair].length;
            } else {
                if (p >= limit) return {p, o + (p - i), Stop::limit, replaced};
                // Without a second byte (the byte after the block is readable but absent) only
                // a one-byte sequence can occur.
                const std::uint32_t entry = firstTwo[bytes[p] << 8 | bytes[p + 1]];
                if (entry == 0 || (p + 1 >= end && entry >> 16 != 1)) continue;
                length = entry >> 16;
                pair = static_cast<PairIndex>(entry);
                if (entry & walkOn) [[unlikely]] {
                    const Walk found = walkFrom(entry & ~walkOn, 2, bytes + p + 2, bytes + end, walkCap - 2);
                    if (!found.decided) return {p, o + (p - i), Stop::window, replaced};
                    if (found.pair == noPair) continue;
                    length = found.length;
                    pair = found.pair;
                }
            }
            o += p - i;
            const PairInfo info = pairs[pair];
            if (o + info.replacementLength > replacing) [[unlikely]] return {p, o, Stop::room, replaced};
            o = putReplacement(o, replacements, info);
            ++replaced;
            i = p + length;
            copy64<wide>(o, bytes + i);
        }
        const std::size_t pieceEnd = std::min(base + 64, to);
        if (i < pieceEnd) {
            o += pieceEnd - i;
            i = pieceEnd;
        }
    }
    return {i, o, Stop::done, replaced};
}

Matcher::Decided Matcher::decideDense(const Block& block, std::size_t from) {
    const unsigned char* const bytes = block.bytes;
    const std::size_t sectionEnd = std::min(block.end, from + spanSize);
    const std::size_t depthAtEnd = parts_->automaton.run(bytes, from, sectionEnd, entries_.data(), outputs_.data());
    // Locals, as in decideSparse: the decisions are stored through a pointer. The rare case
    // is out of line, so that this loop keeps everything in registers.
    const ForwardAutomaton::Entry* const entries = entries_.data();  // by position - from
    const std::uint64_t* const outputs = outputs_.data();
    const ForwardAutomaton::Own own = parts_->automaton.own();
    Decision* out = decisions_.data() + count_;
    std::size_t i = from;  // bytes before i are decided
    for (std::size_t base = from; base < sectionEnd; base += 64) {
        std::uint64_t pending = outputs[(base - from) / 64];
        while (pending != 0) {
            const std::size_t at = base + static_cast<std::size_t>(__builtin_ctzll(pending));
            if (at < i) {  // inside an occurrence already decided
                pending &= pending - 1;
                continue;
            }
            const std::size_t after = at + 1;
            // The common case: a from-sequence ends in the state itself and begins at i or
            // later; it is the answer (resolveEnding would take it first too).
            const std::uint32_t answer = own[entries[at - from]];
            const std::size_t depth = answer >> 16;
            if (answer != 0 && depth <= after - i) [[likely]] {
                *out++ = {static_cast<std::uint32_t>(after - depth), static_cast<std::uint16_t>(depth),
                          static_cast<PairIndex>(answer)};
                i = after;
                pending &= pending - 1;
                continue;
            }
            count_ = static_cast<std::size_t>(out - decisions_.data());
            const Resolved resolved = resolveEnding(block, at, i, entries[at - from]);
            if (resolved.stop) return {{}, resolved.i, true};
            out = decisions_.data() + count_;
            i = resolved.i;
            if (!resolved.again) pending &= pending - 1;
        }
    }
    count_ = static_cast<std::size_t>(out - decisions_.data());
    // Only the last depthAtEnd bytes of the section may begin an occurrence that ends after it.
    const std::size_t open = sectionEnd == block.end && block.atEnd ? 0 : depthAtEnd;
    if (i + open < sectionEnd) i = sectionEnd - open;
    return {{}, i, sectionEnd == block.end};
}

[[gnu::noinline]] Matcher::Resolved Matcher::resolveEnding(const Block& block, std::size_t at, std::size_t i,
                                                           ForwardAutomaton::Entry entry) {
    const ForwardAutomaton& automaton = parts_->automaton;
    // The positions p in [i, at] where bytes[p..at] is a node of the trie are the only ones
    // that can begin an occurrence ending here or later: they are the state's node and those
    // of its fail links, longest first. No occurrence that begins at i or later ends before
    // `at` (that would have been an earlier ending), so at a terminal node the occurrence
    // ending here is the shortest there, and at any other node the occurrence must go on past
    // `at`.
    const std::size_t after = at + 1;
    std::uint32_t state = automaton.stateOf(entry);
    while (automaton.depth(state) > after - i) state = automaton.fail(state);
    for (; state != 0; state = automaton.fail(state)) {
        const std::size_t depth = automaton.depth(state);
        const std::size_t p = after - depth;
        const PairIndex pair = automaton.terminal(state);
        if (pair != noPair) {
            add(p, depth, pair);
            return {after, false, false};
        }
        if (p >= block.limit) return {p, false, true};
        const Walk found = walkStates(state, block.bytes + after, block.bytes + block.end, walkCap);
        if (!found.decided) {
            const std::size_t to = runWindow(block, p);
            // A window cut short by the end of the buffer may stop before `at`.
            return {to, to <= at, false};
        }
        if (found.pair != noPair) {
            add(p, found.length, found.pair);
            return {p + found.length, false, false};
        }
    }
    return {after, false, false};
}

std::size_t Matcher::fillWindowFrom(const Block& block, std::size_t base) {
    const std::size_t reach = longest_ - 1;
    const std::size_t windowEnd = std::min(base + windowSize, block.limit);
    const std::size_t stop = std::min(block.end, windowEnd + reach);
    assert(base < windowEnd);
    if (parts_->reversedAutomaton.empty()) {
        fillWindow(block.bytes + base, windowEnd - base, block.bytes + stop, window_.data());
    } else {
        fillWindowByTable(block.bytes + base, windowEnd - base, block.bytes + stop, window_.data());
    }
    return windowEnd;
}

std::size_t Matcher::runWindow(const Block& block, std::size_t i) {
    const std::size_t base = i;
    const std::size_t windowEnd = fillWindowFrom(block, base);
    // Locals, as in decideSparse: the decisions are stored through a pointer.
    const PairIndex* const window = window_.data();
    const PairInfo* const pairs = parts_->pairs.data();
    Decision* out = decisions_.data() + count_;
    while (i < windowEnd) {
        const PairIndex pair = window[i - base];
        if (pair == noPair) {
            ++i;
            continue;
        }
        const std::size_t length = pairs[pair].length;
        *out++ = {static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(length), pair};
        i += length;
    }
    count_ = static_cast<std::size_t>(out - decisions_.data());
    windowed_ += i - base;
    return i;
}

void Matcher::fillWindow(const unsigned char* at, std::size_t count, const unsigned char* stop,
                         PairIndex* shortest) const {
    const Parts& parts = *parts_;
    assert(at + count <= stop);
    std::uint32_t state = 0;
    auto step = [&](unsigned char c) {
        for (;;) {
            if (std::uint32_t next = parts.reversed.child(state, c)) {
                state = next;
                return;
            }
            if (state == 0) return;
            state = parts.reversedFail[state];
        }
    };
    for (const unsigned char* q = stop; q > at + count;) step(*--q);
    for (std::size_t k = count; k > 0;) {
        step(at[--k]);
        shortest[k] = parts.shortest[state];
    }
}

// As fillWindow, one load a byte over the reversed automaton, in four chains side by side (the
// loads of one wait for each other, those of different chains do not). A chain's state at a
// position depends only on the longest - 1 bytes after it, so each chain but the last starts
// that many bytes into the next one's part.
void Matcher::fillWindowByTable(const unsigned char* at, std::size_t count, const unsigned char* stop,
                                PairIndex* shortest) const {
    const ForwardAutomaton& reversed = parts_->reversedAutomaton;
    const PairIndex* const shortestOf = parts_->reversedShortest.data();
    const std::size_t total = static_cast<std::size_t>(stop - at);
    const std::size_t warmup = longest_ - 1;
    constexpr std::size_t chains = 4;
    const std::size_t part = count / chains;
    assert(count <= total);
    if (part <= warmup) {
        std::uint32_t state = 0;
        for (std::size_t q = total; q > count;) state = reversed.advance(state, at[--q]);
        for (std::size_t k = count; k > 0;) {
            state = reversed.advance(state, at[--k]);
            shortest[k] = shortestOf[state];
        }
        return;
    }
    // Chain j decides [j * part, (j + 1) * part), the last one up to count.
    std::uint32_t state[chains] = {};
    for (std::size_t j = 0; j + 1 < chains; ++j) {
        const std::size_t hi = (j + 1) * part;
        for (std::size_t q = hi + warmup; q > hi;) state[j] = reversed.advance(state[j], at[--q]);
    }
    std::uint32_t& last = state[chains - 1];
    for (std::size_t q = total; q > count;) last = reversed.advance(last, at[--q]);
    for (std::size_t k = count; k > chains * part;) {
        last = reversed.advance(last, at[--k]);
        shortest[k] = shortestOf[last];
    }
    for (std::size_t t = part; t > 0;) {
        --t;
        for (std::size_t j = 0; j < chains; ++j) {
            const std::size_t k = j * part + t;
            state[j] = reversed.advance(state[j], at[k]);
            shortest[k] = shortestOf[state[j]];
        }
    }
}
