// Stream mode (filled in by the console work).
#include "console/stream_display.h"

StreamDisplay::StreamDisplay(int inputFd, int outputFd) : inputFd_(inputFd), outputFd_(outputFd) {}
void StreamDisplay::transcribeChar(unsigned char) {}
void StreamDisplay::transcribeLineEnd() {}
Key StreamDisplay::waitKey(const Screen&) { return Key::ctrlBreak(); }
std::optional<Key> StreamDisplay::pollKey(const Screen&) { return std::nullopt; }
bool StreamDisplay::takeEscape(const Screen&, int) { return false; }
void StreamDisplay::finish(const Screen&) {}
