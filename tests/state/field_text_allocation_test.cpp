// The decoders allocate nothing once the caller's string has room: this test program's
// operator new counts the allocations made while a window is open (all others pass through).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "state/field_text.h"

namespace {

bool counting = false;
int allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

TEST(FieldText, AllocatesNothingOnceTheStringHasRoom) {
    const std::vector<unsigned char> bytes(255, 0x80);
    const std::vector<unsigned char> widestDouble{0, 0, 0, 0, 0, 0, 0x10, 0x80};  // -2.2250738585072014E-308
    std::string out;
    out.reserve(1024);
    counting = true;
    for (int type = 1; type < endTypeIndex; ++type) {
        const RecordField field{type, type == stringTypeIndex ? 255 : fieldTypeTable[type - 1].size, 0};
        for (bool mbf : {false, true}) {
            for (bool rawHex : {false, true}) {
                out.clear();
                appendFieldText(out, field, bytes, {mbf, rawHex});
                appendFieldText(out, field, widestDouble, {mbf, rawHex});
                fieldValue(field, bytes, mbf);
            }
        }
        out.clear();
        appendTypeText(out, field);
    }
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(out, "STRING * 255");
}

}  // namespace
