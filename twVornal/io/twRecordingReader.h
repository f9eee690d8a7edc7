#pragma once

// Reading an API recording back, and replaying it: the calls made at the top level are issued once
// more, in order, against another library object, and each result (or exception) is compared with
// the recorded one byte for byte, shared objects by identity included.
//
// What a replay cannot reproduce: calls the event handler made while a time change ran (they are
// read, not re-issued), fields the application wrote into the library's objects directly, and the
// timing of progress events. A time change the handler stopped is stopped again at the first event
// of the same kind at or after the recorded time.

#include "twVornal/io/twRecordingVornal.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vornal::io {

struct twRecordedEvent {
    vnSimulationEvent event;
    bool answer = true;
    bool threw = false;
    std::uint64_t offset = 0;
};

struct twRecordedCall {
    twRecordedCall() = default;
    twRecordedCall(twRecordedCall&&) noexcept = default;
    twRecordedCall& operator=(twRecordedCall&&) noexcept = default;
    twRecordedCall(const twRecordedCall&) = delete;
    twRecordedCall& operator=(const twRecordedCall&) = delete;
    // Takes the nested calls apart level by level: a recording may nest calls deeper than the
    // stack could follow.
    ~twRecordedCall();

    std::uint16_t operation = 0;
    std::uint64_t offset = 0; // of the call record
    // Where the arguments and the outcome (with the results) lie in the recording's bytes.
    std::size_t argumentsBegin = 0;
    std::size_t argumentsEnd = 0;
    bool finished = false; // false when the recording ended before the call returned
    std::size_t outcomeBegin = 0;
    std::size_t outcomeEnd = 0;
    std::vector<twRecordedEvent> events;
    std::vector<twRecordedCall> nested;
};

class twRecording {
public:
    // Throws misc::twException naming the file and the byte offset of the first damage.
    static twRecording Read(const misc::twstring& path);
    static twRecording Parse(std::vector<std::uint8_t> bytes, const misc::twstring& name);

    std::uint64_t GetStartTime() const { return startTime_; }
    const std::vector<twRecordedCall>& GetCalls() const { return calls_; }
    const std::vector<std::uint8_t>& GetBytes() const { return bytes_; }
    const misc::twstring& GetName() const { return name_; }

private:
    std::vector<std::uint8_t> bytes_;
    misc::twstring name_;
    std::uint64_t startTime_ = 0;
    std::vector<twRecordedCall> calls_;
};

struct twReplayMismatch {
    std::size_t call = 0; // its position among the top-level calls
    std::string operation;
    std::uint64_t offset = 0; // of the recorded call
    std::string detail;
};

struct twReplayReport {
    std::size_t replayed = 0;
    std::vector<twReplayMismatch> mismatches;
};

// Issues the recording's top-level calls against the library and compares. A recording whose
// arguments cannot be read is refused with misc::twException naming the file and offset.
twReplayReport Replay(const twRecording& recording, twVornalInterface& library);

} // namespace Vornal::io
