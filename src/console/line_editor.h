// The line editor's keys applied to one reply: the text (at most lineLimit characters), the
// edit position (0 to the text's length) and insert mode. Pure: it knows no screen; the console
// draws the text after every key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/keys.h"

class LineEditor {
public:
    static constexpr std::size_t lineLimit = 255;

    enum class Outcome {
        proceed,   // the key was applied (or ignored); editing goes on
        beep,      // the key was refused and changed nothing
        enter,     // the reply is finished
        breakOff,  // Ctrl+C or Ctrl+Break: the program ends
    };

    Outcome apply(Key key);

    const std::string& text() const { return text_; }
    std::size_t position() const { return position_; }
    bool insertMode() const { return insertMode_; }

private:
    Outcome applyCharacter(unsigned char code);
    Outcome applyExtended(unsigned char scanCode);
    // Enters the characters at the edit position; false (and nothing changed) when the text
    // would grow beyond lineLimit.
    bool enter(std::string_view characters);
    // Every key that moves the edit position also ends insert mode.
    void moveTo(std::size_t position);
    std::size_t previousWordStart() const;
    std::size_t nextWordStart() const;

    std::string text_;
    std::size_t position_ = 0;
    bool insertMode_ = false;
};
