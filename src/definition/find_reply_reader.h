// Reading the reply to "Find Bytes >". Pure: the edited text in, the pattern or the reason for
// refusing it out.
#pragma once

#include <string_view>

#include "state/find_reply.h"

// An empty reply cancels. A reply that begins with "/" is a sequence literal as a PARSE line
// writes one (/Hxx, /Dnnn, /Bbbbbbbbb, /"text", in any mix; quoted text keeps its letters as
// typed); any other reply is its text as typed. A literal with a faulty item gives "Not a byte
// sequence: " and that item; a pattern beyond longestFindPattern bytes is refused too.
FindReply readFindReply(std::string_view reply);
