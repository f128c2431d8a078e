// What the viewer keeps while it runs: the page on the screen and the printer's settings,
// which last for the run; each starts as the viewer starts.
#pragma once

#include <cstdint>

struct ViewerState {
    std::int64_t pageStart = 1;  // the first byte shown
    int printerLength = 66;      // lines a sheet
    int pageSize = 21;           // lines a block
};
