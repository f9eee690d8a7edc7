/*
 * Wraps the library's interface so that, while a log is open, each call, its return and each event
 * reach a binary file. A call goes through BeginCall before it is passed on, is counted in depth_
 * by twCallDepth while it runs, and ends with EndCall or EndCallThrew. Events arrive at
 * RecordEvent through the Handler relay. The Log owns the file and the two object tables, picked
 * by depth relative to startDepth_. A failure to write lands in Abandon, which drops the log and
 * bumps generation_, so tokens from earlier calls no longer write into a later log.
 */
#include "twVornal/io/twRecordingVornal.h"

#include "misc/twException.h"
#include "misc/twIoFiles.h"

#include <cerrno>
#include <chrono>
#include <tuple>
#include <unistd.h>

namespace Vornal::io {

// The open log: its file and the two numberings of shared objects. Records are written whole,
// each with one write: what was recorded survives a crash of the program, and a record that did
// not fit is cut off again, so the log stays readable up to its last complete record.
class twRecordingVornal::Log {
public:
    // The header is written beside the target and renamed over it, so an old recording is replaced
    // only by one that has begun; the records then go straight to the file.
    explicit Log(const misc::twstring& path) : path_(path), file_(path, L"record the API calls to") {
        // Built in memory, written once and committed; committed_ starts at the header's 28 bytes,
        // the point a failed record is cut back to.
        twByteWriter header;
        for (char c : kRecordingMagic)
            header.U8(static_cast<std::uint8_t>(c));
        header.U32(kRecordingFormatVersion);
        header.U32(kVornalVersion);
        header.U64(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count()));
        header.U32(static_cast<std::uint32_t>(twInterfaceOperations::kCount));
        file_.Write(header.Data());
        file_.Commit();
        committed_ = header.Size();
    }
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // The length prefix and the body go out in one Append, so a record is never split across
    // writes.
    void Write(const twByteWriter& body) {
        twByteWriter record;
        record.Count(body.Size());
        record.Bytes(body.Data());
        Append(record);
    }

    // Depth 0 is the recording's top level; every other depth shares one nested table.
    twObjectTable& Objects(int depth) { return depth == 0 ? topLevel_ : nested_; }
    const misc::twstring& Path() const { return path_; }

private:
    void Append(const twByteWriter& bytes) {
        const int fd = file_.Descriptor();
        if (!misc::io::WriteAll(fd, bytes.Data())) {
            // errno is saved first because ftruncate and lseek may change it; the file is then cut
            // back to the last complete record and the offset moved there.
            const int error = errno;
            if (::ftruncate(fd, static_cast<off_t>(committed_)) == 0)
                ::lseek(fd, static_cast<off_t>(committed_), SEEK_SET);
            throw misc::twException(0, misc::io::SystemError(error));
        }
        committed_ += bytes.Size();
    }

    misc::twstring path_;
    misc::io::twAtomicFile file_;
    std::uint64_t committed_ = 0;
    twObjectTable topLevel_;
    twObjectTable nested_;
};

// Stands between the library and the application's handler, so that every event and its answer
// reach the log. The application's handler also carries the question flags; they are passed
// through, so the library reads the same flags through either.
class twRecordingVornal::Handler final : public twVNEventHandler, public twVNSimulationCallbackAdapter {
public:
    Handler(const twRecordingVornal& owner, misc::twAutoPointer<twVNEventHandler> target)
        : owner_(owner), target_(std::move(target)) {}

    // The answer is logged after the application's handler returns; if it throws, the event is
    // logged as thrown with a false answer and the exception reaches the library unchanged.
    bool OnEvent(vnSimulationEvent event) override {
        bool answer = false;
        try {
            answer = target_->OnEvent(event);
        } catch (...) {
            owner_.RecordEvent(event, false, true);
            throw;
        }
        owner_.RecordEvent(event, answer, false);
        return answer;
    }

    void SetFlag0(bool flag) override { Flags().twVNSimulationCallbackAdapter::SetFlag0(flag); }
    bool GetFlag0() const override { return Flags().GetFlag0(); }
    void SetFlag1(bool flag) override { Flags().SetFlag1(flag); }
    bool GetFlag1() const override { return Flags().GetFlag1(); }
    void SetFlag2(bool flag) override { Flags().SetFlag2(flag); }
    bool GetFlag2() const override { return Flags().GetFlag2(); }
    void SetFlag3(bool flag) override { Flags().SetFlag3(flag); }
    bool GetFlag3() const override { return Flags().GetFlag3(); }
    void SetFlag4(bool flag) override { Flags().SetFlag4(flag); }
    bool GetFlag4() const override { return Flags().GetFlag4(); }
    void SetFlag5(bool flag) override { Flags().SetFlag5(flag); }
    bool GetFlag5() const override { return Flags().GetFlag5(); }
    void SetFlag6(bool flag) override { Flags().SetFlag6(flag); }
    bool GetFlag6() const override { return Flags().GetFlag6(); }

private:
    // The application's adapter, or this object's own flags for a handler without one.
    twVNSimulationCallbackAdapter& Flags() const {
        // Falls back to own_ when the application's handler is no callback adapter; own_ is
        // mutable, so this const accessor can return a writable reference.
        if (auto* adapter = dynamic_cast<twVNSimulationCallbackAdapter*>(target_.Get()))
            return *adapter;
        return own_;
    }

    const twRecordingVornal& owner_;
    misc::twAutoPointer<twVNEventHandler> target_;
    mutable struct Own : twVNSimulationCallbackAdapter { } own_; };

twRecordingVornal::twRecordingVornal(twVornalInterface* inner, FreeFunction freeInner)
    : inner_(inner), freeInner_(freeInner) {
    if (inner_ == nullptr)
        throw misc::twException(0, L"The recording decorator needs a library object to pass the calls to.");
}

twRecordingVornal::~twRecordingVornal() {
    log_.reset();
    freeInner_(inner_);
}

twRecordingVornal::CallToken
twRecordingVornal::BeginCall(std::uint16_t operation,
                             const std::function<void(twValueWriter&)>& arguments) const {
    // Without a log the token stays unwritten, so the matching EndCall writes nothing.
    if (!log_)
        return {};
    try {
        // Counted from where recording began: started with depth_ at 1, a call at depth_ 1 is
        // written at depth 0, the top level.
        const int depth = depth_ - startDepth_;
        twValueWriter w(log_->Objects(depth), false);
        w.U8(static_cast<std::uint8_t>(twRecordKind::Call));
        w.U16(operation);
        w.U32(static_cast<std::uint32_t>(depth));
        arguments(w);
        log_->Write(w);
        // The generation in the token keeps a return that comes after StopRecording, a new
        // StartRecording or an Abandon out of another log.
        return {generation_, true, depth};
    } catch (const misc::twException& error) {
        // A record that cannot be written stops the recording but not the call, which goes on with
        // an unwritten token.
        Abandon(error.GetErrorMessage());
    } catch (const std::exception& error) {
        Abandon(misc::FromUtf8(error.what()));
    }
    return {};
}

void twRecordingVornal::EndCall(const CallToken& token, std::uint16_t operation, twCallOutcome outcome,
                                const std::function<void(twValueWriter&)>& results) const {
    if (!log_ || !token.written || token.generation != generation_)
        return;
    try {
        twValueWriter w(log_->Objects(token.depth), false);
        w.U8(static_cast<std::uint8_t>(twRecordKind::Return));
        w.U16(operation);
        w.U8(static_cast<std::uint8_t>(outcome));
        results(w);
        log_->Write(w);
    } catch (const misc::twException& error) {
        Abandon(error.GetErrorMessage());
    } catch (const std::exception& error) {
        Abandon(misc::FromUtf8(error.what()));
    }
}

void twRecordingVornal::EndCallThrew(const CallToken& token, std::uint16_t operation,
                                     const misc::twException* error) const {
    // A twException keeps its code and message; any other exception is written as outcome 2 with
    // nothing after it.
    EndCall(token, operation, error ? twCallOutcome::LibraryException : twCallOutcome::OtherException,
            [&](twValueWriter& w) {
                if (error != nullptr) {
                    w.I32(error->GetErrorCode());
                    w.String(error->GetErrorMessage());
                }
            });
}

void twRecordingVornal::RecordEvent(const vnSimulationEvent& event, bool answer, bool threw) const {
    if (!log_)
        return;
    try {
        const int depth = depth_ - startDepth_;
        twValueWriter w(log_->Objects(depth), false);
        w.U8(static_cast<std::uint8_t>(twRecordKind::Event));
        // A depth below zero, reached before startDepth_ is lowered again, is written as 0.
        w.U32(static_cast<std::uint32_t>(depth < 0 ? 0 : depth));
        Put(w, event);
        w.Bool(answer);
        w.Bool(threw);
        log_->Write(w);
    } catch (const misc::twException& error) {
        Abandon(error.GetErrorMessage());
    } catch (const std::exception& error) {
        Abandon(misc::FromUtf8(error.what()));
    }
}

void twRecordingVornal::Abandon(const misc::twstring& reason) const {
    const misc::twstring path = log_ ? log_->Path() : misc::twstring();
    log_.reset();
    ++generation_;
    if (handler_.IsNull())
        return;
    // The warning goes to the application's handler directly, not through the relay, and carries
    // the inner library's current simulation time.
    vnSimulationEvent warning;
    warning.kind = vnSimulationEvent::Warning;
    warning.time = inner_->GetSimulationTime();
    warning.message = L"The recording of the API calls to '" + path + L"' has stopped: " + reason;
    try {
        handler_->OnEvent(warning);
    } catch (...) {
        // The call being recorded goes on whatever the handler does with the warning.
    }
}

bool twRecordingVornal::IsRecording() const {
    return log_ != nullptr;
}

void twRecordingVornal::StartRecording(const misc::twstring& path) {
    // The old log is closed and the generation bumped before the new one opens; if the new Log
    // throws, no recording remains and the exception reaches the caller.
    log_.reset();
    ++generation_;
    log_ = std::make_unique<Log>(path);
    // Calls at the current depth become top-level: starting from inside the handler while a time
    // change runs makes the handler's calls the recording's top level.
    startDepth_ = depth_;
}

void twRecordingVornal::StopRecording() {
    log_.reset();
    // The bump keeps calls still open from writing their returns after the stop.
    ++generation_;
}

void twRecordingVornal::SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& handler) {
    // Kept for Abandon's warning; the library gets the relay instead, so its events are logged,
    // and a null handler is passed on as null.
    handler_ = handler;
    misc::twAutoPointer<twVNEventHandler> relay;
    if (!handler.IsNull())
        relay = misc::twAutoPointer<twVNEventHandler>(new Handler(*this, handler));
    constexpr std::uint16_t operation = kOperationNumber<&twVornalInterface::SetEventHandler>;
    // Once calls return below the depth recording began at, that lower level becomes the top
    // level.
    if (depth_ < startDepth_)
        startDepth_ = depth_;
    const CallToken token = BeginCall(operation, [&](twValueWriter& w) { Put(w, handler); });
    try {
        twCallDepth nested(depth_);
        inner_->SetEventHandler(relay);
    } catch (const misc::twException& error) {
        EndCallThrew(token, operation, &error);
        throw;
    } catch (...) {
        EndCallThrew(token, operation, nullptr);
        throw;
    }
    EndCall(token, operation, twCallOutcome::Returned, [](twValueWriter&) {});
}

} // namespace Vornal::io
