// The editing keys of a reply: characters typed over or inserted, deletion, movement by
// character and by word, Tab stops every 8 positions, and the keys that end editing.
#include "console/line_editor.h"

#include "console/keys.h"

#include <algorithm>

namespace {

// Only ASCII letters and digits make up words, so an apostrophe, an underscore or a code above 127
// separates them: in "don't", the next word start from position 0 is 4, the "t".
bool isWordCharacter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Besides the printable codes, these control codes are entered as characters.
bool isEnteredControlCode(unsigned char c) {
    switch (c) {
    case 1: case 4: case 15: case 16: case 17: case 19:
    case 22: case 23: case 24: case 25: case 26:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Code 0 marks an extended key, so a character code of 0 never reaches applyCharacter() from here.
LineEditor::Outcome LineEditor::apply(Key key) {
    return key.isExtended() ? applyExtended(key.scanCode) : applyCharacter(key.code);
}

LineEditor::Outcome LineEditor::applyCharacter(unsigned char code) {
    if (code >= 32 || isEnteredControlCode(code)) {
        const char c = static_cast<char>(code);
        return enter(std::string_view(&c, 1)) ? Outcome::proceed : Outcome::beep;
    }
    switch (code) {
    case 2: moveTo(previousWordStart()); return Outcome::proceed;
    case code::ctrlC: return Outcome::breakOff;
    case 5:
        // The edit position stays where it is and becomes the end of the text.
        text_.erase(position_);
        insertMode_ = false;
        return Outcome::proceed;
    case 6: moveTo(nextWordStart()); return Outcome::proceed;
    case code::backspace:
        // At the start of the text Backspace takes the character under the edit position.
        if (position_ > 0) {
            // The position is changed directly rather than through moveTo(), so insert mode
            // survives a Backspace.
            text_.erase(--position_, 1);
        } else if (!text_.empty()) {
            text_.erase(0, 1);
        }
        return Outcome::proceed;
    case 9: {
        // From position 5 this gives 3 blanks, from position 8 a full 8. The blanks go through
        // enter(), so they overwrite text outside insert mode, and a Tab at the end of 250
        // characters is refused whole, as its 6 blanks would make 256.
        const std::size_t blanks = 8 - position_ % 8;
        return enter(std::string(blanks, ' ')) ? Outcome::proceed : Outcome::beep;
    }
    case 10:
        insertMode_ = false;
        return Outcome::proceed;
    case 11: moveTo(0); return Outcome::proceed;
    case code::enter:
        insertMode_ = false;
        return Outcome::enter;
    case 14: moveTo(text_.size()); return Outcome::proceed;
    case 18:
        insertMode_ = !insertMode_;
        return Outcome::proceed;
    case 20:
        // Ctrl+T would show a legend of function keys, which this editor does not have.
        return Outcome::proceed;
    case 21:
    case code::escape:
        text_.clear();
        position_ = 0;
        insertMode_ = false;
        return Outcome::proceed;
    case 28:
        if (position_ == text_.size()) {
            // At the end of the text, moving right lengthens the reply by a blank. enter() leaves
            // insert mode alone, so it is ended here as moveTo() would do; a refusal at 255
            // characters leaves it on.
            if (!enter(" ")) return Outcome::beep;
            insertMode_ = false;
        } else {
            moveTo(position_ + 1);
        }
        return Outcome::proceed;
    case 29: moveTo(position_ > 0 ? position_ - 1 : 0); return Outcome::proceed;
    default:  // 0, 7, 12, 30 and 31
        return Outcome::beep;
    }
}

LineEditor::Outcome LineEditor::applyExtended(unsigned char scanCode) {
    switch (scanCode) {
    case 0: return Outcome::breakOff;
    // The cursor keys are passed on as their control codes, so both ways of giving a command share
    // one implementation.
    case scan::left: return applyCharacter(29);
    case scan::right: return applyCharacter(28);
    case scan::home: return applyCharacter(11);
    case scan::end: return applyCharacter(14);
    case scan::ctrlLeft: return applyCharacter(2);
    case scan::ctrlRight: return applyCharacter(6);
    case scan::ctrlEnd: return applyCharacter(5);
    case scan::insert: return applyCharacter(18);
    case scan::del:
        // At the end of the text there is nothing to delete, and the key is accepted without a
        // beep.
        if (position_ < text_.size()) text_.erase(position_, 1);
        return Outcome::proceed;
    case scan::f11:
    case scan::f12:
        return Outcome::proceed;
    default:
        if (scanCode >= scan::f1 && scanCode <= scan::f10) return Outcome::proceed;
        return Outcome::beep;
    }
}

bool LineEditor::enter(std::string_view characters) {
    const std::size_t n = characters.size();
    // When overwriting, only the part past the end counts as growth: 5 characters at position 8 of
    // a 10-character text replace 2 and add 3. The limit is tested before anything changes, so a
    // refusal leaves text and position intact.
    const std::size_t growth =
        insertMode_ ? n : (position_ + n > text_.size() ? position_ + n - text_.size() : 0);
    if (text_.size() + growth > lineLimit) return false;
    if (insertMode_) {
        text_.insert(position_, characters);
    } else {
        text_.replace(position_, std::min(n, text_.size() - position_), characters);
    }
    position_ += n;
    return true;
}

// The position is not checked here; callers pass 0 to the text's length, which the erase and
// replace calls rely on.
void LineEditor::moveTo(std::size_t position) {
    position_ = position;
    insertMode_ = false;
}

std::size_t LineEditor::previousWordStart() const {
    // Separators to the left are skipped first, then the word before them: in "one two", position
    // 5 leads to 4, and 4 leads to 0.
    std::size_t p = position_;
    while (p > 0 && !isWordCharacter(static_cast<unsigned char>(text_[p - 1]))) --p;
    while (p > 0 && isWordCharacter(static_cast<unsigned char>(text_[p - 1]))) --p;
    return p;
}

std::size_t LineEditor::nextWordStart() const {
    // The rest of the current word is skipped, then the separators; with no further word the
    // result is the text's length.
    std::size_t p = position_;
    while (p < text_.size() && isWordCharacter(static_cast<unsigned char>(text_[p]))) ++p;
    while (p < text_.size() && !isWordCharacter(static_cast<unsigned char>(text_[p]))) ++p;
    return p;
}
