/*
 * Turns a recording's bytes into a tree of calls, then replays its top level against another
 * library object. Parse checks the header and walks the length-prefixed records with a stack of
 * open calls, so each call, return and event attaches to the innermost call still open. The calls
 * keep only offsets into the byte buffer the recording owns. Replay decodes and issues each
 * top-level call through kReplayTable, which writes the outcome in the recorder's layout, and
 * compares that outcome byte for byte with the recorded one. One object table lasts across all
 * replayed calls, so shared objects keep their identities from one call to the next.
 */
#include "twVornal/io/twRecordingReader.h"

#include "misc/twIoFiles.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace Vornal::io {

namespace {

// Recordings grow with every call; a whole day of work stays well below this.
constexpr std::uint64_t kMaximumRecordingSize = std::uint64_t(4) << 30;

// The header as the recorder writes it: magic, format version (u32), interface version (u32),
// start time (u64) and operation count (u32), so 8 + 4 + 4 + 8 + 4 = 28 bytes.
constexpr std::size_t kHeaderSize = sizeof kRecordingMagic + 4 + 4 + 8 + 4;

// Every format error ends here, so the message always names the file and the absolute byte offset
// the reader reported.
[[noreturn]] void Refuse(const misc::twstring& name, const twFormatException& damage) {
    throw misc::twException(0, L"Cannot read the recording '" + name + L"': at byte " +
                                   misc::ToString(damage.GetOffset()) + L": " + damage.GetReason() + L".");
}

} // namespace

// Each popped call has its children moved onto the stack before it is destroyed, so the vectors it
// frees hold only emptied calls and destruction recurses at most one level, however deep the
// nesting.
twRecordedCall::~twRecordedCall() {
    std::vector<twRecordedCall> pending = std::move(nested);
    while (!pending.empty()) {
        twRecordedCall last = std::move(pending.back());
        pending.pop_back();
        for (twRecordedCall& child : last.nested)
            pending.push_back(std::move(child));
    }
}

// A file larger than 4 << 30 bytes is refused by the read before any parsing.
twRecording twRecording::Read(const misc::twstring& path) {
    return Parse(misc::io::ReadWholeFile(path, L"read the recording", kMaximumRecordingSize), path);
}

// The recording keeps the bytes because every call refers to its arguments and outcome by offsets
// into them; the name only labels errors.
twRecording twRecording::Parse(std::vector<std::uint8_t> bytes, const misc::twstring& name) {
    twRecording recording;
    recording.bytes_ = std::move(bytes);
    recording.name_ = name;
    // Reads the stored buffer, not the moved-from parameter, so the offsets it reports index
    // bytes_.
    twByteReader r(recording.bytes_);
    try {
        // The length is checked first, so a file shorter than the header is refused without
        // std::equal reading past its end.
        if (recording.bytes_.size() < kHeaderSize ||
            !std::equal(std::begin(kRecordingMagic), std::end(kRecordingMagic), recording.bytes_.begin(),
                        [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            r.Fail(L"the file is not an API recording");
        r.Bytes(sizeof kRecordingMagic);
        const std::uint64_t versionAt = r.Offset();
        const std::uint32_t format = r.U32();
        // Only formats 1 through kRecordingFormatVersion are read: with that constant at 1, format
        // 2 is refused as newer and 0 as nonexistent.
        if (format > kRecordingFormatVersion)
            r.FailAt(versionAt, L"it was written in format " + misc::ToString(format) +
                                    L" by a newer version; this library reads format " +
                                    misc::ToString(kRecordingFormatVersion) + L" and older");
        if (format == 0)
            r.FailAt(versionAt, L"format 0 does not exist");
        const std::uint64_t interfaceAt = r.Offset();
        if (r.U32() != kVornalVersion)
            r.FailAt(interfaceAt, L"it was recorded against another revision of the interface");
        recording.startTime_ = r.U64();
        const std::uint64_t countAt = r.Offset();
        // The operation count must equal this build's, so recorded operation numbers index the
        // same replay table and names.
        if (r.U32() != twInterfaceOperations::kCount)
            r.FailAt(countAt, L"it numbers the operations of another interface");

        // The open calls, outermost first. Only the innermost one's list of nested calls grows, so
        // the addresses of the others stay put.
        std::vector<twRecordedCall*> open;
        // Events are decoded against a throwaway table; Replay numbers objects afresh.
        twObjectTable scratch;
        while (!r.AtEnd()) {
            const std::uint64_t recordAt = r.Offset();
            const std::uint32_t length = r.U32();
            // Checked before Bytes, so a truncated record is refused with both numbers: a length
            // of 100 with 40 bytes left is reported at the record's offset.
            if (length > r.Remaining())
                r.FailAt(recordAt, L"a record's length reads " + misc::ToString(length) +
                                       L" bytes, more than the " + misc::ToString(r.Remaining()) +
                                       L" left in the file");
            // The body reader is given the body's file offset, so every Offset it reports, and
            // every error, is a position in the whole file.
            const std::size_t begin = static_cast<std::size_t>(r.Offset());
            twValueReader body(r.Bytes(length), begin, scratch);
            const auto kind = static_cast<twRecordKind>(body.U8());
            switch (kind) {
            case twRecordKind::Call: {
                twRecordedCall call;
                call.offset = recordAt;
                const std::uint64_t operationAt = body.Offset();
                call.operation = body.U16();
                // Bounds the operation so kReplayTable and kOperationNames can later be indexed
                // with it unchecked.
                if (call.operation >= twInterfaceOperations::kCount)
                    body.FailAt(operationAt, L"a call names operation " + misc::ToString(call.operation) +
                                                 L", which the interface does not have");
                const std::uint64_t depthAt = body.Offset();
                // The recorded depth must equal the number of open calls: 0 for a top-level call,
                // 1 for one the handler made inside it.
                if (body.U32() != open.size())
                    body.FailAt(depthAt, L"a call is nested " +
                                             misc::ToString(static_cast<std::uint64_t>(open.size())) +
                                             L" deep but says otherwise");
                // Arguments stay undecoded, from after the depth to the body's end.
                call.argumentsBegin = static_cast<std::size_t>(body.Offset());
                call.argumentsEnd = begin + length;
                auto& level = open.empty() ? recording.calls_ : open.back()->nested;
                level.push_back(std::move(call));
                // The new call becomes the innermost open one.
                open.push_back(&level.back());
                break;
            }
            case twRecordKind::Return: {
                const std::uint64_t operationAt = body.Offset();
                const std::uint16_t operation = body.U16();
                twRecordedCall* call = open.empty() ? nullptr : open.back();
                // A return must close the innermost open call with the same operation; a return
                // with nothing open fails the same way.
                if (call == nullptr || call->operation != operation)
                    body.FailAt(operationAt, L"a return does not match the call that is open");
                const std::uint64_t outcomeAt = body.Offset();
                if (body.U8() > static_cast<std::uint8_t>(twCallOutcome::OtherException))
                    body.FailAt(outcomeAt, L"a return has an unknown outcome");
                call->finished = true;
                // The span runs from the outcome byte to the record's end, so it holds the result
                // and outputs in exactly the bytes ReplayOne writes.
                call->outcomeBegin = static_cast<std::size_t>(outcomeAt);
                call->outcomeEnd = begin + length;
                open.pop_back();
                break;
            }
            case twRecordKind::Event: {
                const std::uint64_t depthAt = body.Offset();
                if (body.U32() != open.size())
                    body.FailAt(depthAt, L"an event is not nested where a call is open");
                twRecordedEvent event;
                event.offset = recordAt;
                Get(body, event.event);
                event.answer = body.Bool();
                event.threw = body.Bool();
                // Trailing bytes after the event count as damage rather than being ignored.
                body.ExpectEnd("event");
                // Events outside any recorded call (the recording began inside a time change) have
                // no call to replay them with.
                if (!open.empty())
                    open.back()->events.push_back(std::move(event));
                break;
            }
            default:
                body.FailAt(begin, L"a record of an unknown kind");
            }
        }
    } catch (const twFormatException& damage) {
        Refuse(name, damage);
    }
    // Calls still open when the bytes end stay unfinished: Replay issues them but has nothing to
    // compare.
    return recording;
}

namespace {

// Answers every event with true, except that a run the application stopped stops again at the
// first event of the same kind at or after the time it stopped at.
class ReplayHandler final : public twVNEventHandler, public twVNSimulationCallbackAdapter {
public:
    // Only the first event answered false or thrown on is kept; a throw is reproduced as a false
    // answer, and later refusals in the call are not reproduced.
    void Prepare(const twRecordedCall& call) {
        stop_.reset();
        for (const auto& recorded : call.events)
            if (!recorded.answer || recorded.threw) {
                stop_ = recorded.event;
                break;
            }
    }
    // Example: a run stopped at time 12 is answered true for that kind at time 11, false once at
    // 12 or later, then true again because the stop is cleared.
    bool OnEvent(vnSimulationEvent event) override {
        if (stop_ && event.kind == stop_->kind && event.time >= stop_->time) {
            stop_.reset();
            return false;
        }
        return true;
    }

private:
    std::optional<vnSimulationEvent> stop_;
};

// Writes the outputs after the result in parameter order, as the recorder does, so equal behaviour
// gives equal bytes.
template <class Parameters, class... Values, std::size_t... I>
void PutReplayOutputs(twValueWriter& w, std::tuple<Values...>& values, std::index_sequence<I...>) {
    (
        [&] {
            if constexpr (kIsOutput<std::tuple_element_t<I, Parameters>>)
                Put(w, std::get<I>(values));
        }(),
        ...);
}

// The pointer only carries the parameter types; each decayed value is default-constructed and then
// read in parameter order, so reference parameters get values the tuple owns.
template <class... P>
std::tuple<std::decay_t<P>...> ReadArguments(twValueReader& r, std::tuple<P...>*) {
    std::tuple<std::decay_t<P>...> values;
    std::apply([&](auto&... value) { (Get(r, value), ...); }, values);
    return values;
}

using ReplayFunction = void (*)(twVornalInterface&, twValueReader&, twValueWriter&);

template <auto Member>
void ReplayOne(twVornalInterface& library, twValueReader& arguments, twValueWriter& results) {
    using Traits = twMemberTraits<decltype(Member)>;
    using Parameters = typename Traits::Parameters;
    // Decoding sits outside the try, so damaged arguments leave as twFormatException for Replay to
    // refuse the file rather than becoming an outcome.
    auto values = ReadArguments(arguments, static_cast<Parameters*>(nullptr));
    arguments.ExpectEnd("arguments of the call");
    constexpr auto indices = std::make_index_sequence<std::tuple_size_v<Parameters>>();
    try {
        if constexpr (std::is_void_v<typename Traits::Result>) {
            std::apply([&](auto&... value) { (library.*Member)(value...); }, values);
            results.U8(static_cast<std::uint8_t>(twCallOutcome::Returned));
            PutReplayOutputs<Parameters>(results, values, indices);
        } else {
            decltype(auto) result = std::apply(
                [&](auto&... value) -> decltype(auto) { return (library.*Member)(value...); }, values);
            results.U8(static_cast<std::uint8_t>(twCallOutcome::Returned));
            Put(results, result);
            PutReplayOutputs<Parameters>(results, values, indices);
        }
    } catch (const misc::twException& error) {
        // Same layout as the recorder's EndCallThrew: outcome, code (i32), message.
        results.U8(static_cast<std::uint8_t>(twCallOutcome::LibraryException));
        results.I32(error.GetErrorCode());
        results.String(error.GetErrorMessage());
    } catch (...) {
        results.U8(static_cast<std::uint8_t>(twCallOutcome::OtherException));
    }
}

// One ReplayOne per listed member in list order, so an operation's position in
// twInterfaceOperations is its index here.
template <auto... Members>
constexpr std::array<ReplayFunction, sizeof...(Members)> MakeReplayTable(twOperationList<Members...>) {
    return {&ReplayOne<Members>...};
}

constexpr auto kReplayTable = MakeReplayTable(twInterfaceOperations{});

// A readable account of an outcome for a mismatch report.
std::string DescribeOutcome(std::span<const std::uint8_t> outcome) {
    twObjectTable scratch;
    twValueReader r(outcome, 0, scratch);
    try {
        switch (static_cast<twCallOutcome>(r.U8())) {
        case twCallOutcome::Returned:
            // The size less the outcome byte: a 13-byte outcome reads "returned 12 bytes of
            // results".
            return "returned " + std::to_string(outcome.size() - 1) + " bytes of results";
        case twCallOutcome::LibraryException: {
            const int code = r.I32();
            return "threw " + std::to_string(code) + " \"" + misc::ToUtf8(r.String(kMaximumMessageLength)) +
                   "\"";
        }
        default:
            return "threw an exception of another kind";
        }
    } catch (const twFormatException&) {
        return "an unreadable outcome";
    }
}

} // namespace

twReplayReport Replay(const twRecording& recording, twVornalInterface& library) {
    twReplayReport report;
    // One table for all top-level calls, so an object returned by one call and passed to a later
    // one is recognised as the same.
    twObjectTable objects;
    auto handler = misc::twAutoPointer<ReplayHandler>(new ReplayHandler);
    // The application hands its handler over at start-up, before any recording can begin.
    library.SetEventHandler(misc::twAutoPointer<twVNEventHandler>(handler));
    const auto& bytes = recording.GetBytes();
    for (std::size_t k = 0; k < recording.GetCalls().size(); ++k) {
        const twRecordedCall& call = recording.GetCalls()[k];
        handler->Prepare(call);
        const std::span<const std::uint8_t> arguments(bytes.data() + call.argumentsBegin,
                                                      call.argumentsEnd - call.argumentsBegin);
        twValueReader reader(arguments, call.argumentsBegin, objects);
        // A handler among the arguments is read as this replay handler.
        reader.SupplyHandler(misc::twAutoPointer<twVNEventHandler>(handler));
        twValueWriter results(objects, false);
        try {
            kReplayTable[call.operation](library, reader, results);
        } catch (const twFormatException& damage) {
            // One damaged call refuses the whole replay; no report is returned.
            Refuse(recording.GetName(), damage);
        }
        ++report.replayed;
        if (!call.finished)
            continue;
        const std::span<const std::uint8_t> recorded(bytes.data() + call.outcomeBegin,
                                                     call.outcomeEnd - call.outcomeBegin);
        const auto& replayed = results.Data();
        // Lengths are compared too, so more or fewer bytes count as a mismatch.
        if (std::equal(recorded.begin(), recorded.end(), replayed.begin(), replayed.end()))
            continue;
        // If one outcome is a prefix of the other, differs is the recorded end: recorded 5 bytes
        // and replayed 7 with the same first 5 reports byte 5.
        const auto [differs, ignored] =
            std::mismatch(recorded.begin(), recorded.end(), replayed.begin(), replayed.end());
        twReplayMismatch mismatch;
        mismatch.call = k;
        mismatch.operation = kOperationNames[call.operation];
        mismatch.offset = call.offset;
        mismatch.detail = "recorded: " + DescribeOutcome(recorded) +
                          "; replayed: " + DescribeOutcome(replayed) + "; first difference at byte " +
                          std::to_string(differs - recorded.begin()) + " of the outcome";
        report.mismatches.push_back(std::move(mismatch));
    }
    return report;
}

} // namespace Vornal::io
