// Memory services: the allocator every library of the host uses, and the
// C++ adaptors around it.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

extern "C" {
// Zero-filled block of `size` bytes; throws std::bad_alloc when memory is out.
// A request of 0 bytes gives a valid, unique pointer.
void* SM_alloc(size_t size);
// Same as SM_alloc; kept apart because the host keeps such blocks for the
// life of the process.
void* SM_alloc_persistent(size_t size);
// Grows or shrinks a block from SM_alloc; a null block allocates.
void* SM_realloc(void* block, size_t size);
// Frees a block from SM_alloc; null is ignored.
void SM_free(void* block);
// New copy of a NUL-terminated text (null gives null).
char* SM_string_copy(const char* text);
// New string holding the formatted text, any length.
char* SM_sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* SM_vsprintf(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Memory areas: many small strings freed at once.
typedef struct SM_area_s* SM_area_t;
SM_area_t SM_create_area(const char* name);
char* SM_sprintf_in_area(SM_area_t area, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SM_free_area(SM_area_t area);

// Asks the kernel to back the whole 2 MiB pages inside [block, block + size)
// with large pages where they are first touched: a fresh array of several
// megabytes that is about to be filled then costs a few page faults instead
// of one per 4 KiB. Only a hint; pages already touched stay as they are.
void SM_advise_large_pages(void* block, size_t size);
}

namespace Velk::Memory {

// Standard allocator over SM_alloc/SM_free.
template <class T>
struct SMAlloc {
    using value_type = T;
    SMAlloc() noexcept = default;
    template <class U>
    SMAlloc(const SMAlloc<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(SM_alloc(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { SM_free(p); }
    template <class U>
    bool operator==(const SMAlloc<U>&) const noexcept { return true; }
};

using SMString = std::basic_string<char, std::char_traits<char>, SMAlloc<char>>;
template <class T>
using SMVector = std::vector<T, SMAlloc<T>>;

// Deleter that returns a block to SM_free.
struct SMFree {
    void operator()(void* p) const noexcept { SM_free(p); }
};

// Shared ownership of a buffer with a matching free function as deleter.
template <class T>
using SharedPtr = std::shared_ptr<T>;

template <class T>
SharedPtr<T> MakeSharedSM(T* p) { return SharedPtr<T>(p, SMFree()); }

// Sole owner of an array from SM_alloc.
template <class T>
class ScopedSMArray {
public:
    ScopedSMArray() = default;
    explicit ScopedSMArray(T* p) : p_(p) {}
    explicit ScopedSMArray(std::size_t n) : p_(n ? static_cast<T*>(SM_alloc(n * sizeof(T))) : nullptr) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    }
    ~ScopedSMArray() { SM_free(p_); }
    ScopedSMArray(const ScopedSMArray&) = delete;
    ScopedSMArray& operator=(const ScopedSMArray&) = delete;
    ScopedSMArray(ScopedSMArray&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ScopedSMArray& operator=(ScopedSMArray&& o) noexcept {
        if (this != &o) { SM_free(p_); p_ = o.p_; o.p_ = nullptr; }
        return *this;
    }
    T* get() const { return p_; }
    T& operator[](std::size_t i) const { return p_[i]; }
    T* release() { T* p = p_; p_ = nullptr; return p; }
    void reset(T* p = nullptr) { if (p != p_) { SM_free(p_); p_ = p; } }
    explicit operator bool() const { return p_ != nullptr; }
private:
    T* p_ = nullptr;
};

}  // namespace Velk::Memory
