#include "twVornal/io/twRecordingVornal.h"

#include "twVornal/model/twIoFiles.h"

#include "misc/twException.h"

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

    void Write(const twByteWriter& body) {
        twByteWriter record;
        record.Count(body.Size());
        record.Bytes(body.Data());
        Append(record);
    }

    twObjectTable& Objects(int depth) { return depth == 0 ? topLevel_ : nested_; }
    const misc::twstring& Path() const { return path_; }

private:
    void Append(const twByteWriter& bytes) {
        const int fd = file_.Descriptor();
        if (!WriteAll(fd, bytes.Data())) {
            const int error = errno;
            if (::ftruncate(fd, static_cast<off_t>(committed_)) == 0)
                ::lseek(fd, static_cast<off_t>(committed_), SEEK_SET);
            throw misc::twException(0, SystemError(error));
        }
        committed_ += bytes.Size();
    }

    misc::twstring path_;
    twAtomicFile file_;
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
        if (auto* adapter = dynamic_cast<twVNSimulationCallbackAdapter*>(target_.Get()))
            return *adapter;
        return own_;
    }

    const twRecordingVornal& owner_;
    misc::twAutoPointer<twVNEventHandler> target_;
    mutable struct Own : twVNSimulationCallbackAdapter { } own_; };

namespace {

template <class Parameters, class... Args, std::size_t... I>
void PutOutputs(twValueWriter& w, std::index_sequence<I...>, Args&... args) {
    [[maybe_unused]] auto references = std::tie(args...);
    (
        [&] {
            if constexpr (kIsOutput<std::tuple_element_t<I, Parameters>>)
                Put(w, std::get<I>(references));
        }(),
        ...);
}

class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

} // namespace

twRecordingVornal::twRecordingVornal(twVornalInterface* inner, FreeFunction freeInner)
    : inner_(inner), freeInner_(freeInner) {
    if (inner_ == nullptr)
        throw misc::twException(0, L"The recording decorator needs a library object to pass the calls to.");
}

twRecordingVornal::~twRecordingVornal() {
    log_.reset();
    freeInner_(inner_);
}

template <auto Member, class... Args>
decltype(auto) twRecordingVornal::Forward(Args&... args) const {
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
        DepthGuard nested(depth_);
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

twRecordingVornal::CallToken
twRecordingVornal::BeginCall(std::uint16_t operation,
                             const std::function<void(twValueWriter&)>& arguments) const {
    if (!log_)
        return {};
    try {
        const int depth = depth_ - startDepth_;
        twValueWriter w(log_->Objects(depth), false);
        w.U8(static_cast<std::uint8_t>(twRecordKind::Call));
        w.U16(operation);
        w.U32(static_cast<std::uint32_t>(depth));
        arguments(w);
        log_->Write(w);
        return {generation_, true, depth};
    } catch (const misc::twException& error) {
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
    log_.reset();
    ++generation_;
    log_ = std::make_unique<Log>(path);
    startDepth_ = depth_;
}

void twRecordingVornal::StopRecording() {
    log_.reset();
    ++generation_;
}

void twRecordingVornal::SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& handler) {
    handler_ = handler;
    misc::twAutoPointer<twVNEventHandler> relay;
    if (!handler.IsNull())
        relay = misc::twAutoPointer<twVNEventHandler>(new Handler(*this, handler));
    constexpr std::uint16_t operation = kOperationNumber<&twVornalInterface::SetEventHandler>;
    if (depth_ < startDepth_)
        startDepth_ = depth_;
    const CallToken token = BeginCall(operation, [&](twValueWriter& w) { Put(w, handler); });
    try {
        DepthGuard nested(depth_);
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

vnProcessID twRecordingVornal::AddProcess() {
    return Forward<&twVornalInterface::AddProcess>();
}

void twRecordingVornal::SetProcessName(const vnProcessID& process, const misc::twstring& name) {
    Forward<&twVornalInterface::SetProcessName>(process, name);
}

misc::twstring twRecordingVornal::GetProcessName(const vnProcessID& process) const {
    return Forward<&twVornalInterface::GetProcessName>(process);
}

void twRecordingVornal::SetSourceFileName(const misc::twstring& path) {
    Forward<&twVornalInterface::SetSourceFileName>(path);
}

void twRecordingVornal::GetProcessIDs(std::vector<vnProcessID>& processes) const {
    Forward<&twVornalInterface::GetProcessIDs>(processes);
}

bool twRecordingVornal::ProcessExists(const vnProcessID& process) const {
    return Forward<&twVornalInterface::ProcessExists>(process);
}

void twRecordingVornal::RemoveProcess(const vnProcessID& process) {
    Forward<&twVornalInterface::RemoveProcess>(process);
}

vnChannelID twRecordingVornal::AddChannel() {
    return Forward<&twVornalInterface::AddChannel>();
}

void twRecordingVornal::SetChannelName(const vnChannelID& channel, const misc::twstring& name) {
    Forward<&twVornalInterface::SetChannelName>(channel, name);
}

void twRecordingVornal::GetChannelIDs(std::vector<vnChannelID>& channels) const {
    Forward<&twVornalInterface::GetChannelIDs>(channels);
}

misc::twstring twRecordingVornal::GetChannelName(const vnChannelID& channel) const {
    return Forward<&twVornalInterface::GetChannelName>(channel);
}

void twRecordingVornal::SetChannelTransform(const vnChannelID& channel, const vnOrigin& transform) {
    Forward<&twVornalInterface::SetChannelTransform>(channel, transform);
}

std::vector<vnToolID> twRecordingVornal::AddTool(const vnToolList& tools, const vnChannelID& channel) {
    return Forward<&twVornalInterface::AddTool>(tools, channel);
}

void twRecordingVornal::GetToolIDs(std::vector<vnToolID>& tools) const {
    Forward<&twVornalInterface::GetToolIDs>(tools);
}

bool twRecordingVornal::ToolExists(const vnToolID& tool) const {
    return Forward<&twVornalInterface::ToolExists>(tool);
}

misc::twAutoPointer<cadcam::twTool> twRecordingVornal::GetTool(const vnToolID& tool) const {
    return Forward<&twVornalInterface::GetTool>(tool);
}

vnChannelID twRecordingVornal::GetToolChannel(const vnToolID& tool) const {
    return Forward<&twVornalInterface::GetToolChannel>(tool);
}

void twRecordingVornal::SetToolProcesses(const vnToolID& tool, const std::vector<vnProcessID>& processes) {
    Forward<&twVornalInterface::SetToolProcesses>(tool, processes);
}

vnOperationID twRecordingVornal::AddOperation(const vnToolID& tool, int kind) {
    return Forward<&twVornalInterface::AddOperation>(tool, kind);
}

void twRecordingVornal::GetOperationIDs(std::vector<vnOperationID>& operations) const {
    Forward<&twVornalInterface::GetOperationIDs>(operations);
}

bool twRecordingVornal::OperationExists(const vnOperationID& operation) const {
    return Forward<&twVornalInterface::OperationExists>(operation);
}

void twRecordingVornal::RemoveOperation(const vnOperationID& operation) {
    Forward<&twVornalInterface::RemoveOperation>(operation);
}

vnToolID twRecordingVornal::GetOperationTool(const vnOperationID& operation) const {
    return Forward<&twVornalInterface::GetOperationTool>(operation);
}

void twRecordingVornal::SetOperationStartTime(const vnOperationID& operation, float time) {
    Forward<&twVornalInterface::SetOperationStartTime>(operation, time);
}

float twRecordingVornal::GetOperationStartTime(const vnOperationID& operation) const {
    return Forward<&twVornalInterface::GetOperationStartTime>(operation);
}

float twRecordingVornal::GetOperationDuration(const vnOperationID& operation) const {
    return Forward<&twVornalInterface::GetOperationDuration>(operation);
}

vnMoveID twRecordingVornal::AddMove(const vnOperationID& operation,
                                    const misc::twAutoPointer<vnMoveDef>& move) {
    return Forward<&twVornalInterface::AddMove>(operation, move);
}

misc::twAutoPointer<vnMoveDef> twRecordingVornal::GetMove(const vnOperationID& operation,
                                                          const vnMoveID& move) const {
    return Forward<&twVornalInterface::GetMove>(operation, move);
}

int twRecordingVornal::GetMoveCount(const vnOperationID& operation) const {
    return Forward<&twVornalInterface::GetMoveCount>(operation);
}

void twRecordingVornal::GetMoveTime(const vnOperationID& operation, const vnMoveID& move, float& start,
                                    float& time) const {
    Forward<&twVornalInterface::GetMoveTime>(operation, move, start, time);
}

void twRecordingVornal::GetMovesAtTime(float time, std::vector<vnOperationID>& operations) const {
    Forward<&twVornalInterface::GetMovesAtTime>(time, operations);
}

vnOrigin twRecordingVornal::GetToolContourAtMove(const vnToolID& tool, const vnMoveID& move,
                                                 float position) const {
    return Forward<&twVornalInterface::GetToolContourAtMove>(tool, move, position);
}

void twRecordingVornal::SetSimulationTime(float time) {
    Forward<&twVornalInterface::SetSimulationTime>(time);
}

float twRecordingVornal::GetSimulationTime() const {
    return Forward<&twVornalInterface::GetSimulationTime>();
}

void twRecordingVornal::SetUpdateRate(float rate) {
    Forward<&twVornalInterface::SetUpdateRate>(rate);
}

void twRecordingVornal::Reset() {
    Forward<&twVornalInterface::Reset>();
}

void twRecordingVornal::ResetKinematics() {
    Forward<&twVornalInterface::ResetKinematics>();
}

void twRecordingVornal::SetProcessToMove(const vnProcessID& process, const vnOperationID& operation,
                                         const vnMoveID& move) {
    Forward<&twVornalInterface::SetProcessToMove>(process, operation, move);
}

const std::vector<vnSynchronousPosition>* twRecordingVornal::GetSynchronousPositions() const {
    return Forward<&twVornalInterface::GetSynchronousPositions>();
}

void twRecordingVornal::SetSynchronousPosition(const vnSynchronousPosition& position, bool save) {
    Forward<&twVornalInterface::SetSynchronousPosition>(position, save);
}

vnWorkpieceID twRecordingVornal::AddWorkpiece(const vnProcessID& process, const vnWorkpieceSettings& settings,
                                              const misc::twAutoPointer<vnGeometrieDef>& geometry) {
    return Forward<&twVornalInterface::AddWorkpiece>(process, settings, geometry);
}

void twRecordingVornal::SetTargetShape(const vnProcessID& process,
                                       const misc::twAutoPointer<vnGeometrieDef>& geometry) {
    Forward<&twVornalInterface::SetTargetShape>(process, geometry);
}

int twRecordingVornal::GetWorkpieceCount(const vnProcessID& process) const {
    return Forward<&twVornalInterface::GetWorkpieceCount>(process);
}

bool twRecordingVornal::IsWorkpieceInitialized(const vnProcessID& process,
                                               const vnWorkpieceID& workpiece) const {
    return Forward<&twVornalInterface::IsWorkpieceInitialized>(process, workpiece);
}

void twRecordingVornal::InitializeWorkpiece(const vnProcessID& process, const vnWorkpieceID& workpiece) {
    Forward<&twVornalInterface::InitializeWorkpiece>(process, workpiece);
}

vnWorkpieceID twRecordingVornal::GetWorkpieceID(const vnProcessID& process) const {
    return Forward<&twVornalInterface::GetWorkpieceID>(process);
}

vnWorkpieceSettings twRecordingVornal::GetWorkpieceSettings(const vnProcessID& process,
                                                            const vnWorkpieceID& workpiece) const {
    return Forward<&twVornalInterface::GetWorkpieceSettings>(process, workpiece);
}

void twRecordingVornal::SetWorkpieceSettings(const vnProcessID& process,
                                             const vnWorkpieceSettings& settings) {
    Forward<&twVornalInterface::SetWorkpieceSettings>(process, settings);
}

bool twRecordingVornal::HasWorkpiece(const vnProcessID& process) const {
    return Forward<&twVornalInterface::HasWorkpiece>(process);
}

misc::twAutoPointer<vnGeometrieDef>
twRecordingVornal::GetWorkpieceGeometry(const vnProcessID& process) const {
    return Forward<&twVornalInterface::GetWorkpieceGeometry>(process);
}

const vnOrigin& twRecordingVornal::GetWorkpieceOrigin(const vnProcessID& process, float time) const {
    return Forward<&twVornalInterface::GetWorkpieceOrigin>(process, time);
}

void twRecordingVornal::SetWorkpieceOrigin(const vnProcessID& process, const vnSynchronousPosition& position,
                                           const vnOrigin& origin) {
    Forward<&twVornalInterface::SetWorkpieceOrigin>(process, position, origin);
}

vnOrigin twRecordingVornal::GetToolOrigin(const vnToolID& tool) const {
    return Forward<&twVornalInterface::GetToolOrigin>(tool);
}

void twRecordingVornal::SetToolOrigin(const vnToolID& tool, const vnOrigin& origin) {
    Forward<&twVornalInterface::SetToolOrigin>(tool, origin);
}

vnOrigin twRecordingVornal::GetMeshChainOrigin(const vnMeshChainID& chain, float time) const {
    return Forward<&twVornalInterface::GetMeshChainOrigin>(chain, time);
}

void twRecordingVornal::SetMeshChainOrigin(const vnMeshChainID& chain, const vnSynchronousPosition& position,
                                           const vnOrigin& origin) {
    Forward<&twVornalInterface::SetMeshChainOrigin>(chain, position, origin);
}

vnOrigin twRecordingVornal::AddFixture(const vnProcessID& process, float time) {
    return Forward<&twVornalInterface::AddFixture>(process, time);
}

const vnFixtureList* twRecordingVornal::GetFixtures(const vnProcessID& process) const {
    return Forward<&twVornalInterface::GetFixtures>(process);
}

void twRecordingVornal::SetFixtures(const vnProcessID& process, const vnFixtureList& fixtures) {
    Forward<&twVornalInterface::SetFixtures>(process, fixtures);
}

void twRecordingVornal::GetKinematicNodeIDs(std::vector<vnNodeID>& nodes) const {
    Forward<&twVornalInterface::GetKinematicNodeIDs>(nodes);
}

misc::twAutoPointer<vnKinematicNode> twRecordingVornal::GetKinematicNode(const vnNodeID& node) const {
    return Forward<&twVornalInterface::GetKinematicNode>(node);
}

bool twRecordingVornal::KinematicNodeExists(const vnNodeID& node) const {
    return Forward<&twVornalInterface::KinematicNodeExists>(node);
}

vnNodeID twRecordingVornal::AddKinematicNode(const misc::twAutoPointer<vnKinematicNode>& node) {
    return Forward<&twVornalInterface::AddKinematicNode>(node);
}

void twRecordingVornal::RemoveKinematicNode(const vnNodeID& node) {
    Forward<&twVornalInterface::RemoveKinematicNode>(node);
}

void twRecordingVornal::ConnectToolToOperation(const vnToolID& tool, const vnOperationID& operation) {
    Forward<&twVornalInterface::ConnectToolToOperation>(tool, operation);
}

void twRecordingVornal::ConnectProcessToOperation(const vnProcessID& process,
                                                  const vnOperationID& operation) {
    Forward<&twVornalInterface::ConnectProcessToOperation>(process, operation);
}

void twRecordingVornal::ConnectMeshChainToOperation(const vnMeshChainID& chain,
                                                    const vnOperationID& operation) {
    Forward<&twVornalInterface::ConnectMeshChainToOperation>(chain, operation);
}

vnOperationID twRecordingVornal::GetToolOperation(const vnToolID& tool) const {
    return Forward<&twVornalInterface::GetToolOperation>(tool);
}

vnOperationID twRecordingVornal::GetProcessOperation(const vnProcessID& process) const {
    return Forward<&twVornalInterface::GetProcessOperation>(process);
}

vnOperationID twRecordingVornal::GetMeshChainOperation(const vnMeshChainID& chain) const {
    return Forward<&twVornalInterface::GetMeshChainOperation>(chain);
}

vnMeshChainID twRecordingVornal::AddMeshChain() {
    return Forward<&twVornalInterface::AddMeshChain>();
}

void twRecordingVornal::GetMeshChainIDs(std::vector<vnMeshChainID>& chains) const {
    Forward<&twVornalInterface::GetMeshChainIDs>(chains);
}

bool twRecordingVornal::MeshChainExists(const vnMeshChainID& chain) const {
    return Forward<&twVornalInterface::MeshChainExists>(chain);
}

void twRecordingVornal::SetMeshChainVisible(const vnMeshChainID& chain, bool visible) {
    Forward<&twVornalInterface::SetMeshChainVisible>(chain, visible);
}

bool twRecordingVornal::IsMeshChainVisible(const vnMeshChainID& chain) const {
    return Forward<&twVornalInterface::IsMeshChainVisible>(chain);
}

vnChainElementID twRecordingVornal::AddChainElement(const vnMeshChainID& chain,
                                                    const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh) {
    return Forward<&twVornalInterface::AddChainElement>(chain, mesh);
}

void twRecordingVornal::RemoveChainElement(const vnMeshChainID& chain, const vnChainElementID& element) {
    Forward<&twVornalInterface::RemoveChainElement>(chain, element);
}

bool twRecordingVornal::ChainElementExists(const vnMeshChainID& chain,
                                           const vnChainElementID& element) const {
    return Forward<&twVornalInterface::ChainElementExists>(chain, element);
}

void twRecordingVornal::GetChainElementIDs(const vnMeshChainID& chain,
                                           std::vector<vnChainElementID>& elements) const {
    Forward<&twVornalInterface::GetChainElementIDs>(chain, elements);
}

misc::twAutoPointer<cadcam::twTMesh<float>>
twRecordingVornal::GetChainElementMesh(const vnMeshChainID& chain, const vnChainElementID& element) const {
    return Forward<&twVornalInterface::GetChainElementMesh>(chain, element);
}

vnColor twRecordingVornal::GetChainElementColor(const vnMeshChainID& chain,
                                                const vnChainElementID& element) const {
    return Forward<&twVornalInterface::GetChainElementColor>(chain, element);
}

void twRecordingVornal::SetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element,
                                             const vnColor& color) {
    Forward<&twVornalInterface::SetChainElementColor>(chain, element, color);
}

void twRecordingVornal::SetChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element,
                                            bool wire) {
    Forward<&twVornalInterface::SetChainElementWire>(chain, element, wire);
}

bool twRecordingVornal::IsChainElementWire(const vnMeshChainID& chain,
                                           const vnChainElementID& element) const {
    return Forward<&twVornalInterface::IsChainElementWire>(chain, element);
}

void twRecordingVornal::SetChainElementFlag(const vnMeshChainID& chain, const vnChainElementID& element,
                                            int flag) {
    Forward<&twVornalInterface::SetChainElementFlag>(chain, element, flag);
}

int twRecordingVornal::SetCollisionModes(int rapidMoves, int nonCuttingEdge, int arbor, int holder) {
    return Forward<&twVornalInterface::SetCollisionModes>(rapidMoves, nonCuttingEdge, arbor, holder);
}

void twRecordingVornal::EnableToolCollisionCheck(const vnToolID& tool, const std::vector<float>& distances) {
    Forward<&twVornalInterface::EnableToolCollisionCheck>(tool, distances);
}

void twRecordingVornal::DisableToolCollisionCheck(const vnToolID& tool) {
    Forward<&twVornalInterface::DisableToolCollisionCheck>(tool);
}

void twRecordingVornal::EnableWorkpieceCollisionCheck(const vnProcessID& process,
                                                      const std::vector<float>& distances) {
    Forward<&twVornalInterface::EnableWorkpieceCollisionCheck>(process, distances);
}

void twRecordingVornal::DisableWorkpieceCollisionCheck(const vnProcessID& process) {
    Forward<&twVornalInterface::DisableWorkpieceCollisionCheck>(process);
}

void twRecordingVornal::EnableChainElementCollisionCheck(const vnMeshChainID& chain,
                                                         const vnChainElementID& element,
                                                         const std::vector<float>& distances) {
    Forward<&twVornalInterface::EnableChainElementCollisionCheck>(chain, element, distances);
}

void twRecordingVornal::DisableChainElementCollisionCheck(const vnMeshChainID& chain,
                                                          const vnChainElementID& element) {
    Forward<&twVornalInterface::DisableChainElementCollisionCheck>(chain, element);
}

bool twRecordingVornal::IsToolCollisionChecked(const vnToolID& tool) const {
    return Forward<&twVornalInterface::IsToolCollisionChecked>(tool);
}

bool twRecordingVornal::IsWorkpieceCollisionChecked(const vnProcessID& process) const {
    return Forward<&twVornalInterface::IsWorkpieceCollisionChecked>(process);
}

bool twRecordingVornal::IsChainElementCollisionChecked(const vnMeshChainID& chain,
                                                       const vnChainElementID& element) const {
    return Forward<&twVornalInterface::IsChainElementCollisionChecked>(chain, element);
}

void twRecordingVornal::AddToolToCollisionScene(const vnToolID& tool) {
    Forward<&twVornalInterface::AddToolToCollisionScene>(tool);
}

void twRecordingVornal::RemoveToolFromCollisionScene(const vnToolID& tool) {
    Forward<&twVornalInterface::RemoveToolFromCollisionScene>(tool);
}

void twRecordingVornal::AddWorkpieceToCollisionScene(const vnProcessID& process) {
    Forward<&twVornalInterface::AddWorkpieceToCollisionScene>(process);
}

void twRecordingVornal::RemoveWorkpieceFromCollisionScene(const vnProcessID& process) {
    Forward<&twVornalInterface::RemoveWorkpieceFromCollisionScene>(process);
}

void twRecordingVornal::AddMeshChainToCollisionScene(const vnMeshChainID& chain) {
    Forward<&twVornalInterface::AddMeshChainToCollisionScene>(chain);
}

void twRecordingVornal::RemoveMeshChainFromCollisionScene(const vnMeshChainID& chain) {
    Forward<&twVornalInterface::RemoveMeshChainFromCollisionScene>(chain);
}

bool twRecordingVornal::IsToolInCollisionScene(const vnToolID& tool) const {
    return Forward<&twVornalInterface::IsToolInCollisionScene>(tool);
}

bool twRecordingVornal::IsWorkpieceInCollisionScene(const vnProcessID& process) const {
    return Forward<&twVornalInterface::IsWorkpieceInCollisionScene>(process);
}

bool twRecordingVornal::IsMeshChainInCollisionScene(const vnMeshChainID& chain) const {
    return Forward<&twVornalInterface::IsMeshChainInCollisionScene>(chain);
}

void twRecordingVornal::GetToolSafetyDistances(const vnToolID& tool, std::vector<float>& distances) const {
    Forward<&twVornalInterface::GetToolSafetyDistances>(tool, distances);
}

void twRecordingVornal::SetToolSafetyDistances(const vnToolID& tool, const std::vector<float>& distances) {
    Forward<&twVornalInterface::SetToolSafetyDistances>(tool, distances);
}

void twRecordingVornal::GetWorkpieceSafetyDistances(const vnProcessID& process,
                                                    std::vector<float>& distances) const {
    Forward<&twVornalInterface::GetWorkpieceSafetyDistances>(process, distances);
}

void twRecordingVornal::SetWorkpieceSafetyDistances(const vnProcessID& process,
                                                    const std::vector<float>& distances) {
    Forward<&twVornalInterface::SetWorkpieceSafetyDistances>(process, distances);
}

void twRecordingVornal::GetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                                    std::vector<float>& distances) const {
    Forward<&twVornalInterface::GetMeshChainSafetyDistances>(chain, distances);
}

void twRecordingVornal::SetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                                    const std::vector<float>& distances) {
    Forward<&twVornalInterface::SetMeshChainSafetyDistances>(chain, distances);
}

void twRecordingVornal::DrawWorkpiece(const vnProcessID& process, const vnDrawSettings& settings) {
    Forward<&twVornalInterface::DrawWorkpiece>(process, settings);
}

void twRecordingVornal::DrawTool(const vnToolID& tool, const vnDrawSettings& settings) {
    Forward<&twVornalInterface::DrawTool>(tool, settings);
}

void twRecordingVornal::DrawChainElement(const vnMeshChainID& chain, const vnChainElementID& element) {
    Forward<&twVornalInterface::DrawChainElement>(chain, element);
}

vnDrawSettings twRecordingVornal::GetDrawSettings(const vnProcessID& process) const {
    return Forward<&twVornalInterface::GetDrawSettings>(process);
}

void twRecordingVornal::SetDrawModeColors(const int& drawMode, const vnColorList& colors) {
    Forward<&twVornalInterface::SetDrawModeColors>(drawMode, colors);
}

void twRecordingVornal::SetUseRenderer(const vnProcessID& process, bool use) {
    Forward<&twVornalInterface::SetUseRenderer>(process, use);
}

const cadcam::tw3dBoundingBox<float>* twRecordingVornal::GetToolBoundingBox() const {
    return Forward<&twVornalInterface::GetToolBoundingBox>();
}

const cadcam::tw3dBoundingBox<float>* twRecordingVornal::GetStockBoundingBox() const {
    return Forward<&twVornalInterface::GetStockBoundingBox>();
}

bool twRecordingVornal::PickWorkpiecePoint(const vnProcessID& process, const vnWindowPoint& point,
                                           cadcam::twTPoint3d<float>& position,
                                           cadcam::twTPoint3d<float>& normal, vnOperationID& operation,
                                           vnMoveID& move, float& deviation) {
    return Forward<&twVornalInterface::PickWorkpiecePoint>(process, point, position, normal, operation, move,
                                                           deviation);
}

bool twRecordingVornal::PickStockEdge(const vnProcessID& process, const vnWindowPoint& point, float threshold,
                                      cadcam::tw3dLine<double>& line) {
    return Forward<&twVornalInterface::PickStockEdge>(process, point, threshold, line);
}

vnContourListPointer twRecordingVornal::CalculateMeasurementContour(std::vector<vnProcessID> processes,
                                                                    const vnPlaneDef& plane,
                                                                    const vnContourList& contours,
                                                                    float maxRadius, float threshold) {
    return Forward<&twVornalInterface::CalculateMeasurementContour>(processes, plane, contours, maxRadius,
                                                                    threshold);
}

float twRecordingVornal::CalculateMeasurementHeight(std::vector<vnProcessID> processes,
                                                    misc::twAutoPointer<vnRemainingStockAreaDef> result) {
    return Forward<&twVornalInterface::CalculateMeasurementHeight>(processes, result);
}

vnContourListPointer twRecordingVornal::GetStockEdgeLines(const vnProcessID& process, double threshold) {
    return Forward<&twVornalInterface::GetStockEdgeLines>(process, threshold);
}

void twRecordingVornal::SetChunkDetection(const vnSynchronousPosition& position, bool detect) {
    Forward<&twVornalInterface::SetChunkDetection>(position, detect);
}

vnProcessID twRecordingVornal::AddChunkProcess() {
    return Forward<&twVornalInterface::AddChunkProcess>();
}

void twRecordingVornal::RemoveUnfixedChunks(bool remove, float minimumVolume) {
    Forward<&twVornalInterface::RemoveUnfixedChunks>(remove, minimumVolume);
}

void twRecordingVornal::RemoveFixedChunks(bool remove, float minimumVolume) {
    Forward<&twVornalInterface::RemoveFixedChunks>(remove, minimumVolume);
}

void twRecordingVornal::SaveSimulation(const misc::twstring& path) {
    Forward<&twVornalInterface::SaveSimulation>(path);
}

void twRecordingVornal::LoadSimulation(const misc::twstring& path) {
    Forward<&twVornalInterface::LoadSimulation>(path);
}

misc::twAutoPointer<cadcam::twTMesh<float>> twRecordingVornal::ExportWorkpieceMesh(const vnProcessID& process,
                                                                                   float error,
                                                                                   const misc::twstring& path,
                                                                                   int format) {
    return Forward<&twVornalInterface::ExportWorkpieceMesh>(process, error, path, format);
}

void twRecordingVornal::LoadMachineDefinition(const misc::twstring& path) {
    Forward<&twVornalInterface::LoadMachineDefinition>(path);
}

int twRecordingVornal::GetMemoryUsage() const {
    return Forward<&twVornalInterface::GetMemoryUsage>();
}

void twRecordingVornal::HandleKeyS() {
    Forward<&twVornalInterface::HandleKeyS>();
}

void twRecordingVornal::HandleKeyW() {
    Forward<&twVornalInterface::HandleKeyW>();
}
} // namespace Vornal::io
