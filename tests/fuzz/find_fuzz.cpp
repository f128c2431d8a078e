// Fuzz target: the find reply and the pattern scans. Any reply is cancelled, a pattern of 1 to
// 255 bytes, or refused with a one-row message; the scans agree with a plain search for any
// pattern and bytes, and so does a block search over the bytes in small blocks.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/table_invariants.h"
#include "support/plain_search.h"
#include "viewer/block_search.h"
#include "definition/find_reply_reader.h"

namespace {

// One fuzz input feeds two independent checks: a reply string goes through readFindReply, then a
// pattern, a block size and a byte string go through the scanners. A plain search over the same
// bytes gives the expected first and last offsets. Each available kernel and then BlockSearch, in
// both directions, must arrive at them. Any difference aborts through require, which is how the
// fuzzer learns of it.
void checkReply(const std::string& reply) {
    const FindReply read = readFindReply(reply);
    switch (read.kind) {
    case FindReply::Kind::cancelled: require(reply.empty(), "a reply that is not empty cancelled"); break;
    case FindReply::Kind::pattern:
        require(!read.pattern.empty() && read.pattern.size() <= longestFindPattern, "pattern length");
        // A reply that begins with '/' need not stand for itself, so it is held only to the length
        // range; any other must come back byte for byte.
        if (reply.front() != '/') require(read.pattern == ByteString(reply.begin(), reply.end()), "text not as typed");
        break;
    case FindReply::Kind::refused:
        require(!read.refusal.empty() && read.refusal.size() <= 80, "refusal does not fit a row");
        break;
    }
}

void checkScans(const ByteString& pattern, const ByteString& hay, std::size_t blockSize) {
    const std::size_t first = plainFirst(hay, pattern);
    const std::size_t last = plainLast(hay, pattern);
    for (auto kernel : {PatternScanner::Kernel::portable, PatternScanner::Kernel::avx2}) {
        // A kernel reported as unavailable is passed over, so a run compares only those that can
        // work here.
        if (!PatternScanner::available(kernel)) continue;
        const PatternScanner scanner(pattern, kernel);
        require(scanner.findFirst(hay) == first, "findFirst differs from a plain search");
        require(scanner.findLast(hay) == last, "findLast differs from a plain search");
    }
    const PatternScanner scanner(pattern);
    const auto length = static_cast<std::int64_t>(hay.size());
    for (auto direction : {SearchDirection::forward, SearchDirection::backward}) {
        // Positions count from 1, so a forward search starts at 1 and a backward one at the last
        // byte. For an empty hay that is 1 and 0, both outside the bytes.
        BlockSearch search(scanner, direction, direction == SearchDirection::forward ? 1 : length, length, blockSize);
        while (search.step([&](std::int64_t position, std::span<unsigned char> bytes) {
            // Tested before the copy, so that a bad request aborts instead of overrunning hay.
            // With length 10 and position 8, three bytes pass (7 + 3 = 10) and four do not.
            require(position >= 1 && position - 1 + static_cast<std::int64_t>(bytes.size()) <= length, "read outside the file");
            std::memcpy(bytes.data(), hay.data() + position - 1, bytes.size());
        }) == BlockSearch::Status::searching) {
        }
        const std::size_t expected = direction == SearchDirection::forward ? first : last;
        if (expected == PatternScanner::npos) {
            require(search.status() == BlockSearch::Status::notFound, "block search found what is not there");
        } else {
            // The plain search counts from 0 and the block search from 1: an expected offset of 0
            // is a match at 1.
            require(search.status() == BlockSearch::Status::found &&
                        search.match() == static_cast<std::int64_t>(expected) + 1,
                    "block search differs from a plain search");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Up to 300 bytes, so that replies longer than the longest pattern occur as well.
    checkReply(input.ConsumeRandomLengthString(300));
    const auto patternLength = input.ConsumeIntegralInRange<std::size_t>(1, 40);
    const auto blockSize = input.ConsumeIntegralInRange<std::size_t>(1, 300);
    const std::string pattern = input.ConsumeBytesAsString(patternLength);
    // An input that has run out yields fewer bytes than asked for, perhaps none; without a pattern
    // there is nothing to scan for. An empty hay is still checked.
    if (pattern.empty()) return 0;
    const std::string hay = input.ConsumeRemainingBytesAsString();
    checkScans(ByteString(pattern.begin(), pattern.end()), ByteString(hay.begin(), hay.end()), blockSize);
    return 0;
}
