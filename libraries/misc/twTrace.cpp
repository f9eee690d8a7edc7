/*
 * Sends trace lines to a single sink for the whole process, guarded by one mutex. Trace builds a
 * line only when a sink is set or the environment variable turns on standard error. SetTraceSink
 * swaps the sink and returns the old one. twTraceCapture puts in a collecting sink when built and
 * puts the previous one back when destroyed, so captures nest when they end in reverse order.
 */
#include "misc/twTrace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace misc {

namespace {

// Function-local statics are built on first use, so a trace from another static initializer finds
// them ready.
std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

TraceSink& CurrentSink() {
    static TraceSink sink;
    return sink;
}

bool DefaultSinkWrites() {
    // The environment is read once; setting the variable later changes nothing.
    static const bool enabled = std::getenv("VORNAL_TRACE") != nullptr;
    return enabled;
}

} // namespace

std::string FormatTraceLine(std::string_view prefix, std::string_view sourceFile, int line,
                            std::wstring_view message) {
    // Both separators are cut, so "src\\a/b.cpp" gives "b.cpp".
    const auto cut = sourceFile.find_last_of("/\\");
    const std::string_view file = cut == std::string_view::npos ? sourceFile : sourceFile.substr(cut + 1);
    std::string text;
    text.reserve(prefix.size() + file.size() + message.size() + 16);
    text.append(prefix).append(file).append(" (").append(std::to_string(line)).append("):\t ");
    text.append(ToUtf8(message)).append("\n");
    return text;
}

void Trace(std::string_view prefix, std::string_view sourceFile, int line, std::wstring_view message) {
    // The lock is held while the sink runs, so a sink must not call Trace or SetTraceSink itself.
    std::lock_guard lock(SinkMutex());
    // A line nobody receives is not formatted: the event handler traces every event of a run.
    if (!CurrentSink() && !DefaultSinkWrites())
        return;
    const std::string text = FormatTraceLine(prefix, sourceFile, line, message);
    if (CurrentSink())
        CurrentSink()(text);
    else
        std::fwrite(text.data(), 1, text.size(), stderr);
}

TraceSink SetTraceSink(TraceSink sink) {
    std::lock_guard lock(SinkMutex());
    TraceSink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

struct twTraceCapture::State {
    std::mutex mutex;
    std::vector<std::string> lines;
};

twTraceCapture::twTraceCapture() : state_(std::make_shared<State>()) {
    // The lambda shares ownership of the state, so a copy of the sink that outlives the capture
    // still writes into live storage.
    previous_ = SetTraceSink([state = state_](const std::string& line) {
        std::lock_guard lock(state->mutex);
        state->lines.push_back(line);
    });
}

twTraceCapture::~twTraceCapture() {
    SetTraceSink(std::move(previous_));
}

std::vector<std::string> twTraceCapture::Lines() const {
    std::lock_guard lock(state_->mutex);
    // Returns a copy, taken under the capture's own mutex rather than the sink lock.
    return state_->lines;
}

} // namespace misc
