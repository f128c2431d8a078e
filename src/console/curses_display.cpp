// Terminal mode (filled in by the terminal work).
#include "console/curses_display.h"

std::unique_ptr<CursesDisplay> CursesDisplay::open(std::string& failure) {
    failure = "terminal mode is not built yet";
    return nullptr;
}
CursesDisplay::~CursesDisplay() = default;
Key CursesDisplay::waitKey(const Screen&) { return Key::ctrlBreak(); }
std::optional<Key> CursesDisplay::pollKey(const Screen&) { return std::nullopt; }
bool CursesDisplay::takeEscape(const Screen&, int) { return false; }
void CursesDisplay::beep() {}
void CursesDisplay::finish(const Screen&) {}
