// Helpers for the translator tests: tables from pairs, the translation run through the block
// core, and a byte-by-byte model that follows the documented procedure literally (the pairs
// tried in table order, bytes read ahead and read again after a failed candidate).
#pragma once

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "state/substitution_table.h"
#include "translator/matcher.h"
#include "translator/stream_translator.h"

inline ByteString bytes(std::initializer_list<unsigned> values) {
    ByteString s;
    for (unsigned v : values) s.push_back(static_cast<unsigned char>(v));
    return s;
}

inline ByteString text(std::string_view s) { return ByteString(s.begin(), s.end()); }

inline SubstitutionTable makeTable(const std::vector<std::pair<ByteString, ByteString>>& pairs) {
    SubstitutionTable table;
    for (const auto& [from, to] : pairs) {
        insertPair(table, from, to);
    }
    return table;
}

class CollectingSink : public ByteSink {
public:
    void put(std::span<const unsigned char> b) override { bytes.append(b.begin(), b.end()); }
    ByteString bytes;
};

// How the core decides start bytes: as in the program, or forced to one of its two ways.
enum class Way { adaptive, walk, automaton };
constexpr Way allWays[] = {Way::adaptive, Way::walk, Way::automaton};
inline const char* wayName(Way way) {
    return way == Way::walk ? "walk" : way == Way::automaton ? "automaton" : "adaptive";
}
inline Matcher::Way matcherWay(Way way) {
    return way == Way::walk        ? Matcher::Way::walk
           : way == Way::automaton ? Matcher::Way::automaton
                                   : Matcher::Way::adaptive;
}

using Threads = StreamTranslator::Threads;

// The input fed in pieces of `blockSize` bytes (the core's own block size).
inline ByteString translateBytes(const SubstitutionTable& table, const ByteString& input,
                                 std::size_t blockSize = StreamTranslator::defaultBlockSize,
                                 Way way = Way::adaptive, Threads threads = Threads::one,
                                 std::size_t deciders = 1) {
    Matcher matcher(table, matcherWay(way));
    CollectingSink sink;
    // As needed: always, so that the deciding threads take over after the first block.
    StreamTranslator translator(matcher, sink, blockSize, threads, deciders, 0);
    translator.feed({input.data(), input.size()});
    translator.finish();
    return sink.bytes;
}

inline ByteString modelTranslate(const SubstitutionTable& table, const ByteString& input) {
    std::array<bool, 256> startsSequence{};
    for (const ByteString& from : table.fromSeq) startsSequence[from[0]] = true;
    ByteString out;
    std::size_t readPos = 0;
    while (readPos < input.size()) {
        ByteString matchText(1, input[readPos++]);
        if (startsSequence[matchText[0]]) {
            const ByteString firstByte = matchText;
            const std::size_t resumePos = readPos;
            for (int i = 0; i < table.pairCount(); ++i) {
                const ByteString& from = table.fromSeq[i];
                bool matched = false;
                for (;;) {
                    if (from.compare(0, matchText.size(), matchText) != 0 || from.size() < matchText.size())
                        break;
                    if (from == matchText) {
                        matchText = table.toSeq[i];
                        matched = true;
                        break;
                    }
                    if (readPos >= input.size()) break;
                    matchText.push_back(input[readPos++]);
                }
                if (matched) break;
                matchText = firstByte;
                readPos = resumePos;
            }
        }
        out += matchText;
    }
    return out;
}
