// Terminal mode: the screen model drawn with ncursesw in the terminal's alternate screen, keys
// read from the terminal and decoded through terminfo.
#pragma once

#include <memory>
#include <string>

#include "console/display.h"

class CursesDisplay : public Display {
public:
    // Sets the terminal up; on failure returns null and says why in one line.
    static std::unique_ptr<CursesDisplay> open(std::string& failure);
    ~CursesDisplay() override;

    void transcribeChar(unsigned char) override {}
    void transcribeLineEnd() override {}
    Key waitKey(const Screen& screen) override;
    std::optional<Key> pollKey(const Screen& screen) override;
    bool takeEscape(const Screen& screen, int milliseconds) override;
    bool scripted() const override { return false; }
    void beep() override;
    void finish(const Screen& screen) override;

private:
    CursesDisplay() = default;
};
