// CSV cells from the record decoders, and the export loop over blocks of whole records.
#include "viewer/csv_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "state/field_types.h"
#include "state/number_text.h"
#include "state/record_span.h"
#include "viewer/record_screen.h"

namespace {

// Upper limit of one read, cut down to whole records; a single record longer than this still gets
// a block of its own size.
constexpr std::size_t readBlock = std::size_t{1} << 20;
// The text is handed on once it reaches this size. The test comes after each line, so a piece may
// run over by part of a line.
constexpr std::size_t writeBlock = std::size_t{1} << 20;

}  // namespace

namespace {

// The bytes that make a cell quoted.
constexpr std::array<bool, 256> quotedBytes = [] {
    // needsQuotes names the same four bytes again in its vector compare, so a change here must be
    // made there too.
    std::array<bool, 256> table{};
    table[','] = table['"'] = table['\r'] = table['\n'] = true;
    return table;
}();

#if defined(__SSE2__)
// The unaligned load lets callers start at any byte, as both loops below do.
__m128i load16(const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
#endif

// A STRING's length without the NUL and blank bytes that pad it, sixteen bytes at a time from
// the end while they are all padding.
std::size_t trimmedLength(std::span<const unsigned char> bytes) {
    std::size_t end = bytes.size();
#if defined(__SSE2__)
    while (end >= 16) {
        const __m128i b = load16(bytes.data() + end - 16);
        const auto pad = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, _mm_setzero_si128()), _mm_cmpeq_epi8(b, _mm_set1_epi8(' ')))));
        // Bit 15 of the mask stands for the last byte, so the leading ones count the padding from
        // the end. "AB" and 14 blanks give 0xFFFC: 14 ones, and an end of 16 becomes 2.
        if (pad != 0xFFFF) return end - static_cast<std::size_t>(std::countl_one(static_cast<std::uint16_t>(pad)));
        end -= 16;
    }
#endif
    while (end > 0 && (bytes[end - 1] == 0 || bytes[end - 1] == ' ')) --end;
    // A field of nothing but padding comes out as 0, an empty cell without quotes.
    return end;
}

// Whether a cell holds a byte that makes it quoted, sixteen bytes at a time (the last piece
// overlapping the one before).
bool needsQuotes(std::span<const unsigned char> bytes) {
#if defined(__SSE2__)
    if (bytes.size() >= 16) {
        const auto is = [](__m128i b, char c) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(c)); };
        for (std::size_t at = 0;; at += 16) {
            // The last piece is moved back to end with the data, so nothing past it is read. With
            // 20 bytes the pieces start at 0 and 4.
            if (at > bytes.size() - 16) at = bytes.size() - 16;
            const __m128i b = load16(bytes.data() + at);
            const __m128i hit = _mm_or_si128(_mm_or_si128(is(b, ','), is(b, '"')), _mm_or_si128(is(b, '\r'), is(b, '\n')));
            if (_mm_movemask_epi8(hit) != 0) return true;
            if (at == bytes.size() - 16) return false;
        }
    }
#endif
    // Reached for fewer than sixteen bytes, or for any length without SSE2.
    return std::any_of(bytes.begin(), bytes.end(), [](unsigned char c) { return quotedBytes[c]; });
}

}  // namespace

// Adds up an upper bound for a line from the format and options alone. writeRecord checks no
// bounds, so a cell that can grow longer must be counted here first.
CsvWriter::CsvWriter(const RecordFormat& format, FieldTextOptions options) : format_(format), options_(options) {
    longestLine_ = 20 + 2;  // the record number, CR LF
    for (int i = 0; i < format.fieldCount(); ++i) {
        const RecordField& field = format.field(i);
        const auto size = static_cast<std::size_t>(fieldSize(field));
        std::size_t cell = static_cast<std::size_t>(longestNumberText);
        // Two digits a byte and one character between bytes: 4 bytes take 11. Size 0 is kept apart
        // because the unsigned subtraction would wrap.
        if (options.rawHex) cell = size > 0 ? 3 * size - 1 : 0;
        if (!options.rawHex && field.typeIndex == stringTypeIndex) cell = 2 * size + 2;  // quoted, every byte a quote
        // The 1 is the comma before the cell.
        longestLine_ += 1 + cell;
    }
}

void CsvWriter::appendCell(std::string& out, std::string_view cell) const {
    const bool quoted = needsQuotes({reinterpret_cast<const unsigned char*>(cell.data()), cell.size()});
    if (!quoted) {
        out.append(cell);
        return;
    }
    out.push_back('"');
    for (char c : cell) {
        // Each quote inside goes out twice: a"b becomes "a""b".
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void CsvWriter::appendHeader(std::string& out) const {
    out.append("RECORD");
    for (int i = 0; i < format_.fieldCount(); ++i) {
        out.push_back(',');
        // Names go through the same quoting as text cells, so a comma in a name does not split its
        // column.
        appendCell(out, format_.name(i));
    }
    out.append("\r\n");
}

// Lines of common records are made in a buffer on the stack and appended at once.
constexpr std::size_t stackLine = 2048;

// Fills the line from left to right and returns its length, with no NUL at the end. It must give
// the same text as the string path of appendRecord, since the format's size alone decides which of
// the two runs.
std::size_t CsvWriter::writeRecord(char* const out, std::int64_t number, std::span<const unsigned char> bytes) const {
    char* at = out + writeDecimal(out, static_cast<std::uint64_t>(number));
    for (int i = 0; i < format_.fieldCount(); ++i) {
        *at++ = ',';
        const RecordField& field = format_.field(i);
        const auto fieldBytes = format_.bytesOf(i, bytes);
        // The comma is already out, so a field past the end of a partial record still keeps its
        // column.
        if (fieldBytes.empty()) continue;
        // A number with fewer bytes than its field was cut by the end of the record. A cut STRING
        // is not sent this way: its remaining bytes are still text.
        if (options_.rawHex || (field.typeIndex != stringTypeIndex && fieldBytes.size() != static_cast<std::size_t>(fieldSize(field)))) {
            std::string cell;  // raw hex and cut numbers, rare: through the general decoder
            appendFieldText(cell, field, fieldBytes, options_);
            std::memcpy(at, cell.data(), cell.size());
            at += cell.size();
            continue;
        }
        if (field.typeIndex != stringTypeIndex) {
            at += writeNumberText(at, field, fieldBytes, options_.mbf);
            continue;
        }
        // Trimming comes before the quote test, and only the bytes kept are tested and copied.
        const std::size_t end = trimmedLength(fieldBytes);
        const auto text = fieldBytes.first(end);
        if (!needsQuotes(text)) {
            std::memcpy(at, text.data(), end);
            at += end;
            continue;
        }
        *at++ = '"';
        // If every byte is a quote this writes 2 * size characters between the outer two, just
        // what the constructor allowed for.
        for (unsigned char c : text) {
            if (c == '"') *at++ = '"';
            *at++ = static_cast<char>(c);
        }
        *at++ = '"';
    }
    *at++ = '\r';
    *at++ = '\n';
    return static_cast<std::size_t>(at - out);
}

void CsvWriter::appendRecord(std::string& out, std::int64_t number, std::span<const unsigned char> bytes) const {
    // The bound, not the actual line, is compared, so one writer takes the same path for every
    // record.
    if (longestLine_ <= stackLine) {
        char line[stackLine];
        out.append(line, writeRecord(line, number, bytes));
        return;
    }
    // The longest 64-bit number takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    for (int i = 0; i < format_.fieldCount(); ++i) {
        out.push_back(',');
        const RecordField& field = format_.field(i);
        const auto fieldBytes = format_.bytesOf(i, bytes);
        if (fieldBytes.empty()) continue;
        if (field.typeIndex == stringTypeIndex && !options_.rawHex) {
            // The bytes as they are, without the NUL and blank bytes that pad them.
            appendCell(out, std::string_view(reinterpret_cast<const char*>(fieldBytes.data()), trimmedLength(fieldBytes)));
            continue;
        }
        // Numbers and hex pairs hold no byte that needs quotes; a cut number appends nothing.
        appendFieldText(out, field, fieldBytes, options_);
    }
    out.append("\r\n");
}

// Control runs read, format, write, then between, block by block. An exception from a callback
// ends the export at once, and text still gathered in out is not written.
std::int64_t exportCsv(const RecordFormat& format, FieldTextOptions options, std::int64_t fileLength,
                       const std::function<void(std::int64_t, std::span<unsigned char>)>& read,
                       const std::function<void(std::string_view)>& write,
                       const std::function<bool(std::int64_t)>& between) {
    const RecordSpan span{format.recordSize(), fileLength};
    const CsvWriter writer(format, options);
    std::string out;
    // The extra room takes the line that crosses the threshold, so out need not grow while lines
    // stay within 4096 characters.
    out.reserve(writeBlock + 4096);
    writer.appendHeader(out);
    // Records of 300 bytes give 3495 a block, 1048500 bytes in all. The record size must not be
    // zero, as it divides here.
    const auto recordsABlock = std::max<std::int64_t>(1, static_cast<std::int64_t>(readBlock) / span.size);
    std::vector<unsigned char> block(static_cast<std::size_t>(recordsABlock * span.size));
    std::int64_t done = 0;
    const std::int64_t count = span.count();
    while (done < count) {
        const std::int64_t first = span.start(done + 1);
        // The last block ends with the file, so its length need not be a multiple of the record
        // size.
        const auto length = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(block.size()), fileLength - first + 1));
        read(first, std::span(block).first(length));
        // With 300-byte records and 1000 bytes read, at takes 0, 300, 600 and 900, and the last
        // record gets the 100 bytes left.
        for (std::size_t at = 0; at < length; at += static_cast<std::size_t>(span.size)) {
            // Counted up before use, so the first record is number 1 and done already includes
            // this line.
            writer.appendRecord(out, ++done,
                                std::span(block).subspan(at, std::min(static_cast<std::size_t>(span.size), length - at)));
            if (out.size() >= writeBlock) {
                write(out);
                out.clear();
            }
        }
        // Asked after the last block as well. Stopping leaves the loop only, so the lines already
        // counted in done still go out below.
        if (!between(done)) break;
    }
    if (!out.empty()) write(out);
    return done;
}
