// Printer channels (the file and command channels are filled in by the console work).
#include "console/printer_channel.h"

void MemoryPrinter::send(std::string_view bytes) {
    if (failures_ > 0) {
        --failures_;
        throw PrinterError("printer not ready");
    }
    bytes_.append(bytes);
}

std::unique_ptr<PrinterChannel> makePrinterChannel(const char*) { return std::make_unique<MemoryPrinter>(); }
