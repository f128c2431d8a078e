// The reply rules: leading blanks, tabs and line feeds skipped, double quotes around a text,
// decimal numbers rounded half to even, hexadecimal and octal numbers, refusal and overflow.
#include "console/reply.h"

#include <limits>

namespace {

using Status = NumberReply::Status;

bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }

int digitValue(char c, int base) {
    int value = 99;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    return value < base ? value : -1;
}

std::uint64_t signedMaximum(NumberWidth width) {
    return width == NumberWidth::bits16 ? 32767u : std::numeric_limits<std::int64_t>::max();
}

std::uint64_t unsignedMaximum(NumberWidth width) {
    return width == NumberWidth::bits16 ? 0xFFFFu : std::numeric_limits<std::uint64_t>::max();
}

// Hexadecimal or octal digits. A value that fits the signed range is itself; one that fits only
// the unsigned width of the target is its two's complement (so &HFFFF at a 16-bit prompt is
// -1); a larger one overflows.
NumberReply readBased(std::string_view digits, int base, NumberWidth width) {
    if (digits.empty()) return {};
    const std::uint64_t limit = unsignedMaximum(width);
    std::uint64_t value = 0;
    bool tooLarge = false;
    for (char c : digits) {
        const int d = digitValue(c, base);
        if (d < 0) return {};
        if (tooLarge || value > (limit - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) {
            tooLarge = true;  // keep reading: a later bad digit still refuses the reply
        } else {
            value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        }
    }
    if (tooLarge) return {Status::overflow, 0};
    if (value <= signedMaximum(width)) return {Status::accepted, static_cast<std::int64_t>(value)};
    if (width == NumberWidth::bits16) return {Status::accepted, static_cast<std::int64_t>(value) - 0x10000};
    return {Status::accepted, static_cast<std::int64_t>(value)};  // modular since C++20
}

// A decimal value outside the signed range of the target (after rounding) overflows.
NumberReply readDecimal(std::string_view body, NumberWidth width) {
    std::size_t i = 0;
    bool negative = false;
    if (body[i] == '+' || body[i] == '-') negative = body[i++] == '-';
    const std::uint64_t limit = signedMaximum(width) + (negative ? 1 : 0);

    std::uint64_t magnitude = 0;
    bool tooLarge = false;
    bool anyDigit = false;
    for (; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
        anyDigit = true;
        const auto d = static_cast<std::uint64_t>(body[i] - '0');
        if (tooLarge || magnitude > (limit - d) / 10) {
            tooLarge = true;
        } else {
            magnitude = magnitude * 10 + d;
        }
    }
    int firstFraction = 0;
    bool restOfFraction = false;  // a digit other than 0 after the first fraction digit
    if (i < body.size() && body[i] == '.') {
        bool first = true;
        for (++i; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
            anyDigit = true;
            if (first) firstFraction = body[i] - '0';
            else if (body[i] != '0') restOfFraction = true;
            first = false;
        }
    }
    if (!anyDigit || i != body.size()) return {};
    if (tooLarge) return {Status::overflow, 0};

    const bool roundUp = firstFraction > 5 ||
                         (firstFraction == 5 && (restOfFraction || magnitude % 2 == 1));
    if (roundUp) {
        if (magnitude == limit) return {Status::overflow, 0};
        ++magnitude;
    }
    const auto value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return {Status::accepted, value};
}

}  // namespace

std::optional<std::string> readTextReply(std::string_view reply) {
    std::size_t start = 0;
    while (start < reply.size() && isSkipped(reply[start])) ++start;
    if (start < reply.size() && reply[start] == '"') {
        const std::size_t close = reply.find('"', start + 1);
        if (close == std::string_view::npos) return std::string(reply.substr(start + 1));
        if (reply.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
        return std::string(reply.substr(start + 1, close - start - 1));
    }
    if (reply.find(',', start) != std::string_view::npos) return std::nullopt;
    std::string_view text = reply.substr(start);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

NumberReply readNumberReply(std::string_view reply, NumberWidth width) {
    std::size_t start = 0;
    std::size_t end = reply.size();
    while (start < end && isSkipped(reply[start])) ++start;
    while (end > start && isSkipped(reply[end - 1])) --end;
    const std::string_view body = reply.substr(start, end - start);
    if (body.empty()) return {Status::accepted, 0};
    if (body[0] == '&') {
        if (body.size() < 2) return {};
        const char base = body[1];
        if (base == 'H' || base == 'h') return readBased(body.substr(2), 16, width);
        if (base == 'O' || base == 'o') return readBased(body.substr(2), 8, width);
        return {};
    }
    return readDecimal(body, width);
}
