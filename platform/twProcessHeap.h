#pragma once

namespace platform {

// Keeps freed memory in the process for the next allocation instead of handing it back to the
// kernel at once. The software renderer allocates and frees megabytes of upload buffers every
// frame; with the allocator's default, sliding thresholds each of them is mapped afresh and every
// page faulted in again, which on virtual machines costs more than drawing the frame. Large blocks
// (above 32 MiB) are still mapped apart, and a heap whose free top exceeds 256 MiB is still trimmed.
// Call once, at the start of the program, before threads start.
void KeepFreedMemoryForReuse();

} // namespace platform
