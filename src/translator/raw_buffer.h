// An owned array of plain values whose new elements are left as they are instead of zeroed: for
// the translator's large buffers, which are always written before they are read. A buffer of a
// megabyte then costs only the pages that the input actually reaches, and making or dropping
// one touches no element (no loop over them, in any build).
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

template <class T>
class RawBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    RawBuffer() = default;
    explicit RawBuffer(std::size_t size) { resize(size); }

    // Keeps the first min(size, size()) elements; the others are unset.
    void resize(std::size_t size) {
        if (size > capacity_) {
            auto grown = std::make_unique_for_overwrite<T[]>(size);
            if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_ * sizeof(T));
            data_ = std::move(grown);
            capacity_ = size;
        }
        size_ = size;
    }

    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

private:
    std::unique_ptr<T[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
