/*
 * Gives the large-page hint for blocks that the STL translator fills, on systems that define
 * MADV_HUGEPAGE; elsewhere it does nothing.
 */
#include "cadcam/twSTLTranslator.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cadcam {

void AdviseLargeBlock(void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    // Only whole large pages inside the block can be advised.
    constexpr std::uintptr_t page = std::uintptr_t{2} << 20;
    // Begin rounds up and end rounds down to 2 MiB; 3 MiB starting at 1 MiB advises 2 to 4 MiB.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (data != nullptr && end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace cadcam
