// The reply to "Find Bytes >" as the bytes to look for: the viewer asks and searches, the
// definition reader's item rules read it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "state/substitution_table.h"

inline constexpr std::size_t longestFindPattern = 255;

struct FindReply {
    enum class Kind { cancelled, pattern, refused };
    Kind kind = Kind::cancelled;
    ByteString pattern;   // 1 to longestFindPattern bytes, for a pattern
    std::string refusal;  // the one-row message, for a refused reply

    friend bool operator==(const FindReply&, const FindReply&) = default;
};

// What reads a reply: the definition reader's item rules (definition/find_reply_reader.h), handed
// to the viewer by start-up.
using FindReplyReader = FindReply (*)(std::string_view reply);
