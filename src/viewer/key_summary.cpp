// The key summary as a notice of rows 24 and 25.
#include "viewer/key_summary.h"

#include "viewer/prompt_rows.h"

static_assert(keySummaryRow24.size() <= 80 && keySummaryRow25.size() <= 80);
static_assert(recordKeySummaryRow24.size() <= 80 && recordKeySummaryRow25.size() <= 80);

void showKeySummary(Console& console) { showNotice(console, keySummaryRow24, keySummaryRow25); }
