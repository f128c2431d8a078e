// F1's summary of the viewer's keys: two rows shown on rows 24 and 25 until the next key.
#pragma once

#include <string_view>

class Console;

inline constexpr std::string_view keySummaryRow24 =
    "Home End PgUp PgDn Up Down move  G go to byte  / ? find bytes  N again  I values";
inline constexpr std::string_view keySummaryRow25 =
    "F print  R range  S stop  L length  P page size  W width  D records  Q quit";
// The record view's keys.
inline constexpr std::string_view recordKeySummaryRow24 =
    "Home End PgUp PgDn Up Down move  G go to record  Left Right fields  / ? N find";
inline constexpr std::string_view recordKeySummaryRow25 =
    "T table/one  X hex  M MBF  F print  R range  C CSV  V value  D hex page  Q quit";

void showKeySummary(Console& console);
