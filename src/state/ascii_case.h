// Upper-casing as the program does it everywhere: only a..z change; every other byte, those
// above 0x7F included, stays as it is whatever the locale.
#pragma once

template <class Byte>
constexpr Byte upperCased(Byte c) {
    return c >= 'a' && c <= 'z' ? static_cast<Byte>(c - 'a' + 'A') : c;
}
