// What a backend does for the console: carry the transcript of written text, show the screen
// model, deliver keys and beep. The model is the only truth; a display keeps none of its own.
#pragma once

#include <poll.h>

#include <optional>
#include <span>

#include "console/keys.h"
#include "console/program_end.h"

class Screen;

class Display {
public:
    virtual ~Display() = default;

    // Text that reached the screen through the writing operations (not the line editor's
    // redrawing), character by character, and every line end: the stream transcript.
    virtual void transcribeChar(unsigned char c) = 0;
    virtual void transcribeLineEnd() = 0;

    // Brings the shown screen up to date and blocks until a key arrives. At the end of the
    // input (stream mode) it returns Key::ctrlBreak().
    virtual Key waitKey(const Screen& screen) = 0;
    // Returns a waiting key without waiting, or nothing. May bring the shown screen up to date.
    virtual std::optional<Key> pollKey(const Screen& screen) = 0;
    // False when pollKey never finds a key and has nothing else to do (no keyboard at all):
    // a check between printed lines can then be left out.
    virtual bool keysMayCome() const { return true; }
    // Waits up to the given time for a key and takes it only when it is Escape (27); keys of
    // any other kind stay waiting. Used between the repetitions of a failing step.
    virtual bool takeEscape(const Screen& screen, int milliseconds) = 0;
    // Brings the shown screen up to date and waits until a key is waiting, one of the
    // descriptors is ready (their revents are filled in) or the time has passed (-1: no
    // limit). True when a key is waiting; it is not taken. A display that sees no key without a
    // wait for one (stream mode) waits for the descriptors alone. Used while the printer is
    // behind, so that it never holds up the keyboard.
    virtual bool waitKeyOrReady(const Screen& screen, std::span<pollfd> fds, int milliseconds) = 0;
    // True when nobody can press a key (stream mode): a failing step is then not repeated
    // without end.
    virtual bool scripted() const = 0;

    virtual void beep() = 0;

    // The end of the program: restore the terminal and leave the screen's text behind.
    virtual void finish(const Screen& screen) = 0;
    // After finish(): the end the program takes, which is `end` unless the display could not
    // deliver its output (a transcript that could not be written).
    virtual ProgramEnd settle(ProgramEnd end) const { return end; }
};
