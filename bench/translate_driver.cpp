// Benchmark driver: runs translate on two files with a table read from a pairs file (one pair
// a line: the from-sequence in hex, a blank, the to-sequence in hex, possibly empty), for as
// long as the whole program cannot yet be driven from a definition file. Built by
// bench/translate.sh only.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "console/console.h"
#include "console/display.h"
#include "console/printer_channel.h"
#include "console/program_end.h"
#include "state/run_state.h"
#include "translator/translator.h"

namespace {

class StdoutDisplay : public Display {
public:
    void transcribeChar(unsigned char c) override { std::putchar(c); }
    void transcribeLineEnd() override { std::putchar('\n'); }
    Key waitKey(const Screen&) override { return Key::ctrlBreak(); }
    std::optional<Key> pollKey(const Screen&) override { return std::nullopt; }
    bool takeEscape(const Screen&, int) override { return false; }
    bool waitKeyOrReady(const Screen&, std::span<pollfd>, int) override { return false; }
    bool scripted() const override { return true; }
    void beep() override {}
    void finish(const Screen&) override {}
};

ByteString fromHex(const std::string& hex) {
    ByteString out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: translate_driver PAIRS IN OUT\n";
        return 2;
    }
    RunState state;
    std::ifstream pairs(argv[1]);
    std::string line;
    while (std::getline(pairs, line)) {
        if (line.empty()) continue;
        auto blank = line.find(' ');
        ByteString from = fromHex(line.substr(0, blank));
        ByteString to = blank == std::string::npos ? ByteString() : fromHex(line.substr(blank + 1));
        insertPair(state.substitutions, from, to);
    }
    state.inName = argv[2];
    state.outName = argv[3];
    StdoutDisplay display;
    MemoryPrinter printer;
    Console console(display, printer);
    try {
        state.files.input = InputFile::open(argv[2]);
        state.files.output = OutputFile::open(argv[3]);
        translate(state, console);
    } catch (const ProgramEnd& end) {
        std::fflush(stdout);
        return end.status;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
    return 3;
}
