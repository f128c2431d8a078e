// Random definition texts never crash: each is accepted with the table and layout invariants
// holding, or ends in a DefinitionFileError with a place. Well-formed PARSE sections of random
// pairs give exactly the table a model of the insertion predicts. Fixed seeds keep runs
// repeatable.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "definition/definition_texts.h"

namespace {

using Pair = std::pair<ByteString, ByteString>;

// A PARSE section and the pairs it lists, in the order listed.
struct ListedPairs {
    std::string text;
    std::vector<Pair> pairs;
};

// Generates pseudo-random definition texts in three styles and checks that reading them leaves
// sound tables. TextMaker draws a text from a seeded generator, expectSound passes it to readText
// and inspects the resulting state and fault, and the tests repeat this 3000 times per style. The
// tokens here feed tokenSoup, where repeating an entry raises its chance: CR LF stands twice, so
// it is 2 draws in 40. The array size must match the list, since missing entries would become
// empty views.
constexpr std::array<std::string_view, 40> tokens{
    "INFILE", "OUTFILE", "VIEWMODE", "RECORD", "PARSE", "END", "=", " ", "\t", "\r\n", "\r\n", "\r",
    "\n", "/H", "/D", "/B", "/\"", "\"", ",", "41", "ff", "255", "0", "1", "A.BIN", "HEX", "ascii",
    "STRING", "*", "20", "DOUBLE", "ID", "INTEGER", "\x1A", "/", "E", "\xE9", "9", "STRING * 300", "/H41,/H42\r\n"};

class TextMaker {
public:
    explicit TextMaker(unsigned seed) : random_(seed) {}

    std::string randomBytes() {
        std::string text(below(200), '\0');
        for (char& c : text) c = static_cast<char>(below(256));
        return text;
    }

    std::string tokenSoup() {
        std::string text;
        for (int n = below(60); n > 0; --n) text += tokens[below(tokens.size())];
        return text;
    }

    // A well-formed file with a few bytes changed, inserted or removed.
    std::string mutatedFile() {
        std::string text = "RECORD\r\n";
        // Field sizes run to 299, past the 255 that expectSound allows, so even a file left
        // unchanged below can ask for too much.
        for (int n = below(5); n > 0; --n) text += below(2) ? "F STRING * " + std::to_string(below(300)) + "\r\n" : "G DOUBLE\r\n";
        text += "END\r\nPARSE\r\n";
        for (int n = below(8); n > 0; --n) text += sequence() + " , " + sequence() + "\r\n";
        text += "END\r\n";
        // Draws 0 to 3 changes, so about a quarter of the files stay as built. The empty check
        // keeps below() from getting a bound of 0.
        for (int n = below(4); n > 0 && !text.empty(); --n) {
            std::size_t at = below(text.size());
            switch (below(3)) {
            case 0: text[at] = static_cast<char>(below(256)); break;
            case 1: text.insert(at, 1, static_cast<char>(below(256))); break;
            default: text.erase(at, 1);
            }
        }
        return text;
    }

    // A well-formed PARSE section of up to 40 pairs (512 at times) over a few bytes, so that
    // equal from-sequences and prefixes are common, each byte written in an item of a random
    // kind.
    ListedPairs listedPairs() {
        ListedPairs listed{"PARSE\r\n", {}};
        const int count = below(8) == 0 ? 512 : below(41);
        for (int n = 0; n < count; ++n) {
            ByteString from = fewBytes(1 + below(3));
            ByteString to = fewBytes(below(4));
            listed.text += written(from) + (below(2) ? " , " : ",") + written(to) + "\r\n";
            listed.pairs.emplace_back(std::move(from), std::move(to));
        }
        listed.text += "END\r\n";
        return listed;
    }

private:
    ByteString fewBytes(int length) {
        static constexpr unsigned char alphabet[] = {0x00, 0x20, 0x22, 0x41, 0x42, 0x61, 0x7F, 0x80, 0xFF};
        ByteString bytes;
        for (int i = 0; i < length; ++i) bytes.push_back(alphabet[below(std::size(alphabet))]);
        return bytes;
    }

    // Quoted text is read in capitals, so only a small letter cannot be written in it.
    static bool quotable(unsigned char byte) { return byte >= 0x20 && byte < 0x7F && byte != '"' && !std::islower(byte); }

    // The bytes as items: /H in either case, /D and /B with leading zeros at times, a quoted run
    // (capitals typed in either case) for bytes that can be quoted, blanks between items at
    // times; /"" for no bytes.
    std::string written(const ByteString& bytes) {
        if (bytes.empty()) return "/\"\"";
        std::string text;
        for (std::size_t i = 0; i < bytes.size();) {
            if (!text.empty() && below(3) == 0) text += " ";
            const unsigned char byte = bytes[i];
            char item[8];
            switch (quotable(byte) ? below(4) : below(3)) {
            case 0: std::snprintf(item, sizeof item, below(2) ? "/H%X" : "/h%02x", byte); break;
            case 1: std::snprintf(item, sizeof item, below(2) ? "/D%u" : "/d%03u", byte); break;
            case 2: {
                std::string digits;
                for (int value = byte; value != 0; value /= 2) digits.insert(digits.begin(), value % 2 ? '1' : '0');
                if (below(2)) digits.insert(0, 8 - digits.size(), '0');  // else 0 is /B alone
                text += "/B" + digits;
                ++i;
                continue;
            }
            default:
                text += "/\"";
                for (; i < bytes.size() && quotable(bytes[i]); ++i)
                    text += static_cast<char>(below(2) ? std::tolower(bytes[i]) : bytes[i]);
                text += "\"";
                continue;
            }
            text += item;
            ++i;
        }
        return text;
    }

    std::string sequence() {
        std::string text;
        for (int n = 1 + below(3); n > 0; --n) {
            switch (below(4)) {
            case 0: text += "/H" + std::to_string(below(100)); break;
            // /D runs to 299, and the nine ones that /B can get make 511, so both reach past one
            // byte.
            case 1: text += "/D" + std::to_string(below(300)); break;
            case 2: text += "/B" + std::string(below(10), '1'); break;
            default: text += "/\"" + std::string(below(4), static_cast<char>('a' + below(26))) + "\"";
            }
        }
        return text;
    }

    // The distribution includes both ends, hence bound - 1. A bound of 0 would wrap to the largest
    // size_t, so callers must pass at least 1.
    int below(std::size_t bound) { return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_)); }

    std::mt19937 random_;
};

// The table the insertion should leave, built another way: each pair goes in after the stored
// pairs whose from-sequence is not greater, and then every run of equal from-sequences behind
// it turns by one, its first pair moving to the run's end (the carrying pass takes that pair
// past its equals and leaves it where the next greater run begins, taking that run's first on).
std::vector<Pair> carriedOrder(const std::vector<Pair>& listed) {
    std::vector<Pair> table;
    for (const Pair& pair : listed) {
        auto at = std::upper_bound(table.begin(), table.end(), pair.first,
                                   [](const ByteString& from, const Pair& stored) { return from < stored.first; });
        at = table.insert(at, pair) + 1;
        while (at != table.end()) {
            auto runEnd = std::find_if(at, table.end(), [&](const Pair& p) { return p.first != at->first; });
            std::rotate(at, at + 1, runEnd);
            at = runEnd;
        }
    }
    return table;
}

std::vector<Pair> pairsOf(const SubstitutionTable& table) {
    std::vector<Pair> pairs;
    for (int i = 0; i < table.pairCount(); ++i) pairs.emplace_back(table.fromSeq[i], table.toSeq[i]);
    return pairs;
}

void expectSound(const std::string& text) {
    DefinitionOutcome outcome = readText(text);
    std::string shown = testing::PrintToString(text);
    const SubstitutionTable& table = outcome.state.substitutions;
    ASSERT_LE(table.pairCount(), 512) << shown;
    ASSERT_EQ(table.toSeq.size(), table.fromSeq.size()) << shown;
    for (int i = 0; i < table.pairCount(); ++i) {
        EXPECT_GE(table.fromSeq[i].size(), 1u) << shown;
        EXPECT_LE(table.fromSeq[i].size(), 256u) << shown;
        EXPECT_LE(table.toSeq[i].size(), 256u) << shown;
    }
    const RecordLayout& layout = outcome.state.recordLayout;
    EXPECT_LE(layout.entryCount(), 256) << shown;
    EXPECT_LE(layout.fieldCount(), 256) << shown;
    for (const RecordField& field : layout.entries) {
        EXPECT_GE(field.typeIndex, 1) << shown;
        EXPECT_LE(field.typeIndex, 10) << shown;
        EXPECT_LE(field.size, 255) << shown;
        EXPECT_LE(field.nameIndex, layout.fieldCount()) << shown;
    }

    auto fault = diagnosticOf(outcome);
    if (fault) {
        EXPECT_GE(fault->line(), 1) << shown;
        EXPECT_GE(fault->column(), 1) << shown;
        EXPECT_FALSE(std::string(fault->what()).empty()) << shown;
    }
}

TEST(DefinitionProperty, RandomBytes) {
    TextMaker maker(1);
    for (int i = 0; i < 3000; ++i) expectSound(maker.randomBytes());
}

TEST(DefinitionProperty, TokenSoup) {
    TextMaker maker(2);
    for (int i = 0; i < 3000; ++i) expectSound(maker.tokenSoup());
}

TEST(DefinitionProperty, MutatedFiles) {
    TextMaker maker(3);
    int accepted = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string text = maker.mutatedFile();
        expectSound(text);
        if (verdict(text) == "accepted") ++accepted;
    }
    // The generator must reach the accepting paths, or the invariants above go unchecked.
    EXPECT_GT(accepted, 100);
}

// Every pair listed is in the table once, with its own to-sequence, in byte order of the
// from-sequences and, among equal ones, in the order the carrying insertion leaves them.
TEST(DefinitionProperty, ListedPairsGiveTheCarriedTable) {
    TextMaker maker(4);
    for (int i = 0; i < 400; ++i) {
        const ListedPairs listed = maker.listedPairs();
        const DefinitionOutcome outcome = readText(listed.text);
        ASSERT_EQ(verdictOf(outcome), "accepted") << testing::PrintToString(listed.text);
        EXPECT_EQ(pairsOf(outcome.state.substitutions), carriedOrder(listed.pairs))
            << testing::PrintToString(listed.text);
        expectSound(listed.text);
    }
}

// The model against the worked example of the insertion's own test: from-sequences 42, 41 42,
// 41, 42, 00 give the table 00, 41, 41 42, 42 (the fourth pair), 42 (the first).
TEST(DefinitionProperty, CarriedOrderModel) {
    auto b = [](std::initializer_list<unsigned char> bytes) { return ByteString(bytes); };
    const std::vector<Pair> listed = {{b({0x42}), b({1})}, {b({0x41, 0x42}), b({2})}, {b({0x41}), b({3})},
                                      {b({0x42}), b({4})}, {b({0x00}), b({5})}};
    const std::vector<Pair> expected = {{b({0x00}), b({5})}, {b({0x41}), b({3})}, {b({0x41, 0x42}), b({2})},
                                        {b({0x42}), b({4})}, {b({0x42}), b({1})}};
    EXPECT_EQ(carriedOrder(listed), expected);
}

}  // namespace
