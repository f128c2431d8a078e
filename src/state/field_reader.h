// Little-endian reads of unsigned values out of a span of bytes, each checked against the
// span's end: a read that would run past it gives nothing and touches no byte outside the span.
// The record decoders read a field's bytes through it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

class FieldReader {
public:
    constexpr explicit FieldReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    constexpr std::size_t size() const { return bytes_.size(); }

    // Whether count bytes from offset lie inside the span; written so that no sum can wrap.
    constexpr bool holds(std::size_t offset, std::size_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }

    // The byteCount bytes (1, 2, 4 or 8) from offset as an unsigned value, the first byte the
    // lowest; nothing when they run past the end or byteCount is none of those.
    constexpr std::optional<std::uint64_t> readUnsigned(std::size_t offset, int byteCount) const {
        if (byteCount != 1 && byteCount != 2 && byteCount != 4 && byteCount != 8) return std::nullopt;
        const auto count = static_cast<std::size_t>(byteCount);
        if (!holds(offset, count)) return std::nullopt;
        std::uint64_t value = 0;
        if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
            // One load of a fixed size where the byte order agrees.
            const unsigned char* at = bytes_.data() + offset;
            switch (count) {
            case 1: return at[0];
            case 2: return load<std::uint16_t>(at);
            case 4: return load<std::uint32_t>(at);
            default: return load<std::uint64_t>(at);
            }
        }
        for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes_[offset + i];
        return value;
    }

    constexpr std::optional<std::uint8_t> readU8(std::size_t offset) const { return narrowed<std::uint8_t>(offset); }
    constexpr std::optional<std::uint16_t> readU16(std::size_t offset) const { return narrowed<std::uint16_t>(offset); }
    constexpr std::optional<std::uint32_t> readU32(std::size_t offset) const { return narrowed<std::uint32_t>(offset); }
    constexpr std::optional<std::uint64_t> readU64(std::size_t offset) const { return readUnsigned(offset, 8); }

private:
    template <class Unsigned>
    static std::uint64_t load(const unsigned char* at) {
        Unsigned value;
        std::memcpy(&value, at, sizeof value);
        return value;
    }

    template <class Unsigned>
    constexpr std::optional<Unsigned> narrowed(std::size_t offset) const {
        const auto value = readUnsigned(offset, sizeof(Unsigned));
        if (!value) return std::nullopt;
        return static_cast<Unsigned>(*value);
    }

    std::span<const unsigned char> bytes_;
};
