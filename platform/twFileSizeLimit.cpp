#include "platform/twFileSizeLimit.h"

#include <csignal>

namespace platform {

void ReportWritesPastTheFileSizeLimit() {
    // Ignored, the signal is not even made: the write just fails. Programs this one starts inherit
    // the setting, and so fail their writes the same way.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace platform
