// The key decoder against a made-up terminfo entry and the fixed fallbacks: every named key,
// partial prefixes, the lone Escape, unknown sequences taken whole and UTF-8 input.
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// An entry whose strings differ from every fallback, so a pass proves the terminfo path.
const std::map<std::string, std::string> fakeTerminfo = {
    {"khome", "\x1b[Zh"},  {"kend", "\x1b[Ze"},   {"kpp", "\x1b[Zu"},    {"knp", "\x1b[Zd"},
    {"kcuu1", "\x1bZ8"},   {"kcud1", "\x1bZ2"},   {"kcub1", "\x1bZ4"},   {"kcuf1", "\x1bZ6"},
    {"kich1", "\x1b[Zi"},  {"kdch1", "\x1b[Zx"},  {"kf1", "\x1b[Z01"},   {"kf2", "\x1b[Z02"},
    {"kf3", "\x1b[Z03"},   {"kf4", "\x1b[Z04"},   {"kf5", "\x1b[Z05"},   {"kf6", "\x1b[Z06"},
    {"kf7", "\x1b[Z07"},   {"kf8", "\x1b[Z08"},   {"kf9", "\x1b[Z09"},   {"kf10", "\x1b[Z10"},
    {"kf11", "\x1b[Z11"},  {"kf12", "\x1b[Z12"},  {"kLFT5", "\x1b[Zl"},  {"kRIT5", "\x1b[Zr"},
    {"kEND5", "\x1b[ZE"},  {"kHOM5", "\x1b[ZH"},  {"kent", "\x1b[Zn"},  {"kcbt", "\x1b[Zt"},
};

// The returned lookup captures the map by reference, so the map has to outlive every call made
// through it. The tests therefore pass named maps; a temporary would bind to the parameter just as
// well and leave a dangling reference.
KeyDecoder::Lookup lookupIn(const std::map<std::string, std::string>& entry) {
    return [&entry](const char* name) -> std::optional<std::string> {
        auto found = entry.find(name);
        // An absent name is answered with nullopt, not with an empty string, so a map may list
        // just the capabilities a test is about.
        if (found == entry.end()) return std::nullopt;
        return found->second;
    };
}

// Answers nullopt for every capability, so a decoder built on it has only its fixed fallbacks to
// match against.
KeyDecoder::Lookup noTerminfo() {
    return [](const char*) -> std::optional<std::string> { return std::nullopt; };
}

// Flattens a result to text so that one comparison covers the state, the key and the byte count,
// and a failure prints them readably. Both sides of the comparisons use this wording.
std::string describe(const KeyDecode& d) {
    switch (d.state) {
    case KeyDecode::State::complete:
        return "complete " + std::to_string(d.key.code) + "/" + std::to_string(d.key.scanCode) +
               " used " + std::to_string(d.used);
    // The used count is left out here, so no test says anything about its value for a partial
    // result.
    case KeyDecode::State::partial: return "partial";
    case KeyDecode::State::noMatch: return "no match, dropped " + std::to_string(d.used);
    }
    // Reached only by a state outside the three enumerators. With no default label, compilers that
    // check enum switches can point out a newly added state.
    return "?";
}

// Builds the expected text through describe itself, so a change of wording there cannot make
// expected and actual differ.
std::string completeKey(Key key, std::size_t used) {
    return describe({KeyDecode::State::complete, key, used});
}

struct Case {
    const char* what;
    // A string literal converted to std::string ends at its first zero byte, so a case with a zero
    // byte has to be built with an explicit length.
    std::string bytes;
    std::string expected;
};

void expectDecodes(const KeyDecoder& decoder, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the row's
        // name tells which one it was.
        EXPECT_EQ(describe(decoder.decode(c.bytes)), c.expected) << c.what;
    }
}

Key ext(unsigned char scanCode) { return Key::extended(scanCode); }

TEST(KeyDecoder, TerminfoKeysGiveTheirScanCodes) {
    // Many of the made-up strings begin with ESC [ Z, which is Shift+Tab among the fallbacks. The
    // longer string has to win: F1 is ESC [ Z 0 1 and must use 5 bytes, not stop after 3.
    const KeyDecoder decoder(lookupIn(fakeTerminfo), true);
    const std::map<std::string, Key> expected = {
        {"khome", ext(71)}, {"kcuu1", ext(72)}, {"kpp", ext(73)},   {"kcub1", ext(75)},
        {"kcuf1", ext(77)}, {"kend", ext(79)},  {"kcud1", ext(80)}, {"knp", ext(81)},
        {"kich1", ext(82)}, {"kdch1", ext(83)}, {"kf1", ext(59)},   {"kf2", ext(60)},
        {"kf3", ext(61)},   {"kf4", ext(62)},   {"kf5", ext(63)},   {"kf6", ext(64)},
        {"kf7", ext(65)},   {"kf8", ext(66)},   {"kf9", ext(67)},   {"kf10", ext(68)},
        {"kf11", ext(133)}, {"kf12", ext(134)}, {"kLFT5", ext(115)}, {"kRIT5", ext(116)},
        {"kEND5", ext(117)}, {"kHOM5", ext(119)}, {"kent", Key::character(13)},
        {"kcbt", ext(15)},
    };
    // Equal sizes, together with the at() below that throws on an unknown name, prove that both
    // tables hold the same capabilities. A key added to only one of them fails the test.
    ASSERT_EQ(expected.size(), fakeTerminfo.size());
    for (const auto& [cap, key] : expected) {
        const std::string& sequence = fakeTerminfo.at(cap);
        EXPECT_EQ(describe(decoder.decode(sequence)), completeKey(key, sequence.size())) << cap;
        // With more keys behind it, only its own bytes are taken.
        EXPECT_EQ(describe(decoder.decode(sequence + "x")), completeKey(key, sequence.size()))
            << cap << " followed by x";
    }
}

TEST(KeyDecoder, FallbacksCoverNormalAndApplicationModes) {
    const KeyDecoder decoder(noTerminfo(), true);
    // The byte counts include the ESC: Up is 3 in either mode, F5 is 5, and Ctrl+Left, ESC [ 1 ; 5
    // D, is 6.
    expectDecodes(decoder, {
        {"up", "\x1b[A", completeKey(ext(72), 3)},
        {"up, application mode", "\x1bOA", completeKey(ext(72), 3)},
        {"down", "\x1b[B", completeKey(ext(80), 3)},
        {"right, application mode", "\x1bOC", completeKey(ext(77), 3)},
        {"left", "\x1b[D", completeKey(ext(75), 3)},
        {"home", "\x1b[H", completeKey(ext(71), 3)},
        {"home, application mode", "\x1bOH", completeKey(ext(71), 3)},
        {"home, vt form", "\x1b[1~", completeKey(ext(71), 4)},
        {"end", "\x1b[F", completeKey(ext(79), 3)},
        {"end, vt form", "\x1b[4~", completeKey(ext(79), 4)},
        {"insert", "\x1b[2~", completeKey(ext(82), 4)},
        {"delete", "\x1b[3~", completeKey(ext(83), 4)},
        {"page up", "\x1b[5~", completeKey(ext(73), 4)},
        {"page down", "\x1b[6~", completeKey(ext(81), 4)},
        {"F1", "\x1bOP", completeKey(ext(59), 3)},
        {"F4", "\x1bOS", completeKey(ext(62), 3)},
        {"F5", "\x1b[15~", completeKey(ext(63), 5)},
        {"F10", "\x1b[21~", completeKey(ext(68), 5)},
        {"F11", "\x1b[23~", completeKey(ext(133), 5)},
        {"F12", "\x1b[24~", completeKey(ext(134), 5)},
        {"F1, Linux console", "\x1b[[A", completeKey(ext(59), 4)},
        {"ctrl+left", "\x1b[1;5D", completeKey(ext(115), 6)},
        {"ctrl+right", "\x1b[1;5C", completeKey(ext(116), 6)},
        {"ctrl+end", "\x1b[1;5F", completeKey(ext(117), 6)},
        {"ctrl+home", "\x1b[1;5H", completeKey(ext(119), 6)},
    });
}

TEST(KeyDecoder, KeypadInApplicationModeGivesItsCharacters) {
    // What the numeric keypad sends once the program has switched the terminal's keypad on.
    const KeyDecoder decoder(noTerminfo(), true);
    // In all rows but the last, the final byte less 0x40 is the character: M (0x4d) gives 13, p
    // (0x70) gives '0' (0x30) and j (0x6a) gives '*' (0x2a). X (0x58) for '=' does not follow that
    // pattern.
    expectDecodes(decoder, {
        {"keypad Enter", "\x1bOM", completeKey(Key::character(13), 3)},
        {"keypad 0", "\x1bOp", completeKey(Key::character('0'), 3)},
        {"keypad 5", "\x1bOu", completeKey(Key::character('5'), 3)},
        {"keypad 9", "\x1bOy", completeKey(Key::character('9'), 3)},
        {"keypad *", "\x1bOj", completeKey(Key::character('*'), 3)},
        {"keypad +", "\x1bOk", completeKey(Key::character('+'), 3)},
        {"keypad ,", "\x1bOl", completeKey(Key::character(','), 3)},
        {"keypad -", "\x1bOm", completeKey(Key::character('-'), 3)},
        {"keypad .", "\x1bOn", completeKey(Key::character('.'), 3)},
        {"keypad /", "\x1bOo", completeKey(Key::character('/'), 3)},
        {"keypad =", "\x1bOX", completeKey(Key::character('='), 3)},
    });
}

TEST(KeyDecoder, TerminfoTakesPrecedenceOverAFallback) {
    // A terminal whose Home sends what others send for End.
    const std::map<std::string, std::string> odd = {{"khome", "\x1b[F"}};
    const KeyDecoder decoder(lookupIn(odd), true);
    // The same bytes are End, scan code 79, among the fallbacks, so 71 can only come from the
    // terminfo string.
    EXPECT_EQ(describe(decoder.decode("\x1b[F")), completeKey(ext(71), 3));
}

TEST(KeyDecoder, ControlCursorKeysOfTerminfoAreIgnored) {
    // Cursor keys that send plain control bytes would steal Backspace and Ctrl+J.
    const std::map<std::string, std::string> old = {{"kcub1", "\x08"}, {"kcud1", "\n"}};
    const KeyDecoder decoder(lookupIn(old), false);
    // Had the terminfo strings been accepted, these two bytes would give the extended keys 75 and
    // 80 instead of the characters 8 and 10.
    EXPECT_EQ(describe(decoder.decode("\x08")), completeKey(Key::character(8), 1));
    EXPECT_EQ(describe(decoder.decode("\n")), completeKey(Key::character(10), 1));
}

TEST(KeyDecoder, PrefixesWaitForTheRest) {
    const KeyDecoder decoder(lookupIn(fakeTerminfo), true);
    // The terminfo decoder is needed for ESC [ Z 0, which would otherwise already hold a whole
    // Shift+Tab. The row with ESC [ [ shows that fallbacks stay active beside terminfo, since the
    // second '[' could itself end a CSI sequence. ESC [ 99 ; begins no named key but still waits
    // for its final byte.
    expectDecodes(decoder, {
        {"lone escape", "\x1b", "partial"},
        {"CSI introducer", "\x1b[", "partial"},
        {"SS3 introducer", "\x1bO", "partial"},
        {"half of page up", "\x1b[5", "partial"},
        {"half of ctrl+left", "\x1b[1;5", "partial"},
        {"half of a terminfo key", "\x1b[Z0", "partial"},
        {"half of a Linux console F key", "\x1b[[", "partial"},
        {"half of an unknown CSI", "\x1b[99;", "partial"},
        {"half of e acute", "\xc3", "partial"},
        {"two of three bytes of a box glyph", "\xe2\x94", "partial"},
    });
}

TEST(KeyDecoder, AfterTheDelayAPrefixIsEscapeOrDropped) {
    const KeyDecoder decoder(noTerminfo(), true);
    const std::string escapeKey = completeKey(Key::character(27), 1);
    // Once the delay is over, a start of a sequence counts as the Escape key and uses 1 byte
    // however much follows. For ESC [ 1 ; 5 the other four bytes are not consumed.
    EXPECT_EQ(describe(decoder.decodeAfterDelay("\x1b")), escapeKey);
    EXPECT_EQ(describe(decoder.decodeAfterDelay("\x1b[")), escapeKey);
    EXPECT_EQ(describe(decoder.decodeAfterDelay("\x1b[1;5")), escapeKey);
    // A cut-off UTF-8 character has no Escape to fall back on, so its lead byte is dropped without
    // giving a key.
    EXPECT_EQ(describe(decoder.decodeAfterDelay("\xc3")), "no match, dropped 1");
    // A complete key is the same with or without the delay.
    EXPECT_EQ(describe(decoder.decodeAfterDelay("\x1b[A")), completeKey(ext(72), 3));
}

TEST(KeyDecoder, EscapeFollowedByAnOrdinaryKeyIsEscape) {
    const KeyDecoder decoder(noTerminfo(), true);
    // No sequence starts with ESC x, so decode settles this at once, without the delay. In the
    // next check only the first ESC is taken, which leaves a whole Up sequence for the following
    // call.
    EXPECT_EQ(describe(decoder.decode("\x1bx")), completeKey(Key::character(27), 1));
    EXPECT_EQ(describe(decoder.decode("\x1b\x1b[A")), completeKey(Key::character(27), 1));
}

// Keys without a code of their own are taken whole, as one key that is refused or ignored, so
// their letters never reach the line editor as typed text.
TEST(KeyDecoder, UnknownSequencesAreOneKeyWithoutAScanCodeOfItsOwn) {
    const KeyDecoder decoder(noTerminfo(), true);
    const Key unknown = ext(scan::unknown);
    // The x behind Shift+Up is not counted in the 6 bytes, so an unknown sequence ends at its own
    // final byte and swallows no typed key. Shift+Tab stands here as the contrast: it has the same
    // CSI form but a scan code of its own, 15.
    expectDecodes(decoder, {
        {"shift+up", "\x1b[1;2Ax", completeKey(unknown, 6)},
        {"ctrl+up", "\x1b[1;5A", completeKey(unknown, 6)},
        {"F13 with intermediates", "\x1b[25 ~", completeKey(unknown, 6)},
        {"unknown SS3", "\x1bOZ", completeKey(unknown, 3)},
        {"keypad SS3 with a modifier", "\x1bO5j", completeKey(unknown, 4)},
        {"shift+tab", "\x1b[Z", completeKey(ext(15), 3)},
    });
    // Parameters without end are not collected for ever.
    const std::string endless = "\x1b[" + std::string(40, '1');
    // The 42 bytes are the 2 of the introducer and the 40 digits. The result has to be noMatch,
    // because partial would keep asking for a final byte that may never come. The exact length at
    // which the decoder gives up is not fixed by this test.
    EXPECT_EQ(describe(decoder.decode(endless)), "no match, dropped 42");
}

TEST(KeyDecoder, SingleBytes) {
    const KeyDecoder decoder(noTerminfo(), true);
    // Bytes 8 and 127 both become character 8, so code that handles keys sees one Backspace. The
    // zero byte becomes extended key 3, which keeps it apart from both Ctrl+C and
    // Key::ctrlBreak().
    expectDecodes(decoder, {
        {"letter", "a", completeKey(Key::character('a'), 1)},
        {"enter", "\r", completeKey(Key::character(13), 1)},
        {"backspace as 8", "\x08", completeKey(Key::character(8), 1)},
        {"backspace as 127", "\x7f", completeKey(Key::character(8), 1)},
        {"ctrl+c", "\x03", completeKey(Key::character(3), 1)},
        {"tab", "\t", completeKey(Key::character(9), 1)},
        {"ctrl+@ is not ctrl+break", std::string(1, '\0'), completeKey(ext(3), 1)},
    });
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCodePageBytes) {
    const KeyDecoder decoder(noTerminfo(), true);
    // The count is of input bytes, not of code page bytes: C3 A9 is one key, 0x82, with 2 used. A
    // well-formed character without a glyph is dropped whole, while a bad lead byte drops only
    // itself, so the 'a' after C3 can still be decoded. E0 80 83 would work out to 3, so accepting
    // the overlong form would produce Ctrl+C. The literal "\xc3" "a" is split because a hex escape
    // would otherwise take in the a.
    expectDecodes(decoder, {
        {"e acute", "\xc3\xa9", completeKey(Key::character(0x82), 2)},
        {"e acute then more", "\xc3\xa9z", completeKey(Key::character(0x82), 2)},
        {"full block", "\xe2\x96\x88", completeKey(Key::character(219), 3)},
        {"house is 127, not backspace", "\xe2\x8c\x82", completeKey(Key::character(127), 3)},
        {"no such glyph (euro sign)", "\xe2\x82\xac", "no match, dropped 3"},
        {"emoji", "\xf0\x9f\x98\x80", "no match, dropped 4"},
        {"stray continuation byte", "\xa9", "no match, dropped 1"},
        {"lead byte before an ASCII byte", "\xc3" "a", "no match, dropped 1"},
        {"overlong slash", "\xc0\xaf", "no match, dropped 1"},
        {"overlong control byte", "\xe0\x80\x83", "no match, dropped 3"},
    });
}

TEST(KeyDecoder, HighBytesPassUnchangedOutsideUtf8) {
    const KeyDecoder decoder(noTerminfo(), false);
    // With UTF-8 on, E9 would be the lead byte of a three-byte character and the decoder would
    // wait for more.
    EXPECT_EQ(describe(decoder.decode("\xe9")), completeKey(Key::character(0xe9), 1));
}

}  // namespace
