/*
 * Backs the core's containers with malloc and free, turning failure into std::bad_alloc.
 */
#include "base/vec.hpp"

#include <cstdlib>

namespace base {

void* allocate(size_t bytes) {
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void deallocate(void* p) noexcept { std::free(p); }

}  // namespace base
