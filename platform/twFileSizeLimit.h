#pragma once

namespace platform {

// A write that would take a file past the size limit of the process (ulimit -f) then fails with
// EFBIG, which each writer reports like a full disk, naming its file and removing what it began;
// by default the kernel ends the process with SIGXFSZ instead, in the middle of the save, with the
// temporary file left behind. How a process meets a signal is the program's choice, not a
// library's: each program calls this once at its start, before threads start. The simulation
// library leaves signals alone and reports EFBIG wherever it meets it.
void ReportWritesPastTheFileSizeLimit();

} // namespace platform
