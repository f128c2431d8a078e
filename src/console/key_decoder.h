// Terminal bytes to the program's keys: a table of {byte sequence, key} built from terminfo and
// fixed fallbacks, and a tri-state decoder over the bytes read so far. Pure: it never reads the
// terminal, so its caller owns the timing of the lone Escape.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"

struct KeyDecode {
    enum class State {
        complete,  // `key` is the next key; it took `used` bytes
        partial,   // the bytes may begin a longer sequence: wait for more, up to the escape delay
        noMatch,   // the first `used` bytes give no key and are dropped
    };
    State state = State::noMatch;
    Key key{};
    std::size_t used = 0;
};

class KeyDecoder {
public:
    // The terminfo string of a capability (such as "kcuu1"), or nothing when the terminal
    // has none.
    using Lookup = std::function<std::optional<std::string>(const char* capability)>;

    // How long a lone Escape waits for the rest of a sequence.
    static constexpr int escapeDelayMs = 50;

    // A decoder for the terminal described by `lookup`; `utf8` tells whether multi-byte
    // characters arrive as UTF-8.
    KeyDecoder(const Lookup& lookup, bool utf8);

    // Decodes the start of `bytes` (not empty). May answer partial.
    KeyDecode decode(std::string_view bytes) const;
    // Decodes the start of `bytes` (not empty) when no further byte came within the escape
    // delay: never partial, so a lone Escape becomes the key 27.
    KeyDecode decodeAfterDelay(std::string_view bytes) const;

private:
    struct Entry {
        std::string sequence;
        Key key;
    };

    void add(std::string sequence, Key key);
    KeyDecode decodeEscape(std::string_view bytes, bool final) const;
    KeyDecode decodeUtf8(std::string_view bytes, bool final) const;
    KeyDecode decodeAny(std::string_view bytes, bool final) const;

    std::vector<Entry> table_;
    bool utf8_;
};

// The key of a single byte below 128 that is not the start of a sequence: control bytes keep
// their code, except 127 (the Backspace of most terminals) which becomes 8 and 0 which becomes
// the extended key 3, as Ctrl+@ is on the original keyboard.
Key keyOfByte(unsigned char byte);
