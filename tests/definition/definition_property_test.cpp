// Random definition texts never crash: each is accepted with the table and layout invariants
// holding, or ends in a DefinitionFileError with a place. Fixed seeds keep runs repeatable.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>

#include "definition/definition_texts.h"

namespace {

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

private:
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

void expectSound(const std::string& text) {
    DefinitionOutcome outcome = readText(text);
    std::string shown = testing::PrintToString(text);
    const SubstitutionTable& table = outcome.state.substitutions;
    ASSERT_LE(table.pairCount(), 512) << shown;
    // Both lists must have pairCount() entries before the loop indexes them; a failed ASSERT
    // leaves this function at once.
    ASSERT_EQ(table.fromSeq.size(), static_cast<std::size_t>(table.pairCount())) << shown;
    ASSERT_EQ(table.toSeq.size(), static_cast<std::size_t>(table.pairCount())) << shown;
    for (int i = 0; i < table.pairCount(); ++i) {
        EXPECT_GE(table.fromSeq[i].size(), 1u) << shown;
        EXPECT_LE(table.fromSeq[i].size(), 256u) << shown;
        EXPECT_LE(table.toSeq[i].size(), 256u) << shown;
        // Neighbours may be equal but not descending, so the table must be sorted by its from
        // side, with duplicates allowed.
        if (i > 0) {
            EXPECT_FALSE(byteOrderLess(table.fromSeq[i], table.fromSeq[i - 1])) << shown;
        }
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

    // An accepted text has no fault. The state was checked above either way, so a rejected text
    // must leave sound tables too.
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

}  // namespace
