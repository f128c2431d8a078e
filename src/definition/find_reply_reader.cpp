// A find reply: its text as typed, or a sequence literal read by the definition reader's item
// rules over the reply with a line end appended, so that the literal must end where the reply
// does and an open quote meets a line end.
#include "definition/find_reply_reader.h"

#include <algorithm>

#include "console/screen.h"
#include "definition/definition_reader.h"
#include "definition/sequence_literal.h"

namespace {

constexpr std::string_view notSequence = "Not a byte sequence: ";

FindReply refused(std::string text) {
    text.resize(std::min(text.size(), static_cast<std::size_t>(Screen::columns)));
    return {FindReply::Kind::refused, {}, std::move(text)};
}

FindReply tooLong() { return refused("Longer than " + std::to_string(longestFindPattern) + " bytes"); }

// The item at fault: from the "/" that began it (1-based itemStart) to the next "/" at or after
// the fault, trailing blanks removed.
std::string faultyItem(std::string_view reply, int itemStart, int faultAt) {
    const auto from = static_cast<std::size_t>(std::max(itemStart, 1) - 1);
    const auto next = reply.find('/', std::max(static_cast<std::size_t>(std::max(faultAt, 1) - 1), from + 1));
    std::string item(reply.substr(from, next == std::string_view::npos ? std::string_view::npos : next - from));
    item.erase(item.find_last_not_of(' ') + 1);
    return item;
}

}  // namespace

FindReply readFindReply(std::string_view reply) {
    if (reply.empty()) return {};
    if (reply.front() != '/') {
        if (reply.size() > longestFindPattern) return tooLong();
        return {FindReply::Kind::pattern, ByteString(reply.begin(), reply.end()), {}};
    }
    ByteString text(reply.begin(), reply.end());
    text.push_back('\r');
    DefinitionReader reader(text, DefinitionReader::Letters::asWritten);
    SequenceLiteral literal(reader, longestFindPattern);
    const auto faultyLiteral = [&] {
        return refused(std::string(notSequence) + faultyItem(reply, literal.itemStart(), reader.readPosition()));
    };
    try {
        reader.readChar();
        literal.read();
    } catch (const DefinitionFileError&) {
        if (literal.overflowed()) return tooLong();
        return faultyLiteral();
    } catch (const EndOfDefinition&) {
        // Not reached: the appended line end ends every item first.
        return refused(std::string(notSequence) + std::string(reply));
    }
    // The appended line end is the only thing that may follow the literal.
    const bool atEnd = reader.readPosition() == static_cast<int>(text.size());
    if (!atEnd || literal.bytes().empty()) return faultyLiteral();
    return {FindReply::Kind::pattern, literal.bytes(), {}};
}
