/*
 * Takes the place of the C library's allocation functions, forwards each call to glibc's own and
 * keeps two atomic totals: the bytes held now and their highest value. Taken adds a block and
 * raises the peak, Given subtracts one.
 */
#include "CountingAllocator.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <malloc.h>

// glibc's own allocator, under the names it exports for this purpose.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<int64_t> gHeld{0};
std::atomic<int64_t> gPeak{0};

void Taken(void* block) noexcept {
    if (block == nullptr) return;
    // Usable size is counted because free receives just a pointer. fetch_add returns the old
    // total, so the size is added again: 100 held plus a block of 24 gives 124.
    const int64_t held = gHeld.fetch_add(static_cast<int64_t>(malloc_usable_size(block))) +
                         static_cast<int64_t>(malloc_usable_size(block));
    int64_t peak = gPeak.load();
    // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
    // one.
    while (held > peak && !gPeak.compare_exchange_weak(peak, held)) {}
}

void Given(void* block) noexcept {
    if (block != nullptr) gHeld.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
}

} // namespace

extern "C" {

void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    Taken(block);
    return block;
}

void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    Taken(block);
    return block;
}

void* realloc(void* block, size_t size) {
    // Measured first, since the old block may be gone after the call.
    const int64_t before = block != nullptr ? static_cast<int64_t>(malloc_usable_size(block)) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved == nullptr && size != 0) return nullptr; // the old block stays
    gHeld.fetch_sub(before);
    Taken(moved);
    return moved;
}

void free(void* block) {
    // The size must be read while the block is still allocated.
    Given(block);
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    Taken(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, size_t alignment, size_t size) {
    void* block = memalign(alignment, size);
    if (block == nullptr) return ENOMEM;
    *result = block;
    return 0;
}

} // extern "C"

namespace Testing {

int64_t HeldBytes() noexcept { return gHeld.load(); }

void RestartPeak() noexcept { gPeak.store(gHeld.load()); }

int64_t PeakBytes() noexcept { return gPeak.load(); }

} // namespace Testing
