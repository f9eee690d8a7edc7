#pragma once

#include "misc/twString.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace misc {

// The debugger output: one line per event, "<prefix><file> (<line>):\t <message>\n", UTF-8.
// By default written to standard error when VORNAL_TRACE is set and dropped otherwise.
using TraceSink = std::function<void(const std::string& line)>;

std::string FormatTraceLine(std::string_view prefix, std::string_view sourceFile, int line,
                            std::wstring_view message);
void Trace(std::string_view prefix, std::string_view sourceFile, int line, std::wstring_view message);

// Where a trace line comes from, taken at the caller as a default argument. The compiler built-ins
// serve every compiler we build with (the fuzz build's clang has no std::source_location yet).
struct twSourcePlace {
    const char* file = "";
    int line = 0;

    static constexpr twSourcePlace Here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
        return {file, line};
    }
};

// Replaces the sink (an empty function restores the default) and returns the previous one.
TraceSink SetTraceSink(TraceSink sink);

// Collects the trace lines written while it lives; the previous sink comes back afterwards.
class twTraceCapture {
public:
    twTraceCapture();
    ~twTraceCapture();
    twTraceCapture(const twTraceCapture&) = delete;
    twTraceCapture& operator=(const twTraceCapture&) = delete;

    std::vector<std::string> Lines() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    TraceSink previous_;
};

} // namespace misc
