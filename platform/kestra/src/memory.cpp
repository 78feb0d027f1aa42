#include "kestra/memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestra/testing.h"

namespace {
// The requests that fail: from the first size (0: none) to below the second
// (0: no end); see kestra::testing.
std::atomic<std::size_t> fail_from{0}, fail_below{0};

bool fails(std::size_t size) {
    const std::size_t from = fail_from.load(std::memory_order_relaxed);
    const std::size_t below = fail_below.load(std::memory_order_relaxed);
    return from != 0 && size >= from && (below == 0 || size < below);
}
}  // namespace

namespace kestra::testing {
void FailAllocationsFrom(std::size_t bytes, std::size_t below) {
    fail_below.store(below, std::memory_order_relaxed);
    fail_from.store(bytes, std::memory_order_relaxed);
}
}  // namespace kestra::testing

extern "C" {

void* SM_alloc(size_t size) {
    if (fails(size)) throw std::bad_alloc();
    void* p = std::calloc(size ? size : 1, 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void* SM_alloc_persistent(size_t size) { return SM_alloc(size); }

void* SM_realloc(void* block, size_t size) {
    if (fails(size)) throw std::bad_alloc();
    void* p = std::realloc(block, size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void SM_free(void* block) { std::free(block); }

void SM_advise_large_pages(void* block, size_t size) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    if (!block || size < kLarge || begin + size < begin) return;
    const std::uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1), last = (begin + size) & ~(kLarge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)size;
#endif
}

char* SM_string_copy(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    char* p = static_cast<char*>(SM_alloc(n + 1));
    std::memcpy(p, text, n + 1);
    return p;
}

char* SM_vsprintf(const char* format, va_list args) {
    if (!format) return nullptr;
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return SM_string_copy("");
    char* p = static_cast<char*>(SM_alloc(static_cast<size_t>(n) + 1));
    std::vsnprintf(p, static_cast<size_t>(n) + 1, format, args);
    return p;
}

char* SM_sprintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* p = SM_vsprintf(format, args);
    va_end(args);
    return p;
}

struct SM_area_s {
    std::vector<char*> blocks;
};

SM_area_t SM_create_area(const char*) { return new SM_area_s; }

char* SM_sprintf_in_area(SM_area_t area, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* p = SM_vsprintf(format, args);
    va_end(args);
    if (area && p) area->blocks.push_back(p);
    return p;
}

void SM_free_area(SM_area_t area) {
    if (!area) return;
    for (char* p : area->blocks) SM_free(p);
    delete area;
}

}  // extern "C"
