// The block loop: plain runs in bulk, a capped walk at each start byte, a window when the
// walk gives up, and the carry of the undecided tail.
#include "translator/stream_translator.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {
// Runs at least this long bypass the output buffer.
constexpr std::size_t directRun = std::size_t{1} << 16;
}  // namespace

StreamTranslator::StreamTranslator(const Matcher& matcher, ByteSink& sink, std::size_t blockSize)
    : matcher_(matcher),
      sink_(sink),
      blockSize_(blockSize),
      in_(blockSize + std::max<std::size_t>(matcher.longest(), 1) - 1),
      out_(std::max<std::size_t>(blockSize, 2 * SubstitutionTable::longestSequence)) {
    assert(blockSize > 0);
    if (matcher.longest() > Matcher::walkCap) window_.resize(windowSize);
}

std::span<unsigned char> StreamTranslator::space() { return {in_.data() + carried_, blockSize_}; }

void StreamTranslator::commit(std::size_t n) {
    assert(n <= blockSize_);
    carried_ += n;
    translateBuffered(false);
}

void StreamTranslator::feed(std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        std::size_t n = std::min(bytes.size(), blockSize_);
        std::memcpy(space().data(), bytes.data(), n);
        commit(n);
        bytes = bytes.subspan(n);
    }
}

void StreamTranslator::finish() {
    translateBuffered(true);
    flushOut();
}

void StreamTranslator::translateBuffered(bool atEnd) {
    const unsigned char* buf = in_.data();
    const std::size_t end = carried_;
    const std::size_t reach = matcher_.longest() > 0 ? matcher_.longest() - 1 : 0;
    // A position before `limit` has every byte its longest candidate could need.
    const std::size_t limit = atEnd ? end : (end > reach ? end - reach : 0);
    std::size_t i = 0;
    while (i < end) {
        auto plainEnd = static_cast<std::size_t>(matcher_.skipPlain(buf + i, buf + end) - buf);
        emit(buf + i, plainEnd - i);
        i = plainEnd;
        if (i >= limit) break;

        Matcher::WalkResult found = matcher_.walk(buf + i, buf + end);
        if (found.decided) {
            if (found.id == Matcher::noMatch) {
                emit(buf + i, 1);
                ++i;
            } else {
                auto to = matcher_.replacement(found.id);
                emit(to.data(), to.size());
                i += matcher_.length(found.id);
            }
            continue;
        }
        // The walk gave up: decide a whole window of positions in one right-to-left pass.
        const std::size_t base = i;
        const std::size_t windowEnd = std::min(base + windowSize, limit);
        const std::size_t stop = std::min(end, windowEnd + reach);
        matcher_.fillWindow(buf + base, windowEnd - base, buf + stop, window_.data());
        while (i < windowEnd) {
            Matcher::PatternId id = window_[i - base];
            if (id == Matcher::noMatch) {
                emit(buf + i, 1);
                ++i;
            } else {
                auto to = matcher_.replacement(id);
                emit(to.data(), to.size());
                i += matcher_.length(id);
            }
        }
    }
    assert(end - i <= reach);
    std::memmove(in_.data(), buf + i, end - i);
    carried_ = end - i;
}

void StreamTranslator::emit(const unsigned char* bytes, std::size_t n) {
    if (n == 0) return;
    if (n <= out_.size() - outUsed_ && n < directRun) {
        std::memcpy(out_.data() + outUsed_, bytes, n);
        outUsed_ += n;
        return;
    }
    flushOut();
    if (n >= directRun || n > out_.size()) {
        sink_.put({bytes, n});
        return;
    }
    std::memcpy(out_.data(), bytes, n);
    outUsed_ = n;
}

void StreamTranslator::flushOut() {
    if (outUsed_ == 0) return;
    // Emptied first, so that a sink that throws leaves no half-delivered state behind.
    std::size_t n = outUsed_;
    outUsed_ = 0;
    sink_.put({out_.data(), n});
}
