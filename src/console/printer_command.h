// The printer command ("|command" of TRELVIX_PRINTER): one run of "/bin/sh -c command" a
// listing, started at the listing's first byte, its input closed after the last, its exit
// status checked then. Its standard error is kept, never shown on the screen.
#pragma once

#include <memory>
#include <string>

class PrinterChannel;

// setting is the whole value, "|" included: it names the printer in messages.
std::unique_ptr<PrinterChannel> makeCommandChannel(std::string setting);
