#include "document/testing/FakeVornal.h"

#include <algorithm>

namespace {

misc::twException Failure(const std::string& what) {
    return misc::twException(0, misc::twstring(what));
}

} // namespace

FakeVornal::~FakeVornal() {
    // The library releases its reference to the handler when it is freed.
    handler.Reset();
}

bool FakeVornal::Called(const std::string& name) const {
    return CallCount(name) > 0;
}

std::size_t FakeVornal::CallCount(const std::string& name) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
}

void FakeVornal::Call(const std::string& name) const {
    calls.push_back(name);
    if (failing.count(name) != 0)
        throw Failure(name + " failed");
}

void FakeVornal::Change(const std::string& name) {
    if (running) {
        changesInsideRun.push_back(name);
        throw Failure(name + " inside the time call");
    }
    Call(name);
}

void FakeVornal::SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& eventHandler) {
    Call("SetEventHandler");
    handler = eventHandler;
}

void FakeVornal::SetSimulationTime(float target) {
    timeChanges.push_back(target);
    Change("SetSimulationTime");
    std::vector<Vornal::vnSimulationEvent> events = std::move(nextRunEvents);
    nextRunEvents.clear();
    if (events.empty()) {
        const float from = time;
        for (int k = 1; k <= steps; ++k) {
            Vornal::vnSimulationEvent event;
            event.kind = Vornal::vnSimulationEvent::Progress;
            event.time = k == steps ? target : from + (target - from) * static_cast<float>(k) / steps;
            event.update = true;
            events.push_back(event);
        }
    }
    // The call has ended however it ends, a handler that throws included: the close after the
    // report resets the library.
    struct Running {
        bool& flag;
        explicit Running(bool& value) : flag(value) { flag = true; }
        ~Running() { flag = false; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } run(running);
    for (const Vornal::vnSimulationEvent& event : events) {
        time = event.time;
        if (beforeEvent)
            beforeEvent(event);
        eventsRaised.push_back(event);
        if (handler && !handler->OnEvent(event))
            return;
    }
    time = target;
}

float FakeVornal::GetSimulationTime() const {
    Call("GetSimulationTime");
    return time;
}

void FakeVornal::SetUpdateRate(float rate) {
    Call("SetUpdateRate");
    updateRate = rate;
}

void FakeVornal::Reset() {
    Change("Reset");
    processes.clear();
    operations.clear();
    workpieces.clear();
    time = 0.0f;
}

void FakeVornal::GetProcessIDs(std::vector<vnProcessID>& ids) const {
    Call("GetProcessIDs");
    ids.clear();
    for (int id : processes)
        ids.emplace_back(id);
}

bool FakeVornal::ProcessExists(const vnProcessID& process) const {
    Call("ProcessExists");
    return std::find(processes.begin(), processes.end(), process.GetID()) != processes.end();
}

void FakeVornal::GetOperationIDs(std::vector<vnOperationID>& ids) const {
    Call("GetOperationIDs");
    ids.clear();
    for (const Operation& operation : operations)
        ids.emplace_back(operation.id);
}

bool FakeVornal::OperationExists(const vnOperationID& operation) const {
    Call("OperationExists");
    return std::any_of(operations.begin(), operations.end(),
                       [&](const Operation& o) { return o.id == operation.GetID(); });
}

const FakeVornal::Operation& FakeVornal::FindOperation(const vnOperationID& operation) const {
    for (const Operation& o : operations)
        if (o.id == operation.GetID())
            return o;
    throw Failure("unknown operation " + std::to_string(operation.GetID()));
}

void FakeVornal::SetOperationStartTime(const vnOperationID& operation, float start) {
    Change("SetOperationStartTime");
    const_cast<Operation&>(FindOperation(operation)).start = start;
}

float FakeVornal::GetOperationStartTime(const vnOperationID& operation) const {
    Call("GetOperationStartTime");
    return FindOperation(operation).start;
}

float FakeVornal::GetOperationDuration(const vnOperationID& operation) const {
    Call("GetOperationDuration");
    return FindOperation(operation).duration;
}

const FakeVornal::Workpiece& FakeVornal::FindWorkpiece(const vnProcessID& process,
                                                       const vnWorkpieceID& workpiece) const {
    const auto entry = workpieces.find(process.GetID());
    if (entry == workpieces.end() || workpiece.GetID() < 0 ||
        workpiece.GetID() >= static_cast<int>(entry->second.size()))
        throw Failure("unknown workpiece " + std::to_string(workpiece.GetID()));
    return entry->second[static_cast<std::size_t>(workpiece.GetID())];
}

int FakeVornal::GetWorkpieceCount(const vnProcessID& process) const {
    Call("GetWorkpieceCount");
    const auto entry = workpieces.find(process.GetID());
    return entry == workpieces.end() ? 0 : static_cast<int>(entry->second.size());
}

bool FakeVornal::IsWorkpieceInitialized(const vnProcessID& process, const vnWorkpieceID& workpiece) const {
    Call("IsWorkpieceInitialized");
    return FindWorkpiece(process, workpiece).initialized;
}

void FakeVornal::InitializeWorkpiece(const vnProcessID& process, const vnWorkpieceID& workpiece) {
    Change("InitializeWorkpiece");
    const_cast<Workpiece&>(FindWorkpiece(process, workpiece)).initialized = true;
}

Vornal::vnWorkpieceID FakeVornal::GetWorkpieceID(const vnProcessID& process) const {
    Call("GetWorkpieceID");
    const auto entry = workpieces.find(process.GetID());
    if (entry == workpieces.end() || entry->second.empty())
        return vnWorkpieceID();
    return vnWorkpieceID(static_cast<int>(entry->second.size()) - 1);
}

Vornal::vnWorkpieceSettings FakeVornal::GetWorkpieceSettings(const vnProcessID& process,
                                                             const vnWorkpieceID& workpiece) const {
    Call("GetWorkpieceSettings");
    return FindWorkpiece(process, workpiece).settings;
}

void FakeVornal::SetWorkpieceSettings(const vnProcessID& process, const vnWorkpieceSettings& settings) {
    Change("SetWorkpieceSettings");
    workpieceSettingsSet.emplace_back(process.GetID(), settings);
}

int FakeVornal::SetCollisionModes(int rapidMoves, int nonCuttingEdge, int arbor, int holder) {
    Call("SetCollisionModes");
    collisionModes = {rapidMoves, nonCuttingEdge, arbor, holder};
    return 0;
}

Vornal::vnDrawSettings FakeVornal::GetDrawSettings(const vnProcessID& process) const {
    Call("GetDrawSettings");
    const auto entry = drawSettings.find(process.GetID());
    if (entry == drawSettings.end())
        throw Failure("no draw settings for process " + std::to_string(process.GetID()));
    return entry->second;
}

void FakeVornal::SetDrawModeColors(const int& drawMode, const vnColorList& colors) {
    Call("SetDrawModeColors");
    drawModeColors[drawMode] = colors;
}

void FakeVornal::SaveSimulation(const misc::twstring& path) {
    Call("SaveSimulation");
    saved.push_back(path);
}

bool FakeVornal::IsRecording() const {
    Call("IsRecording");
    return recording;
}

void FakeVornal::StartRecording(const misc::twstring& path) {
    Call("StartRecording");
    recordings.push_back(path);
    recording = true;
}

void FakeVornal::StopRecording() {
    Call("StopRecording");
    recording = false;
}
