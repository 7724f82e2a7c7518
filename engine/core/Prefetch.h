#pragma once

#include <cstddef>

/// Marks a function whose only effect is a prefetch, so that calls to it stay: GCC takes such a
/// function, even one defined out of line, as one without effect and drops its calls unless it
/// is kept out of interprocedural analysis, which clang has no attribute for (nor needs).
#if defined(__clang__)
#define ENGINE_PREFETCH_ONLY [[gnu::noinline]]
#else
#define ENGINE_PREFETCH_ONLY [[gnu::noipa]]
#endif

namespace engine {

/// Asks for the cache line holding `address`, without waiting for it. Loops over crowds of
/// objects scattered over the heap use this a few entries ahead, so that their memory reads
/// overlap instead of queueing one after the other.
inline void prefetch(const void* address) {
    __builtin_prefetch(address);
}

/// The same for every cache line of [begin, end).
inline void prefetchRange(const void* begin, const void* end) {
    constexpr std::ptrdiff_t kLine = 64;
    const auto* first = static_cast<const char*>(begin);
    const auto* last = static_cast<const char*>(end);
    for (const char* p = first; p < last; p += kLine) {
        __builtin_prefetch(p);
    }
    if (first < last) {
        __builtin_prefetch(last - 1);
    }
}

}  // namespace engine
