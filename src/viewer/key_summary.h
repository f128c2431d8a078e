// F1's summary of the viewer's keys: two rows shown on rows 24 and 25 until the next key.
#pragma once

#include <string_view>

class Console;

inline constexpr std::string_view keySummaryRow24 =
    "Home End PgUp PgDn Up Down move   G go to byte   / ? find bytes   N find again";
inline constexpr std::string_view keySummaryRow25 =
    "F print file   R print range   S stop   L length  P page size  W width   Q quit";

void showKeySummary(Console& console);
