// A key as the program sees it: a character code, or the code 0 followed by a scan code for
// keys that produce no character (cursor, paging and function keys). Ctrl+Break is the key
// with code 0 and scan code 0.
#pragma once

struct Key {
    unsigned char code = 0;
    unsigned char scanCode = 0;

    static constexpr Key character(unsigned char c) { return Key{c, 0}; }
    static constexpr Key extended(unsigned char scanCode) { return Key{0, scanCode}; }
    static constexpr Key ctrlBreak() { return Key{0, 0}; }

    constexpr bool isExtended() const { return code == 0; }
    constexpr bool isCtrlBreak() const { return code == 0 && scanCode == 0; }
    friend constexpr bool operator==(Key, Key) = default;
};

// Character codes that the program gives a meaning of their own.
namespace code {
constexpr unsigned char ctrlC = 3;
constexpr unsigned char backspace = 8;
constexpr unsigned char enter = 13;
constexpr unsigned char escape = 27;
}  // namespace code

// Scan codes of the keys without a character code.
namespace scan {
constexpr unsigned char f1 = 59;  // F1 to F10 are 59 to 68
constexpr unsigned char f10 = 68;
constexpr unsigned char home = 71;
constexpr unsigned char up = 72;
constexpr unsigned char pageUp = 73;
constexpr unsigned char left = 75;
constexpr unsigned char right = 77;
constexpr unsigned char end = 79;
constexpr unsigned char down = 80;
constexpr unsigned char pageDown = 81;
constexpr unsigned char insert = 82;
constexpr unsigned char del = 83;
constexpr unsigned char ctrlLeft = 115;
constexpr unsigned char ctrlRight = 116;
constexpr unsigned char ctrlEnd = 117;
constexpr unsigned char ctrlHome = 119;
constexpr unsigned char f11 = 133;
constexpr unsigned char f12 = 134;
constexpr unsigned char shiftTab = 15;
// A key of the terminal that has no scan code here (Shift+Up, Ctrl+F5, ...): refused by the
// line editor and ignored elsewhere, as keys without a character code are.
constexpr unsigned char unknown = 255;
}  // namespace scan
