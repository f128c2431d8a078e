// Fuzz target: the reply to "Find Field Value >" and the matcher, over random layouts (every
// type, STRING * 0 to 40, names of a few letters so that replies find them). A reply made of
// fuzzed parts, or fuzzed text as a whole, is cancelled only when blank, refused with one row of
// message, or a query on a field of the layout at its offset; a number for a SINGLE is a
// binary32 value and a text has no trailing padding. The query's verdict on each record of the
// fuzzed bytes, and the first match over them in blocks of any number of whole records, agree
// with the plain model of tests/support/value_reference.h; so do queries of any literal made
// without the reader.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/table_invariants.h"
#include "state/field_types.h"
#include "support/value_reference.h"
#include "viewer/record_screen.h"
#include "viewer/value_query.h"

namespace {

const char* const names[] = {"A", "B", "AB", "ID", "NAME"};
const char* const operators[] = {"=", "<>", "<", ">", "<=", ">=", "==", "!", ""};
const char* const literals[] = {"0",    "-1",   "1",    "2.5",  "-2.5", "1e30", "-1e30", "nan",  "inf",
                                "-inf", "+7",   "1e400", "1e-400", "9223372036854775807", "-9223372036854775808",
                                "99999999999999999999", "9007199254740993", "\"\"", "\" A \"", "\"A", "A",
                                "AB",   "x",    " ",    "1e",   ".5",   "5.",   "0x10"};

RecordLayout drawLayout(FuzzedDataProvider& data) {
    RecordLayout layout;
    layout.declared = true;
    const int count = data.ConsumeIntegralInRange<int>(1, 8);
    for (int i = 0; i < count; ++i) {
        const int type = data.ConsumeIntegralInRange<int>(binaryTypeIndex, stringTypeIndex);
        RecordField field{type, type == stringTypeIndex ? data.ConsumeIntegralInRange<int>(0, 40)
                                                        : fieldTypeTable[static_cast<std::size_t>(type - 1)].size,
                          0};
        if (data.ConsumeBool()) {
            layout.fieldNames.emplace_back(names[data.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)]);
            field.nameIndex = layout.fieldCount();
        }
        layout.entries.push_back(field);
    }
    return layout;
}

std::string blanks(FuzzedDataProvider& data) { return std::string(data.ConsumeIntegralInRange<std::size_t>(0, 2), ' '); }

// A reply put together from a field, an operator and a value, each one well or badly formed.
std::string drawReply(FuzzedDataProvider& data, const RecordFormat& format) {
    std::string reply = blanks(data);
    if (data.ConsumeBool()) {
        reply += "#" + std::to_string(data.ConsumeIntegralInRange<int>(0, format.fieldCount() + 1));
    } else {
        std::string name = names[data.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)];
        if (data.ConsumeBool()) name[0] = static_cast<char>(name[0] - 'A' + 'a');
        reply += name;
    }
    reply += blanks(data);
    reply += operators[data.ConsumeIntegralInRange<std::size_t>(0, std::size(operators) - 1)];
    reply += blanks(data);
    reply += data.ConsumeBool() ? std::string(literals[data.ConsumeIntegralInRange<std::size_t>(0, std::size(literals) - 1)])
                                : data.ConsumeRandomLengthString(24);
    return reply + blanks(data);
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

void checkReply(const std::string& text, const RecordFormat& format, const ValueReply& reply) {
    switch (reply.kind) {
    case ValueReply::Kind::cancelled: require(blank(text), "a reply that is not blank cancelled"); return;
    case ValueReply::Kind::refused:
        require(!blank(text), "a blank reply refused");
        require(!reply.refusal.empty() && reply.refusal.size() <= 80, "refusal does not fit a row");
        return;
    case ValueReply::Kind::query: break;
    }
    const ValueQuery& query = reply.query;
    require(query.field >= 0 && query.field < format.fieldCount(), "query field outside the layout");
    require(query.offset == format.offsetOf(query.field), "query offset");
    require(query.type.typeIndex == format.field(query.field).typeIndex && fieldSize(query.type) > 0, "query type");
    const bool text_ = query.type.typeIndex == stringTypeIndex;
    require(text_ == std::holds_alternative<std::string>(query.value), "text for a number field or a number for text");
    if (const auto* t = std::get_if<std::string>(&query.value)) {
        require(t->empty() || (t->back() != ' ' && t->back() != '\0'), "text with trailing padding");
    }
    if (query.type.typeIndex == singleTypeIndex) {
        const auto* d = std::get_if<double>(&query.value);
        require(d != nullptr, "a SINGLE's literal is no float");
        require(std::isnan(*d) || static_cast<double>(static_cast<float>(*d)) == *d, "a SINGLE's literal is no binary32");
    }
}

// Every record's verdict is the model's; so is the first match over the records in blocks of
// blockRecords whole records.
void checkMatcher(const ValueQuery& query, std::span<const unsigned char> file, std::size_t recordSize, bool mbf,
                  std::size_t blockRecords) {
    const ValueMatcher matcher(query, mbf);
    std::size_t first = ValueMatcher::npos;
    for (std::size_t at = 0, i = 0; at < file.size(); at += recordSize, ++i) {
        const auto record = file.subspan(at, std::min(recordSize, file.size() - at));
        const bool model = referenceMatches(query, record, mbf);
        require(matcher.matches(record) == model, "a record's verdict differs from the model");
        if (model && first == ValueMatcher::npos) first = i;
    }
    std::size_t found = ValueMatcher::npos;
    const std::size_t block = blockRecords * recordSize;
    for (std::size_t at = 0; at < file.size() && found == ValueMatcher::npos; at += block) {
        const std::size_t in = matcher.firstMatch(file.subspan(at, std::min(block, file.size() - at)), recordSize);
        if (in != ValueMatcher::npos) found = at / recordSize + in;
    }
    require(found == first, "the first match in blocks differs from the model");
}

// A query of any literal, made without the reader: a text without trailing padding.
ValueQuery drawQuery(FuzzedDataProvider& data, const RecordFormat& format) {
    ValueQuery query;
    query.field = data.ConsumeIntegralInRange<int>(0, format.fieldCount() - 1);
    query.offset = format.offsetOf(query.field);
    query.type = format.field(query.field);
    query.op = static_cast<CompareOp>(data.ConsumeIntegralInRange<int>(0, 5));
    if (query.type.typeIndex == stringTypeIndex) {
        std::string text = data.ConsumeRandomLengthString(44);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
        query.value = text;
    } else if (data.ConsumeBool()) {
        query.value = data.ConsumeIntegral<std::int64_t>();
    } else {
        query.value = std::bit_cast<double>(data.ConsumeIntegral<std::uint64_t>());
    }
    return query;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const RecordLayout layout = drawLayout(data);
    const RecordFormat format(layout);
    const std::string text = data.ConsumeBool() ? drawReply(data, format) : data.ConsumeRandomLengthString(80);
    const ValueReply reply = readValueReply(text, format);
    checkReply(text, format, reply);
    const bool mbf = data.ConsumeBool();
    const auto blockRecords = data.ConsumeIntegralInRange<std::size_t>(1, 9);
    const bool direct = data.ConsumeBool();
    const ValueQuery other = drawQuery(data, format);
    const std::vector<unsigned char> file = data.ConsumeRemainingBytes<unsigned char>();
    const auto recordSize = static_cast<std::size_t>(format.recordSize());
    if (recordSize == 0) return 0;
    if (reply.kind == ValueReply::Kind::query) checkMatcher(reply.query, file, recordSize, mbf, blockRecords);
    if (direct) checkMatcher(other, file, recordSize, mbf, blockRecords);
    return 0;
}
