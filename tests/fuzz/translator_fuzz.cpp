// Fuzz target: the stream translator against a byte-by-byte model. The fuzz input gives a
// table (built through insertPair), an input over a small alphabet so that sequences occur
// often, and the block size and the sizes of the blocks committed.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "definition/substitution_table.h"
#include "fuzz/table_invariants.h"
#include "translator/matcher.h"
#include "translator/stream_translator.h"

namespace {

class CollectingSink : public ByteSink {
public:
    void put(std::span<const unsigned char> bytes) override { collected.append(bytes.begin(), bytes.end()); }
    ByteString collected;
};

// The rule itself: at each position the first pair in table order whose from-sequence occurs
// there completely wins and the translation goes on after it; else one byte is copied.
ByteString modelTranslate(const SubstitutionTable& table, const ByteString& input) {
    ByteString out;
    std::size_t at = 0;
    while (at < input.size()) {
        bool matched = false;
        for (int i = 0; i < table.pairCount && !matched; ++i) {
            const ByteString& from = table.fromSeq[i];
            if (input.compare(at, from.size(), from) == 0 && at + from.size() <= input.size()) {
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
    for (std::size_t i = 0; i < length && data.remaining_bytes() > 0; ++i) {
        const auto b = data.ConsumeIntegral<unsigned char>();
        s.push_back(narrow ? static_cast<unsigned char>('a' + b % 3) : b);
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const bool narrow = data.ConsumeIntegralInRange<int>(0, 7) != 0;
    const bool longSequences = data.ConsumeIntegralInRange<int>(0, 3) == 0;
    const int pairs = data.ConsumeIntegralInRange<int>(0, 24);

    SubstitutionTable table;
    std::vector<std::pair<ByteString, ByteString>> inserted;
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
        table.startsSequence[from[0]] = true;
        inserted.emplace_back(from, to);
        insertPair(table, from, to);
    }
    checkTable(table);
    // Every pair inserted is kept, equal from-sequences too (their order among themselves is
    // the carrying insertion's and is what the model then follows).
    std::vector<std::pair<ByteString, ByteString>> stored;
    for (int i = 0; i < table.pairCount; ++i) stored.emplace_back(table.fromSeq[i], table.toSeq[i]);
    std::sort(stored.begin(), stored.end());
    std::sort(inserted.begin(), inserted.end());
    require(stored == inserted, "insertPair lost or changed a pair");

    const std::size_t blockSize = data.ConsumeBool() ? data.ConsumeIntegralInRange<std::size_t>(1, 8)
                                                     : data.ConsumeIntegralInRange<std::size_t>(1, 70000);
    const std::uint32_t pieceSeed = data.ConsumeIntegral<std::uint32_t>();
    // Long runs are costly: mostly short ones, now and then one past the window's end.
    const int runKind = longSequences ? data.ConsumeIntegralInRange<int>(0, 31) : 0;
    ByteString input = drawBytes(data, data.remaining_bytes(), narrow);
    if (runKind >= 24) {
        // A run of one letter with a few others in it: long near-matches everywhere; the
        // longer run puts a boundary of the matcher's window inside the input.
        ByteString run(runKind == 31 ? Matcher::windowSize + 300 : 3000, static_cast<unsigned char>('a'));
        for (std::size_t i = 0; i < input.size(); ++i) run[(i * 7919u) % run.size()] = input[i];
        input = std::move(run);
    }

    Matcher matcher(table);
    CollectingSink sink;
    StreamTranslator translator(matcher, sink, blockSize);
    std::size_t done = 0;
    std::uint32_t state = pieceSeed | 1u;
    while (done < input.size()) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Pieces of any size up to the block size, not only full blocks.
        std::size_t n = std::min<std::size_t>({input.size() - done, blockSize, 1 + state % blockSize});
        std::span<unsigned char> space = translator.space();
        require(space.size() == blockSize, "space() is not a whole block");
        std::memcpy(space.data(), input.data() + done, n);
        translator.commit(n);
        done += n;
    }
    translator.finish();
    require(sink.collected == modelTranslate(table, input), "translation differs from the model");
    return 0;
}
