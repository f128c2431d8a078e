// Where records lie: their count, starts and lengths over files of 0, 1, R - 1, R, R + 1 bytes,
// the record holding a byte, and files far beyond 2 GiB.
#include "state/record_span.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(RecordSpan, CountStartAndPartialRecordsAroundTheRecordSize) {
    struct Case {
        std::int64_t size;
        std::int64_t length;
        std::int64_t count;
        std::int64_t lastBytes;  // of the last record, when there is one
    } cases[] = {
        {30, 0, 0, 0}, {30, 1, 1, 1}, {30, 29, 1, 29}, {30, 30, 1, 30}, {30, 31, 2, 1},
        {30, 1353, 46, 3}, {1, 1, 1, 1}, {1, 5, 5, 1}, {65280, 65281, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "R " << c.size << ", L " << c.length);
        const RecordSpan span{c.size, c.length};
        EXPECT_EQ(span.count(), c.count);
        if (c.count == 0) continue;
        EXPECT_EQ(span.start(1), 1);
        EXPECT_EQ(span.start(c.count), (c.count - 1) * c.size + 1);
        EXPECT_EQ(span.bytesOf(c.count), c.lastBytes);
        EXPECT_EQ(span.partial(c.count), c.lastBytes < c.size);
        if (c.count > 1) {
            EXPECT_FALSE(span.partial(c.count - 1));
        }
        EXPECT_EQ(span.recordAt(1), 1);
        EXPECT_EQ(span.recordAt(c.length), c.count);
        EXPECT_EQ(span.recordAt(span.start(c.count)), c.count);
        if (c.size > 1) {
            EXPECT_EQ(span.recordAt(c.size), 1);
        }
    }
}

TEST(RecordSpan, FilesBeyondAnyIntThirtyTwo) {
    const RecordSpan span{30, std::int64_t{1} << 33};
    EXPECT_EQ(span.count(), 286331154);  // 8589934592 / 30, rounded up
    EXPECT_EQ(span.bytesOf(span.count()), 2);
    EXPECT_EQ(span.recordAt(std::int64_t{1} << 33), span.count());
    const RecordSpan huge{10, INT64_MAX};
    EXPECT_EQ(huge.count(), INT64_MAX / 10 + 1);
    EXPECT_EQ(huge.bytesOf(huge.count()), 7);
    EXPECT_EQ(huge.recordAt(INT64_MAX), huge.count());
}

}  // namespace
