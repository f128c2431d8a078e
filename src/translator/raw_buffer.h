// A vector whose new elements are left as they are instead of zeroed: for the translator's
// large buffers, which are always written before they are read. A buffer of a megabyte then
// costs only the pages that the input actually reaches.
#pragma once

#include <memory>
#include <new>
#include <vector>

template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    // Default-initialises: no value is written for a trivial T.
    template <class U>
    void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        std::construct_at(p, std::forward<Args>(args)...);
    }
};

template <class T>
using RawBuffer = std::vector<T, DefaultInitAllocator<T>>;
