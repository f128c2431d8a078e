// Stream mode: nothing is drawn. The transcript of written text goes to the output descriptor
// and keys are the bytes of the input descriptor, read only when the program waits for one.
#pragma once

#include "console/display.h"

class StreamDisplay : public Display {
public:
    StreamDisplay(int inputFd, int outputFd);

    void transcribeChar(unsigned char c) override;
    void transcribeLineEnd() override;
    Key waitKey(const Screen& screen) override;
    std::optional<Key> pollKey(const Screen& screen) override;
    bool takeEscape(const Screen& screen, int milliseconds) override;
    bool scripted() const override { return true; }
    void beep() override {}
    void finish(const Screen& screen) override;

private:
    int inputFd_;
    int outputFd_;
};
