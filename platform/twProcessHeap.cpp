#include "platform/twProcessHeap.h"

#include <malloc.h>

namespace platform {

void KeepFreedMemoryForReuse() {
    // Setting either threshold also stops glibc from raising them on its own.
    constexpr int kMapApartFrom = 32 << 20;
    constexpr int kTrimFrom = 256 << 20;
    ::mallopt(M_MMAP_THRESHOLD, kMapApartFrom);
    ::mallopt(M_TRIM_THRESHOLD, kTrimFrom);
}

} // namespace platform
