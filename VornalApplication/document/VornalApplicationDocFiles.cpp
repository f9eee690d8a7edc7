#include "document/VornalApplicationDoc.h"

#include "document/AppTrace.h"
#include "document/SettingsKeys.h"
#include "document/twConversions.h"
#include "document/vnEventHandler.h"

#include "twVornalInterface/vnGeometrieDef.h"

#include "cadcam/tw3dGeometry.h"
#include "misc/twFileName.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

namespace Key = SettingsKeys;

// The untitled document's name, as the framework gives it.
const wchar_t* const DefaultTitle = L"Untitled";

// The filters keep their descriptions; "*.*" becomes "*", since on Linux it would miss every name
// without a dot.
platform::FileRequest MachineDefinitionRequest() {
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.filter = "Extensible Markup Language (*.xml)|*.xml|All Files (*.*)|*";
    request.defaultExtension = "xml";
    request.initialName = "*.xml";
    request.mustExist = true;
    return request;
}

// A default extension of "*.*" appends nothing to the name the user types.
platform::FileRequest SaveRequest(const char* filter, const char* initialName) {
    platform::FileRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = filter;
    request.initialName = initialName;
    return request;
}

std::vector<Vornal::vnProcessID> ProcessIDs(const Vornal::twVornalInterface& manager) {
    std::vector<Vornal::vnProcessID> processes;
    manager.GetProcessIDs(processes);
    return processes;
}

bool Contains(const std::vector<Vornal::vnProcessID>& processes, const Vornal::vnProcessID& process) {
    return std::any_of(processes.begin(), processes.end(),
                       [&](const Vornal::vnProcessID& p) { return p.IsEqual(process); });
}

misc::twstring IdText(const Vornal::vnID& id) {
    return misc::ToString(id.GetID());
}

enum class FileKind { Unsupported, Simulation, Program };

misc::twstring LowerCaseExtension(const misc::twFileName& file) {
    misc::twstring extension = file.GetExtension();
    misc::ToLower(extension);
    return extension;
}

FileKind KindOfExtension(const misc::twstring& lowerCaseExtension) {
    if (lowerCaseExtension == L"vnap" || lowerCaseExtension == L"ipwm")
        return FileKind::Simulation;
    if (lowerCaseExtension == L"nc")
        return FileKind::Program;
    return FileKind::Unsupported;
}

// A name the user gave a file, in a dialog or on the command line. Only '/' parts folders: a '\'
// is a character of the name here, unlike in the names that programs and definitions hold. The
// extension follows the last dot of the file's name.
struct UserFileName {
    explicit UserFileName(const misc::twstring& path) {
        const std::size_t slash = path.rfind(L'/');
        const std::size_t start = slash == misc::twstring::npos ? 0 : slash + 1;
        folder = path.Substring(0, start);
        file = path.Substring(start);
        const std::size_t dot = file.rfind(L'.');
        stem = file.Substring(0, dot);
        if (dot != misc::twstring::npos)
            extension = file.Substring(dot + 1);
    }

    // What the simulation in the file is called: the file's name without its extension, or the
    // whole name where that would leave nothing (".vnap") or lose a character of it ("a.vnap.").
    misc::twstring Title() const { return stem.empty() || extension.empty() ? file : stem; }

    misc::twstring folder; // empty, or ending in '/'
    misc::twstring file;
    misc::twstring stem;
    misc::twstring extension;
};

// Where Save As puts a simulation opened from the file: in its folder under its name; a saved
// simulation keeps its own extension.
misc::twstring ProposedPathOf(const misc::twstring& openedPath) {
    const UserFileName opened(openedPath);
    misc::twstring extension = opened.extension;
    misc::ToLower(extension);
    return opened.folder + opened.Title() + L"." +
           (KindOfExtension(extension) == FileKind::Simulation ? opened.extension
                                                               : misc::twstring(DefaultSimulationExtension));
}

// How a failed file command words its message: what it does with the file ("Cannot <action>
// '<path>': <reason>"), and the command's own message around that, where it has one.
struct FileCommandWords {
    CVornalApplicationDoc::FileCommand command;
    const wchar_t* action;
    const wchar_t* before = L"";
    const wchar_t* after = L"";
    platform::MessageIcon icon = platform::MessageIcon::Warning;
};

using Command = CVornalApplicationDoc::FileCommand;
constexpr FileCommandWords FileCommandTable[] = {
    {.command = Command::Open, .action = L"open"},
    {.command = Command::Save, .action = L"save the simulation to"},
    {.command = Command::ExportStock, .action = L"export the stock to"},
    {.command = Command::ReadMachineDefinition,
     .action = L"load the machine definition",
     .before = L"Read machine definition failed:\n [",
     .after = L"]\n",
     .icon = platform::MessageIcon::None},
    {.command = Command::Record,
     .action = L"record the API calls to",
     .before = L"StartRecord failed:\n [",
     .after = L"]\n",
     .icon = platform::MessageIcon::None},
};

const FileCommandWords& WordsOf(Command command) {
    for (const FileCommandWords& words : FileCommandTable)
        if (words.command == command)
            return words;
    throw misc::twException(0, L"A file command without its words.");
}

} // namespace

misc::twstring CVornalApplicationDoc::FileFailureText(FileCommand command, const misc::twstring& path,
                                                      const misc::twstring& reason) {
    const FileCommandWords& words = WordsOf(command);
    // The library and the interpreter name a file they refuse as '<path>': named once is enough.
    const misc::twstring quoted = L"'" + path + L"'";
    misc::twstring what = reason;
    if (reason.find(quoted) == misc::twstring::npos)
        what = L"Cannot " + misc::twstring(words.action) + L" " + quoted + L": " + reason;
    return words.before + what + words.after;
}

platform::MessageIcon CVornalApplicationDoc::FileFailureIcon(FileCommand command) {
    return WordsOf(command).icon;
}

void CVornalApplicationDoc::SetTitle(const misc::twstring& title) {
    m_title = title;
    Host().SetTitle(title);
}

void CVornalApplicationDoc::SetNewProcessBag(const Vornal::vnProcessID& process) {
    if (m_processSettings.Has(process))
        m_processSettings.Remove(process);
    m_processSettings.Set(process, SetDefaultProcessProperties());
}

void CVornalApplicationDoc::StartNewSimulation(const std::optional<misc::twstring>& openedPath) {
    m_pathName.clear();
    m_proposedPathName = openedPath ? ProposedPathOf(*openedPath) : misc::twstring();
}

void CVornalApplicationDoc::BecomeUntitled() {
    StartNewSimulation(std::nullopt);
    ShowSimulationName();
}

void CVornalApplicationDoc::ShowSimulationName() {
    const misc::twstring& file = m_pathName.empty() ? m_proposedPathName : m_pathName;
    SetTitle(file.empty() ? misc::twstring(DefaultTitle) : UserFileName(file).Title());
}

bool CVornalApplicationDoc::OnNewDocument() {
    if (!SimulationChange(*this, L"New", SimulationChange::Needs::Nothing))
        return false;
    BecomeUntitled();
    ResetSimulation();
    return true;
}

bool CVornalApplicationDoc::OnOpenDocument(const misc::twstring& path) {
    // Commands from the questions' message loops wait for the whole open, as for any running call.
    const SimulationChange change(*this, L"Open", SimulationChange::Needs::Library,
                                  SimulationChange::Runs::AsRunningCall);
    if (!change)
        return false;
    Vornal::twVornalInterface* const manager = change.Library();

    const misc::twFileName file(path, false);
    const misc::twstring extension = LowerCaseExtension(file);
    const FileKind kind = KindOfExtension(extension);
    if (kind == FileKind::Unsupported) {
        ShowMessage(L"Unsupported file format [" + extension + L"]\n\nCan't load file.",
                    platform::MessageIcon::None);
        return false;
    }

    // The file's simulation, once the library holds it, taken over by the document; false when the
    // program is to end (a report from a message loop of the time change was answered OK).
    const auto takeOverLoadedSimulation = [&] {
        m_settings.Set(Key::SimulationName, path);
        const std::vector<Vornal::vnProcessID> processes = ProcessIDs(*manager);
        for (const Vornal::vnProcessID& process : processes) {
            SetNewProcessBag(process);
            ReadWorkpieceSettings(process);
            ReadDrawSettings(process);
            m_processSettings.Get(process).Set(Key::IsValid, true);
            m_processFiles[process.GetID()] = path;
        }
        if (processes.empty())
            return true;
        ApplyDeviationColors();
        SimulationIndex selection;
        selection.process = processes.front();
        SetCurrentIndex(selection);
        SetSimulationTime(0.0f);
        if (m_endAfterRunningCalls)
            return false;
        ReadDrawSettings(processes.front());
        return true;
    };
    // What the library refused after it took the file leaves neither simulation: the one replaced is
    // gone, and the file's is not one the document could show.
    const auto dropLoadedSimulation = [&] {
        ResetSimulation();
        BecomeUntitled();
    };

    bool opened = false;
    RunFileCommand(FileCommand::Open, path, [&] {
        bool reset = false;
        const bool hasProcesses = !ProcessIDs(*manager).empty();
        if (hasProcesses) {
            const misc::twstring shown = file.GetFileName();
            const misc::twstring question =
                kind == FileKind::Simulation ? L"Replace current simulation with \n\n" + shown + L" ?"
                                             : L"Add toolpath \n\n" + shown + L"\n\nto current simulation ?";
            // Escape or closing the box is no answer: as if the open had not been asked for.
            // A plain Return must not cost the simulation, nor what was set in it: replacing it is
            // answered No by default, adding to it (which loses nothing) Yes.
            const platform::Answer answer =
                AskYesNo(question, platform::MessageIcon::Question,
                         kind == FileKind::Simulation ? platform::Answer::No : platform::Answer::Yes,
                         platform::Dismissal::Distinct);
            if (answer == platform::Answer::Dismissed ||
                (kind == FileKind::Simulation && answer == platform::Answer::No))
                return;
            reset = kind == FileKind::Simulation || answer == platform::Answer::No;
        }

        if (kind == FileKind::Simulation) {
            // The library replaces its simulation only with a file it has read and checked whole; the
            // document lets go of its own state only then, so that a file that fails leaves the
            // current simulation as it was.
            manager->LoadSimulation(path);
            if (reset)
                ForgetSimulation();
            // The simulation is the file's from here on, whatever fails below.
            StartNewSimulation(path);
            ShowSimulationName();
            bool takenOver = false;
            try {
                takenOver = takeOverLoadedSimulation();
            } catch (...) {
                dropLoadedSimulation();
                throw;
            }
            if (!takenOver) {
                dropLoadedSimulation();
                return;
            }
        } else if (!AddToolpath(path, reset)) {
            return;
        } else if (!hasProcesses || reset || m_proposedPathName.empty()) {
            // The program is the simulation now, or names one that had no name; one added to a
            // simulation keeps its file, its name and so its title.
            StartNewSimulation(path);
            ShowSimulationName();
        }
        Host().SetStatusText(L"Simulation " + file.GetName() + L" successfully loaded.");
        Host().ResetTimeline();
        Host().ResetViews();
        Host().UpdateUI(GetCurrentIndex());
        m_eventHandler->SetFlag5(true);
        m_eventHandler->SetFlag6(true);
        Host().UpdateAllViews();
        opened = true;
    });
    return opened;
}

bool CVornalApplicationDoc::OnSaveDocument(const misc::twstring& path) {
    const SimulationChange change(*this, L"Save");
    if (!change)
        return false;
    Vornal::twVornalInterface* const manager = change.Library();
    const UserFileName file(path);
    misc::twstring extension = file.extension;
    misc::ToLower(extension);
    // Under any other name the file could never be opened again as the simulation it holds.
    if (KindOfExtension(extension) != FileKind::Simulation) {
        ShowMessage(L"Can't save the simulation as " + file.file +
                        L":\n\nonly files ending in .vnap or .ipwm are opened as simulations.",
                    platform::MessageIcon::None);
        return false;
    }
    return RunFileCommand(FileCommand::Save, path, [&] {
        manager->SaveSimulation(path);
        // Known from now on by the file it went to: Save writes there, and the message names it.
        m_pathName = path;
        m_proposedPathName = path;
        ShowSimulationName();
        const misc::twstring text = L"Simulation " + GetTitle() + L" successfully saved.";
        Host().SetStatusText(text);
        ShowMessage(text, platform::MessageIcon::None);
    });
}

void CVornalApplicationDoc::OnCloseDocument() {
    if (!SimulationChange(*this, L"Close", SimulationChange::Needs::Nothing))
        return;
    ResetSimulation();
    StartNewSimulation(std::nullopt);
}

void CVornalApplicationDoc::Serialize(const misc::twstring& path, bool storing) {
    AppTrace(L"void CVornalApplicationDoc::Serialize(CArchive& ar)");
    const SimulationChange change(*this, L"Serialize");
    if (!change)
        return;
    Vornal::twVornalInterface* const manager = change.Library();
    RunFileCommand(storing ? FileCommand::Save : FileCommand::Open, path, [&] {
        if (storing) {
            manager->SaveSimulation(path);
        } else {
            // As the open step: the document's state goes once the library has taken the file.
            manager->LoadSimulation(path);
            ForgetSimulation();
        }
    });
}

void CVornalApplicationDoc::ResetSimulation() {
    const SimulationChange change(*this, L"Reset simulation");
    if (!change)
        return;
    Vornal::twVornalInterface* const manager = change.Library();
    const int failures = FileCommandFailures();
    RunGuarded([&] {
        manager->Reset();
        manager->ResetKinematics();
        ForgetSimulation();
    });
    ResumeFileCommandFailure(failures);
}

void CVornalApplicationDoc::ForgetSimulation() {
    InvalidateToolpaths();
    SetCurrentIndex(SimulationIndex());
    m_processSettings = ProcessProperties();
    ForgetProcessChannels();
    m_processFiles.clear();
    ResetMeasurement();
    m_pickedPoints.clear();
    m_pickedLines.clear();
    vnEventHandler& handler = *m_eventHandler;
    handler.SetFlag0(true);
    handler.SetFlag1(true);
    handler.SetFlag2(true);
    handler.SetFlag3(true);
    handler.SetFlag4(true);
    handler.SetFlag5(true);
    handler.SetFlag6(true);
    if (Host().HasMainWindow())
        Host().ResetUI();
}

void CVornalApplicationDoc::ResetMeasurement() {
    using Point = cadcam::twTPoint3d<double>;
    using Element = cadcam::tw3dContour<double>::Element;
    const misc::twAutoPointer<Vornal::vnPlaneDef> plane(new Vornal::vnPlaneDef(
        cadcam::twTPoint3d<float>(0.0f, 0.0f, 0.0f), cadcam::twTPoint3d<float>(0.0f, 0.0f, 1.0f)));

    // The square of side 20 about the origin in z = 0.
    const Point corners[] = {{10, -10, 0}, {-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}};
    auto* square = new cadcam::tw3dContour<double>;
    const misc::twAutoPointer<cadcam::tw3dGeometry<double>> contour(square);
    for (std::size_t i = 0; i < 4; ++i)
        square->AddGeometry(Element(new cadcam::tw3dLine<double>(corners[i], corners[(i + 1) % 4])));
    const Vornal::vnContourListPointer constrain(new Vornal::vnContourList{contour});

    m_measurementDefinition = misc::twAutoPointer<Vornal::vnRemainingStockAreaDef>(
        new Vornal::vnRemainingStockAreaDef(constrain, plane));
    m_measurementResult = misc::twAutoPointer<Vornal::vnRemainingStockAreaDef>(
        new Vornal::vnRemainingStockAreaDef(Vornal::vnContourListPointer(new Vornal::vnContourList), plane));
}

void CVornalApplicationDoc::RemoveProcess(const Vornal::vnProcessID& process) {
    const SimulationChange change(*this, Key::RemoveProcess);
    if (!change)
        return;
    Vornal::twVornalInterface* const manager = change.Library();
    const std::size_t count = ProcessIDs(*manager).size();
    if (count == 0)
        return;
    if (count == 1) {
        OnNewDocument();
        return;
    }
    // The library takes what the process's import made with it: channel, tools, operations. The
    // document lets go of the process only once the library has.
    if (manager->ProcessExists(process))
        manager->RemoveProcess(process);
    const auto removed = m_processFiles.find(process.GetID());
    const std::optional<misc::twstring> removedFile =
        removed == m_processFiles.end() ? std::nullopt : std::optional(removed->second);
    ForgetProcess(process);

    // Every command works on the current process: the first one left, as after a load.
    const std::vector<Vornal::vnProcessID> left = ProcessIDs(*manager);
    SimulationIndex selection;
    if (!left.empty())
        selection.process = left.front();
    SetCurrentIndex(selection);

    // A simulation not saved yet that the removed process's file named is named by the current
    // process's file instead (untitled when no file brought it in); a saved one keeps its file.
    if (m_pathName.empty() && removedFile && ProposedPathOf(*removedFile) == m_proposedPathName) {
        const auto current = m_processFiles.find(selection.process.GetID());
        StartNewSimulation(current == m_processFiles.end() ? std::nullopt : std::optional(current->second));
        ShowSimulationName();
    }
}

void CVornalApplicationDoc::ForgetProcess(const Vornal::vnProcessID& process) {
    if (m_processSettings.Has(process))
        m_processSettings.Remove(process);
    m_processChannels.erase(process.GetID());
    m_processFiles.erase(process.GetID());
    std::erase_if(m_pickedPoints, [&](const PickedPointInfo& p) { return p.process.IsEqual(process); });
    std::erase_if(m_pickedLines, [&](const PickedLineInfo& l) { return l.process.IsEqual(process); });
}

void CVornalApplicationDoc::SetProcessToMove(const Vornal::vnProcessID& process,
                                             const Vornal::vnOperationID& operation,
                                             const Vornal::vnMoveID& move) {
    const SimulationChange change(*this, L"Set Process To Move", SimulationChange::Needs::Library,
                                  SimulationChange::Runs::AsRunningCall);
    if (!change)
        return;
    PositionSimulation(
        *change.Library(),
        L"Set Process " + IdText(process) + L" to operation " + IdText(operation) + L" on move " +
            IdText(move) + L".",
        L"Set Process To prID = " + IdText(process) + L" opID = " + IdText(operation) + L" moveID = " +
            IdText(move),
        [&](Vornal::twVornalInterface& library) {
            SimulationIndex selection;
            selection.process = process;
            SetCurrentIndex(selection);
            library.SetProcessToMove(process, operation, move);
        },
        // The time of the position reached: the end of the move before the one asked for.
        [&](Vornal::twVornalInterface& library) {
            const int previousMove = move.GetID() == INT_MIN ? INT_MIN : move.GetID() - 1;
            float ignored = 0.0f;
            float reached = 0.0f;
            library.GetMoveTime(operation, Vornal::vnMoveID(previousMove), ignored, reached);
            return reached;
        });
}

void CVornalApplicationDoc::OnReadMachineDefinition() {
    const SimulationChange change(*this, L"Read Machine definition");
    if (!change)
        return;
    Vornal::twVornalInterface* const manager = change.Library();
    RunGuarded([&] {
        const std::vector<Vornal::vnProcessID> before = ProcessIDs(*manager);
        Host().SetStatusText(L"Read machine definition from *.xml (experimental and under construction)");
        const std::optional<misc::twstring> path = ChooseFile(MachineDefinitionRequest());
        if (!path)
            return;
        RunFileCommand(FileCommand::ReadMachineDefinition, *path, [&] {
            manager->LoadMachineDefinition(*path);
            std::vector<Vornal::vnProcessID> added;
            for (const Vornal::vnProcessID& process : ProcessIDs(*manager)) {
                if (Contains(before, process))
                    continue;
                SetNewProcessBag(process);
                m_processSettings.Get(process).Set(Key::IsValid, true);
                ReadDrawSettings(process);
                added.push_back(process);
            }
            // The library builds a new stock at its next time change: the new processes' stock shows
            // at once, at the time the simulation stands at, and the timeline takes their channels.
            for (const Vornal::vnProcessID& process : added)
                ApplyWorkpieceSettings(process);
            SetSimulationTime(manager->GetSimulationTime());
            Host().ResetTimeline();
            Host().SetStatusText(L"Machine definition " + *path + L" successfully loaded.");
            Host().ResetViews();
            Host().UpdateUI(GetCurrentIndex());
            m_eventHandler->SetFlag5(true);
            m_eventHandler->SetFlag6(true);
        });
        // Also after a failure: the views may have drawn what the library held meanwhile.
        Host().UpdateAllViews();
    });
}

void CVornalApplicationDoc::OnExportStock() {
    const SimulationChange change(*this, L"Save Current Stock");
    if (!change)
        return;
    Vornal::twVornalInterface* const manager = change.Library();
    RunGuarded([&] {
        Vornal::vnProcessID process = GetCurrentIndex().process;
        if (process.IsLess(0)) {
            const std::vector<Vornal::vnProcessID> processes = ProcessIDs(*manager);
            if (processes.empty())
                return;
            process = processes.back();
        }
        Host().SetStatusText(L"Export workpiece to *.stl mesh");
        const std::optional<misc::twstring> path =
            ChooseFile(SaveRequest("Stereo Lithography Files (*.stl)|*.stl|All Files (*.*)|*", "*.stl"));
        if (!path)
            return;
        RunFileCommand(FileCommand::ExportStock, *path, [&] {
            const float error = m_processSettings.Get(process).Get(Key::ExportMeshError).ToFloat();
            // The file holds the mesh; the library hands none back.
            manager->ExportWorkpieceMesh(process, error, *path, 2);
        });
    });
}

void CVornalApplicationDoc::OnRecord() {
    const SimulationChange change(*this, L"Record API calls");
    if (!change)
        return;
    Vornal::twVornalInterface* const manager = change.Library();
    RunGuarded([&] {
        if (manager->IsRecording()) {
            manager->StopRecording();
            return;
        }
        Host().SetStatusText(L"Save record to *.ipb logfile");
        const std::optional<misc::twstring> path =
            ChooseFile(SaveRequest("In Process Binaries (*.ipb)|*.ipb|All Files (*.*)|*", "*.ipb"));
        if (!path)
            return;
        RunFileCommand(FileCommand::Record, *path, [&] { manager->StartRecording(*path); });
    });
}

misc::twstring CVornalApplicationDoc::OnUpdateRecord() const {
    const Vornal::twVornalInterface* manager = GetManager();
    if (manager != nullptr && manager->IsRecording())
        return L"Stop &Record";
    return L"Start &Record API calls *.ipb";
}
