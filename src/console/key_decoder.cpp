// The key table (terminfo first, then the usual xterm, screen, tmux, rxvt and Linux console
// forms) and the decoding of escape sequences, UTF-8 characters and single bytes.
#include "console/key_decoder.h"

#include <cassert>
#include <utility>

#include "console/cp437.h"
#include "console/keys.h"

namespace {

// Longer parameter runs are garbage, dropped rather than collected without end.
constexpr std::size_t longestSequence = 32;

struct Capability {
    const char* name;
    Key key;
};

constexpr Capability capabilities[] = {
    {"khome", Key::extended(scan::home)},     {"kend", Key::extended(scan::end)},
    {"kpp", Key::extended(scan::pageUp)},     {"knp", Key::extended(scan::pageDown)},
    {"kcuu1", Key::extended(scan::up)},       {"kcud1", Key::extended(scan::down)},
    {"kcub1", Key::extended(scan::left)},     {"kcuf1", Key::extended(scan::right)},
    {"kich1", Key::extended(scan::insert)},   {"kdch1", Key::extended(scan::del)},
    {"kf1", Key::extended(scan::f1 + 0)},     {"kf2", Key::extended(scan::f1 + 1)},
    {"kf3", Key::extended(scan::f1 + 2)},     {"kf4", Key::extended(scan::f1 + 3)},
    {"kf5", Key::extended(scan::f1 + 4)},     {"kf6", Key::extended(scan::f1 + 5)},
    {"kf7", Key::extended(scan::f1 + 6)},     {"kf8", Key::extended(scan::f1 + 7)},
    {"kf9", Key::extended(scan::f1 + 8)},     {"kf10", Key::extended(scan::f10)},
    {"kf11", Key::extended(scan::f11)},       {"kf12", Key::extended(scan::f12)},
    {"kLFT5", Key::extended(scan::ctrlLeft)}, {"kRIT5", Key::extended(scan::ctrlRight)},
    {"kEND5", Key::extended(scan::ctrlEnd)},  {"kHOM5", Key::extended(scan::ctrlHome)},
    {"kent", Key::character(code::enter)},    {"kcbt", Key::extended(scan::shiftTab)},
};

struct Fallback {
    const char* sequence;
    Key key;
};

// What common terminals send whatever their terminfo entry says, in normal and in application
// cursor mode.
constexpr Fallback fallbacks[] = {
    {"\x1b[A", Key::extended(scan::up)},         {"\x1bOA", Key::extended(scan::up)},
    {"\x1b[B", Key::extended(scan::down)},       {"\x1bOB", Key::extended(scan::down)},
    {"\x1b[C", Key::extended(scan::right)},      {"\x1bOC", Key::extended(scan::right)},
    {"\x1b[D", Key::extended(scan::left)},       {"\x1bOD", Key::extended(scan::left)},
    {"\x1b[H", Key::extended(scan::home)},       {"\x1bOH", Key::extended(scan::home)},
    {"\x1b[F", Key::extended(scan::end)},        {"\x1bOF", Key::extended(scan::end)},
    {"\x1b[1~", Key::extended(scan::home)},      {"\x1b[7~", Key::extended(scan::home)},
    {"\x1b[4~", Key::extended(scan::end)},       {"\x1b[8~", Key::extended(scan::end)},
    {"\x1b[2~", Key::extended(scan::insert)},    {"\x1b[3~", Key::extended(scan::del)},
    {"\x1b[5~", Key::extended(scan::pageUp)},    {"\x1b[6~", Key::extended(scan::pageDown)},
    {"\x1bOP", Key::extended(scan::f1 + 0)},     {"\x1bOQ", Key::extended(scan::f1 + 1)},
    {"\x1bOR", Key::extended(scan::f1 + 2)},     {"\x1bOS", Key::extended(scan::f1 + 3)},
    {"\x1b[11~", Key::extended(scan::f1 + 0)},   {"\x1b[12~", Key::extended(scan::f1 + 1)},
    {"\x1b[13~", Key::extended(scan::f1 + 2)},   {"\x1b[14~", Key::extended(scan::f1 + 3)},
    {"\x1b[15~", Key::extended(scan::f1 + 4)},   {"\x1b[17~", Key::extended(scan::f1 + 5)},
    {"\x1b[18~", Key::extended(scan::f1 + 6)},   {"\x1b[19~", Key::extended(scan::f1 + 7)},
    {"\x1b[20~", Key::extended(scan::f1 + 8)},   {"\x1b[21~", Key::extended(scan::f10)},
    {"\x1b[23~", Key::extended(scan::f11)},      {"\x1b[24~", Key::extended(scan::f12)},
    {"\x1b[[A", Key::extended(scan::f1 + 0)},    {"\x1b[[B", Key::extended(scan::f1 + 1)},
    {"\x1b[[C", Key::extended(scan::f1 + 2)},    {"\x1b[[D", Key::extended(scan::f1 + 3)},
    {"\x1b[[E", Key::extended(scan::f1 + 4)},    {"\x1b[1;5D", Key::extended(scan::ctrlLeft)},
    {"\x1b[1;5C", Key::extended(scan::ctrlRight)}, {"\x1b[1;5F", Key::extended(scan::ctrlEnd)},
    {"\x1b[1;5H", Key::extended(scan::ctrlHome)}, {"\x1b[5D", Key::extended(scan::ctrlLeft)},
    {"\x1b[5C", Key::extended(scan::ctrlRight)}, {"\x1bOd", Key::extended(scan::ctrlLeft)},
    {"\x1bOc", Key::extended(scan::ctrlRight)},  {"\x1b[8^", Key::extended(scan::ctrlEnd)},
    {"\x1b[7^", Key::extended(scan::ctrlHome)},  {"\x1b[4;5~", Key::extended(scan::ctrlEnd)},
    {"\x1b[1;5~", Key::extended(scan::ctrlHome)}, {"\x1b[Z", Key::extended(scan::shiftTab)},
    // The numeric keypad once the program has switched it to application mode: its keys still
    // type the characters on them.
    {"\x1bOM", Key::character(code::enter)},  {"\x1bOX", Key::character('=')},
    {"\x1bOj", Key::character('*')}, {"\x1bOk", Key::character('+')},
    {"\x1bOl", Key::character(',')}, {"\x1bOm", Key::character('-')},
    {"\x1bOn", Key::character('.')}, {"\x1bOo", Key::character('/')},
    {"\x1bOp", Key::character('0')}, {"\x1bOq", Key::character('1')},
    {"\x1bOr", Key::character('2')}, {"\x1bOs", Key::character('3')},
    {"\x1bOt", Key::character('4')}, {"\x1bOu", Key::character('5')},
    {"\x1bOv", Key::character('6')}, {"\x1bOw", Key::character('7')},
    {"\x1bOx", Key::character('8')}, {"\x1bOy", Key::character('9')},
};

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

KeyDecode complete(Key key, std::size_t used) { return {KeyDecode::State::complete, key, used}; }
KeyDecode dropped(std::size_t used) { return {KeyDecode::State::noMatch, Key{}, used}; }
KeyDecode partial() { return {KeyDecode::State::partial, Key{}, 0}; }

}  // namespace

Key keyOfByte(unsigned char byte) {
    if (byte == 127) return Key::character(code::backspace);
    if (byte == 0) return Key::extended(3);
    return Key::character(byte);
}

KeyDecoder::KeyDecoder(const Lookup& lookup, bool utf8) : utf8_(utf8) {
    for (const auto& cap : capabilities) {
        if (auto sequence = lookup(cap.name)) add(std::move(*sequence), cap.key);
    }
    for (const auto& fallback : fallbacks) add(fallback.sequence, fallback.key);
}

void KeyDecoder::add(std::string sequence, Key key) {
    // Only escape sequences: a terminal whose cursor keys send plain control bytes (a Left
    // that is ^H) would otherwise take those bytes from the line editor.
    if (sequence.size() < 2 || static_cast<unsigned char>(sequence[0]) != code::escape) return;
    for (const auto& entry : table_) {
        if (entry.sequence == sequence) return;  // the first source of a sequence wins
    }
    table_.push_back({std::move(sequence), key});
}

KeyDecode KeyDecoder::decode(std::string_view bytes) const { return decodeAny(bytes, false); }

KeyDecode KeyDecoder::decodeAfterDelay(std::string_view bytes) const {
    return decodeAny(bytes, true);
}

KeyDecode KeyDecoder::decodeAny(std::string_view bytes, bool final) const {
    assert(!bytes.empty());
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (first == code::escape) return decodeEscape(bytes, final);
    if (first >= 0x80 && utf8_) return decodeUtf8(bytes, final);
    return complete(keyOfByte(first), 1);
}

KeyDecode KeyDecoder::decodeEscape(std::string_view bytes, bool final) const {
    const Entry* best = nullptr;
    bool longerPossible = false;
    for (const auto& entry : table_) {
        if (bytes.starts_with(entry.sequence)) {
            if (best == nullptr || entry.sequence.size() > best->sequence.size()) best = &entry;
        } else if (entry.sequence.starts_with(bytes)) {
            longerPossible = true;
        }
    }
    if (longerPossible && !final) return partial();
    if (best != nullptr) return complete(best->key, best->sequence.size());

    const Key lone = Key::character(code::escape);
    if (bytes.size() == 1) return final ? complete(lone, 1) : partial();
    // Any other well-formed CSI or SS3 sequence (a shifted key, a key of another terminal) is
    // taken whole as a key without a scan code of its own, so its letters never reach the line
    // editor as typed text.
    const char introducer = bytes[1];
    if (introducer != '[' && introducer != 'O') return complete(lone, 1);
    std::size_t i = 2;
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;  // parameters
    if (introducer == '[') {
        while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;  // intermediates
    }
    if (i > longestSequence) return dropped(i);  // never a key: do not wait for its end
    if (i == bytes.size()) return final ? complete(lone, 1) : partial();
    if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return complete(Key::extended(scan::unknown), i + 1);
    return complete(lone, 1);
}

KeyDecode KeyDecoder::decodeUtf8(std::string_view bytes, bool final) const {
    const auto first = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
        codePoint = first & 0x1F;
        smallest = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        codePoint = first & 0x0F;
        smallest = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        codePoint = first & 0x07;
        smallest = 0x10000;
    } else {
        return dropped(1);  // a stray continuation byte or an invalid lead byte
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return final ? dropped(i) : partial();
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!isContinuation(byte)) return dropped(i);
        codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    // An overlong form could smuggle a control byte past the single-byte rules.
    if (codePoint < smallest || codePoint > 0x10FFFF) return dropped(length);
    const auto byte = cp437::fromUnicode(codePoint);
    if (!byte) return dropped(length);  // a character the screen has no glyph for
    return complete(Key::character(*byte), length);
}
