// The reply to "Find Bytes >" read as the bytes to look for. Pure: the edited text in, the
// pattern or the reason for refusing it out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "definition/substitution_table.h"

inline constexpr std::size_t longestFindPattern = 255;

struct FindReply {
    enum class Kind { cancelled, pattern, refused };
    Kind kind = Kind::cancelled;
    ByteString pattern;   // 1 to longestFindPattern bytes, for a pattern
    std::string refusal;  // the one-row message, for a refused reply

    friend bool operator==(const FindReply&, const FindReply&) = default;
};

// An empty reply cancels. A reply that begins with "/" is a sequence literal as a PARSE line
// writes one (/Hxx, /Dnnn, /Bbbbbbbbb, /"text", in any mix; quoted text keeps its letters as
// typed); any other reply is its text as typed. A literal with a faulty item gives "Not a byte
// sequence: " and that item; a pattern beyond longestFindPattern bytes is refused too.
FindReply readFindReply(std::string_view reply);
