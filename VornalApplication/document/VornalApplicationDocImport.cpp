#include "document/VornalApplicationDoc.h"

#include "document/AppTrace.h"
#include "document/SettingsKeys.h"
#include "document/VornalApplicationDocNCInterpreter.h"
#include "document/twConversions.h"

#include "twVornalInterface/vnGeometrieDef.h"

#include "twNCGrammarResource.h"

#include "misc/twFileName.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>

namespace {

namespace Key = SettingsKeys;

// The name of an import's process or channel: the program's name alone for identifier 0 (and
// below), otherwise followed by a blank, the identifier in at least two digits and a blank.
misc::twstring NumberedName(const misc::twstring& name, int id) {
    if (id < 1)
        return name;
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, id);
    std::wstring number(digits, result.ptr);
    if (number.size() < 2)
        number.insert(0, 1, L'0');
    return name + L" " + misc::twstring(number) + L" ";
}

// No process, channel, tool or operation.
bool HoldsNothing(const Vornal::twVornalInterface& manager) {
    std::vector<Vornal::vnProcessID> processes;
    std::vector<Vornal::vnChannelID> channels;
    std::vector<Vornal::vnToolID> tools;
    std::vector<Vornal::vnOperationID> operations;
    manager.GetProcessIDs(processes);
    manager.GetChannelIDs(channels);
    manager.GetToolIDs(tools);
    manager.GetOperationIDs(operations);
    return processes.empty() && channels.empty() && tools.empty() && operations.empty();
}

} // namespace

bool CVornalApplicationDoc::AddToolpath(const misc::twstring& path, bool replacing) {
    const SimulationChange change(*this, L"Add toolpath", SimulationChange::Needs::Library,
                                  SimulationChange::Runs::AsRunningCall);
    if (!change)
        return false;

    // The program is read whole before the library hears of it: one that cannot be read changes
    // nothing.
    NCInterpreter interpreter(*this);
    if (!misc::FileExists(VerifierUtil::GetDefaultParserSpecPath())) {
        interpreter.inMemoryGrammarTable = VerifierUtil::GetNCGrammarData();
        interpreter.inMemoryGrammarTableLength = static_cast<std::int32_t>(VerifierUtil::GetNCGrammarSize());
    }
    interpreter.Reset();
    interpreter.Interpret(path, -0.1f, 0.1f, false);
    // Records that cannot become moves fail here, before the simulation they were to join or
    // replace is touched.
    if (!RunGuarded([&] { CheckMoveRecords(interpreter); }))
        return false;
    if (!replacing)
        return ImportProcess(interpreter, path, ImportRun::Whole);

    // What the library refuses of a program (its stock, target, tools, moves, settings) shows only
    // when it is handed the program. The library is handed it beside the simulation it is to
    // replace, which goes only once the library has taken all of it; the program is then taken
    // back and built again into the emptied library, numbered as its only program.
    if (!ImportProcess(interpreter, path, ImportRun::Trial))
        return false;
    ResetSimulation();
    bool added = false;
    try {
        added = ImportProcess(interpreter, path, ImportRun::Whole);
    } catch (...) {
        BecomeUntitled();
        throw;
    }
    // Refused all the same, by a library that took it beside the simulation before: what is left is
    // the new, empty simulation, and nothing names the one replaced.
    if (!added)
        BecomeUntitled();
    return added;
}

bool CVornalApplicationDoc::ImportProcess(NCInterpreter& interpreter, const misc::twstring& path,
                                          ImportRun run) {
    Vornal::twVornalInterface* const manager = GetManager();
    ImportUndo undo;
    undo.selection = GetCurrentIndex();
    if (m_settings.Has(Key::SimulationName))
        undo.simulationName = m_settings.Get(Key::SimulationName);
    undo.emptyLibrary = HoldsNothing(*manager);
    undo.process = manager->AddProcess();
    const bool onTrialBefore = std::exchange(m_programOnTrial, run == ImportRun::Trial);
    struct OnTrial {
        bool& flag;
        bool before;
        ~OnTrial() { flag = before; }
    } onTrial{m_programOnTrial, onTrialBefore};
    bool added = false;
    try {
        added = HandOverProcess(interpreter, path, undo.process) &&
                (run == ImportRun::Trial || FinishImportedProcess(path, undo.process));
    } catch (...) {
        UndoImport(undo);
        throw;
    }
    if (!added || run == ImportRun::Trial)
        UndoImport(undo);
    return added;
}

bool CVornalApplicationDoc::HandOverProcess(NCInterpreter& interpreter, const misc::twstring& path,
                                            const Vornal::vnProcessID& process) {
    Vornal::twVornalInterface* const manager = GetManager();
    const misc::twFileName file(path, false);
    SetNewProcessBag(process);
    const misc::twstring name = NumberedName(file.GetName(), process.GetID());
    manager->SetProcessName(process, name);
    m_settings.Set(Key::SimulationName, name);
    manager->SetSourceFileName(path);
    SimulationIndex selection;
    selection.process = process;
    SetCurrentIndex(selection);

    if (!RunGuarded([&] { BuildProcess(interpreter, process); }))
        return false;
    InvalidateToolpaths();
    ApplyDeviationColors();
    ApplyWorkpieceSettings(process);
    return true;
}

bool CVornalApplicationDoc::FinishImportedProcess(const misc::twstring& path,
                                                  const Vornal::vnProcessID& process) {
    SetProcessToMove(process, Vornal::vnOperationID(-1), Vornal::vnMoveID(-1));
    ReadWorkpieceSettings(process);
    m_processSettings.Get(process).Set(Key::IsValid, true);
    m_processFiles[process.GetID()] = path;
    Host().SetStatusText(L"Process " + path + L" successfully added to simulation.");
    Host().UpdateAllViews();
    return true;
}

void CVornalApplicationDoc::UndoImport(const ImportUndo& undo) {
    // The library takes the process back with the channel, tools and operations that the import
    // made, and their numbers: the next program is numbered, and the simulation saved, as if the
    // failed one had never been opened. A library that held nothing before is reset to nothing
    // instead. Whatever the library says here, the failure to report is the import's.
    const misc::twstring what =
        L"the process " + misc::ToString(undo.process.GetID()) + L" of a failed import";
    try {
        if (Vornal::twVornalInterface* manager = GetManager()) {
            if (undo.emptyLibrary)
                manager->Reset();
            else if (manager->ProcessExists(undo.process))
                manager->TakeBackProcess(undo.process);
        }
    } catch (const misc::twException& e) {
        AppTrace(L"WARNING: " + what + L" could not be removed: " + e.GetErrorMessage());
    } catch (...) {
        AppTrace(L"WARNING: " + what + L" could not be removed.");
    }
    ForgetProcess(undo.process);
    // Paints in the import's message loop may have drawn what the library held meanwhile.
    InvalidateToolpaths();
    SetCurrentIndex(undo.selection);
    if (undo.simulationName)
        m_settings.Set(Key::SimulationName, *undo.simulationName);
    else
        m_settings.GetMap().erase(misc::twstring(Key::SimulationName));
}

void CVornalApplicationDoc::BuildProcess(NCInterpreter& interpreter, const Vornal::vnProcessID& process) {
    BuildWorkpiece(interpreter, process);
    BuildOperations(interpreter, process);
}

void CVornalApplicationDoc::BuildWorkpiece(NCInterpreter& interpreter, const Vornal::vnProcessID& process) {
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return;
    const Vornal::vnWorkpieceSettings settings = GetWorkpieceSettings(process);
    // No stock, or a profile stock: the process has no workpiece.
    const misc::twAutoPointer<Vornal::vnGeometrieDef> geometry = interpreter.StockGeometry();
    if (!geometry.IsNull())
        UnderPlacementsInForce([&] { manager->AddWorkpiece(process, settings, geometry); });

    // Only the first target reaches the library.
    const misc::twAutoPointer<cadcam::twTMesh<float>> target = interpreter.GetTargetMesh(-1);
    if (!target.IsNull())
        manager->SetTargetShape(
            process, misc::twAutoPointer<Vornal::vnGeometrieDef>(new Vornal::vnGeometrieDefMesh(target)));
}

void CVornalApplicationDoc::BuildOperations(NCInterpreter& interpreter, const Vornal::vnProcessID& process) {
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return;
    const misc::twstring program = interpreter.GetNCFileName(false);
    const Vornal::vnChannelID channel = manager->AddChannel();
    manager->SetChannelName(channel, NumberedName(program, channel.GetID()));
    SetProcessChannel(process, channel);

    // One tool and one operation per tool definition, also for a tool no move uses.
    std::vector<Vornal::vnOperationID> operations;
    operations.reserve(interpreter.tools.size());
    for (std::size_t i = 0; i < interpreter.tools.size(); ++i) {
        const misc::twAutoPointer<cadcam::twTool>& tool = interpreter.tools[i];
        if (tool.IsNull())
            misc::ThrowNullPointerException();
        const std::vector<Vornal::vnToolID> ids = manager->AddTool(Vornal::vnToolList{tool}, channel);
        if (ids.empty())
            throw misc::twException(0, L"The simulation library returned no identifier for tool " +
                                           misc::ToString(static_cast<std::uint64_t>(i + 1)) +
                                           L" of NC file '" + program + L"'.");
        operations.push_back(manager->AddOperation(ids.front(), 0));
    }

    BuildMoves(interpreter, operations);

    // Each import's operations lie end to end from 0.
    float start = 0.0f;
    for (const Vornal::vnOperationID& operation : operations) {
        UnderPlacementsInForce([&] { manager->SetOperationStartTime(operation, start); });
        const int moves = manager->GetMoveCount(operation);
        const float duration = manager->GetOperationDuration(operation);
        AppTrace(L"Operation opID = " + misc::ToString(operation.GetID()) + L" has " + misc::ToString(moves) +
                 L" moves and starts at " + StreamText(start) + L" and needs " + StreamText(duration) +
                 L" time.");
        start += duration;
    }

    // A program whose operations begin with a turning move turns the workpiece: every tool of it
    // works on this process and starts in the workpiece's frame at its operation's start.
    bool turning = false;
    for (const Vornal::vnOperationID& operation : operations) {
        if (manager->GetOperationTool(operation).IsGreaterOrEqual(0) &&
            manager->GetMoveCount(operation) > 0 &&
            manager->GetMove(operation, Vornal::vnMoveID(0))->GetTypeName() == L"vnMoveDefTurn") {
            turning = true;
            break;
        }
    }
    if (!turning)
        return;
    for (const Vornal::vnOperationID& operation : operations) {
        const Vornal::vnToolID tool = manager->GetOperationTool(operation);
        if (tool.IsLess(0))
            continue;
        UnderPlacementsInForce([&] { manager->SetToolProcesses(tool, {process}); });
        const float operationStart = manager->GetOperationStartTime(operation);
        // The library hands its own origin out by reference: copied before the next call.
        const Vornal::vnOrigin& workpieceOrigin = manager->GetWorkpieceOrigin(process, operationStart);
        Vornal::vnOrigin origin;
        origin.position = workpieceOrigin.position;
        origin.rotation = workpieceOrigin.rotation;
        UnderPlacementsInForce([&] { manager->SetToolOrigin(tool, origin); });
    }
}

bool CVornalApplicationDoc::UnderPlacementsInForce(const std::function<void()>& call) const {
    try {
        call();
        return true;
    } catch (const misc::twException& refused) {
        if (!m_programOnTrial || refused.GetErrorCode() != Vornal::vnMoveLimits::refusedMoveCode)
            throw;
        return false;
    }
}
