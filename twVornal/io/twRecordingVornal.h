#pragma once

// API recordings (.ipb): a decorator around the library's interface object that passes every call
// on and, between StartRecording and StopRecording, writes each call with its arguments, its result
// or exception, and the events raised meanwhile with the handler's answers, into a binary log.
//
// The log is a header followed by length-prefixed records:
//   header: "VNIPB" 0x0D 0x0A 0x1A, format version (u32), the interface's version word (u32), the
//           start time in milliseconds since 1970 (u64), the number of operations (u32)
//   record: body length (u32), then the body:
//     call   (kind 1): operation (u16), depth (u32), every argument as passed (outputs with the
//                      value they had before the call)
//     return (kind 2): operation (u16), outcome (u8: 0 returned, 1 misc::twException, 2 another
//                      exception); returned: the result, then every output argument; a
//                      misc::twException: its code (i32) and message
//     event  (kind 3): depth (u32), the event, the handler's answer (bool), whether the handler
//                      threw (bool)
// The depth counts the calls that are open around a record, so the calls the event handler makes
// while a time change runs sit inside it. Shared objects are numbered separately for the top-level
// calls and for the nested ones, so a replay that re-issues only the top-level calls reads their
// objects alike.
//
// Recording must never break the call it records: a log that cannot be written (disk full, a
// value that cannot be encoded) stops the recording, and one warning event tells the application.

#include "twVornal/io/twValueCodec.h"
#include "twVornalInterface/twVornalOperations.h"

#include "misc/twException.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Vornal::io {

inline constexpr char kRecordingMagic[8] = {'V', 'N', 'I', 'P', 'B', 0x0D, 0x0A, 0x1A};
inline constexpr std::uint32_t kRecordingFormatVersion = 1;

enum class twRecordKind : std::uint8_t { Call = 1, Return = 2, Event = 3 };
enum class twCallOutcome : std::uint8_t { Returned = 0, LibraryException = 1, OtherException = 2 };

class twRecordingVornal final : public twVornalRelay<twRecordingVornal> {
public:
    using FreeFunction = void (*)(twVornalInterface*);

    // Takes the inner object over; freeInner deletes it when the decorator goes.
    twRecordingVornal(twVornalInterface* inner, FreeFunction freeInner);
    ~twRecordingVornal() override;

    twVornalInterface& Inner() const { return *inner_; }

    // The recording's own operations; every other one is passed on through Relay.
    void SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& handler) override;
    bool IsRecording() const override;
    void StartRecording(const misc::twstring& path) override;
    void StopRecording() override;

private:
    class Log;
    class Handler;
    struct CallToken {
        std::uint64_t generation = 0;
        bool written = false;
        int depth = 0; // of the call record, so that its return uses the same numbering of objects
    };

    friend twVornalRelay<twRecordingVornal>;
    // Passes the call on, and writes it down while recording.
    template <auto Member, class... Args>
    decltype(auto) Relay(Args&... args) const;
    template <class Parameters, class... Args, std::size_t... I>
    static void PutOutputs(twValueWriter& w, std::index_sequence<I...>, Args&... args);

    CallToken BeginCall(std::uint16_t operation, const std::function<void(twValueWriter&)>& arguments) const;
    void EndCall(const CallToken& token, std::uint16_t operation, twCallOutcome outcome,
                 const std::function<void(twValueWriter&)>& results) const;
    void EndCallThrew(const CallToken& token, std::uint16_t operation, const misc::twException* error) const;
    void RecordEvent(const vnSimulationEvent& event, bool answer, bool threw) const;
    // Closes the log after a failure and tells the handler once.
    void Abandon(const misc::twstring& reason) const;

    twVornalInterface* inner_;
    FreeFunction freeInner_;
    misc::twAutoPointer<twVNEventHandler> handler_; // the application's
    mutable std::unique_ptr<Log> log_;
    mutable std::uint64_t generation_ = 0;
    mutable int depth_ = 0;
    mutable int startDepth_ = 0;
};

// Counts the calls open around a record.
class twCallDepth {
public:
    explicit twCallDepth(int& depth) : depth_(depth) { ++depth_; }
    ~twCallDepth() { --depth_; }
    twCallDepth(const twCallDepth&) = delete;
    twCallDepth& operator=(const twCallDepth&) = delete;

private:
    int& depth_;
};

template <class Parameters, class... Args, std::size_t... I>
void twRecordingVornal::PutOutputs(twValueWriter& w, std::index_sequence<I...>, Args&... args) {
    [[maybe_unused]] auto references = std::tie(args...);
    (
        [&] {
            if constexpr (kIsOutput<std::tuple_element_t<I, Parameters>>)
                Put(w, std::get<I>(references));
        }(),
        ...);
}

template <auto Member, class... Args>
decltype(auto) twRecordingVornal::Relay(Args&... args) const {
    using Traits = twMemberTraits<decltype(Member)>;
    using Parameters = typename Traits::Parameters;
    constexpr std::uint16_t operation = kOperationNumber<Member>;
    if (!log_)
        return (inner_->*Member)(args...);
    if (depth_ < startDepth_)
        startDepth_ = depth_;
    const CallToken token =
        BeginCall(operation, [&](twValueWriter& w) { (Put(w, std::as_const(args)), ...); });
    try {
        twCallDepth nested(depth_);
        if constexpr (std::is_void_v<typename Traits::Result>) {
            (inner_->*Member)(args...);
            EndCall(token, operation, twCallOutcome::Returned, [&](twValueWriter& w) {
                PutOutputs<Parameters>(w, std::make_index_sequence<sizeof...(Args)>(), args...);
            });
        } else {
            decltype(auto) result = (inner_->*Member)(args...);
            EndCall(token, operation, twCallOutcome::Returned, [&](twValueWriter& w) {
                Put(w, result);
                PutOutputs<Parameters>(w, std::make_index_sequence<sizeof...(Args)>(), args...);
            });
            return result;
        }
    } catch (const misc::twException& error) {
        EndCallThrew(token, operation, &error);
        throw;
    } catch (...) {
        EndCallThrew(token, operation, nullptr);
        throw;
    }
}

} // namespace Vornal::io
