/*
 * Records the size of the largest single allocation since the last reset, so that a test can tell
 * whether some code asked for too much memory at once. It replaces the program's global new and
 * delete, which all pass through malloc and free; under the address sanitizer a hook reports
 * direct malloc calls too. A test calls Reset, runs the code and then reads Largest.
 */
#include "allocation_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WATCH_MALLOC 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define WATCH_MALLOC 1
#endif
#if defined(WATCH_MALLOC)
// The sanitizer's own interface (its header does not come with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {
// Atomic because any thread may allocate, and set to 0 before start-up code runs, which may
// allocate as well.
std::atomic<std::size_t> largest{0};

// A failed exchange reloads seen, so the loop ends once this size is stored or a larger one is
// there: 200 gives way to a 300 stored meanwhile. It must not allocate, since it runs inside
// allocations.
void Note(std::size_t size) {
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

void* Allocate(std::size_t size) {
    Note(size);
    // malloc(0) may return null, which the callers would take for a failure.
    return std::malloc(size ? size : 1);
}

#if defined(WATCH_MALLOC)
// Under the address sanitizer the libraries' own malloc calls are seen too.
void MallocHook(const volatile void*, std::size_t size) {
    Note(size);
}
void FreeHook(const volatile void*) {}
// Initialising this constant installs the hooks at program start.
const bool hooked = __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook) != 0;
#endif
} // namespace

namespace allocation_watch {
void Reset() {
#if defined(WATCH_MALLOC)
    (void)hooked;
#endif
    largest.store(0);
}
std::size_t Largest() {
    return largest.load();
}
} // namespace allocation_watch

void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
