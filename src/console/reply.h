// Reading a finished reply as the value its prompt asks for: a text, or a signed number of 16
// or 64 bits. Pure: the edited text in, the value or the reason for refusing it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text of a reply, or nothing when the reply is refused (a comma outside double quotes, or
// anything but blanks after a closing quote).
std::optional<std::string> readTextReply(std::string_view reply);

enum class NumberWidth { bits16, bits64 };

struct NumberReply {
    enum class Status { accepted, refused, overflow };
    Status status = Status::refused;
    std::int64_t value = 0;  // only when accepted

    friend bool operator==(const NumberReply&, const NumberReply&) = default;
};

// Decimal with an optional sign and fraction (rounded half to even), or "&H" hexadecimal or
// "&O" octal digits. An empty reply is 0. Exponents are refused.
NumberReply readNumberReply(std::string_view reply, NumberWidth width);
