#pragma once

#include "document/PickedInfo.h"
#include "document/Properties.h"
#include "document/SettingsKeys.h"
#include "document/twDocumentHost.h"

#include "twVornalInterface/twVornalInterface.h"
#include "twVornalInterface/twVornalLibraryLoader.h"

#include "misc/twAutoPointer.h"
#include "misc/twException.h"
#include "misc/twString.h"
#include "platform/twFileChooser.h"
#include "platform/twUserMessages.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class vnEventHandler;
enum class SettingEffect : unsigned;

// The caption of every message box of the application.
inline constexpr char ApplicationTitle[] = "VornalApplication";
// The extension a simulation is saved with unless the user chooses the other one ("ipwm").
inline constexpr char DefaultSimulationExtension[] = "vnap";

// The application's single document. It lives as long as the application, so its settings outlive
// every New and Open. It owns the simulation library (loader, interface object, event handler), the
// settings bags, the selection and the flags through which the user interface talks to a running
// simulation. It reaches the user interface only through its host and asks the user through the
// platform's messages and file chooser.
//
// Running calls. A time change, SetProcessToMove and an NC import are running calls: they can pump
// messages (the event handler at every event, the import every 10000 instructions), so commands run
// inside them. Each holds a RunningCall for its whole length, as do the commands built around one.
// Every operation that changes the simulation's objects or time (time commands but Stop, New, Open,
// Save, imports, process, operation, node and origin edits) opens with a SimulationChange, which
// turns it away when it was entered from a nested message loop (a pump or a question) while a
// running call is on the stack; update-UI handlers disable those commands while CanChangeSimulation
// is false. Stop, paints, queries and document settings always pass. What must wait for the running
// calls (the library's Reset after a report, closing the main window, the refresh of a Stop) is done
// when the outermost RunningCall ends.
class CVornalApplicationDoc {
public:
    // One settings bag per process, kept in the order of the process numbers.
    class ProcessProperties {
    public:
        // Ascending.
        std::vector<Vornal::vnProcessID> GetIDs() const;
        // The process's own bag; throws misc::twException when the process has none.
        Properties& Get(const Vornal::vnProcessID& process);
        const Properties& Get(const Vornal::vnProcessID& process) const;
        // A process that already has a bag keeps it; the new one is dropped.
        void Set(const Vornal::vnProcessID& process, Properties bag);
        bool Has(const Vornal::vnProcessID& process) const;
        // Throws misc::twException when the process has no bag.
        void Remove(const Vornal::vnProcessID& process);

    private:
        struct ProcessLess {
            bool operator()(const Vornal::vnProcessID& a, const Vornal::vnProcessID& b) const {
                return a.IsLess(b);
            }
        };

        std::map<Vornal::vnProcessID, Properties, ProcessLess> bags_;
    };

    // The NC import's interpreter (VornalApplicationDocNCInterpreter.h).
    class NCInterpreter;

    // Loads the simulation library "twVornal.dll"; a failure is shown and ends the program through
    // the host (exit code 1 while there is no main window). Then hands the library the event
    // handler, and sets the operation colours, the default settings and the collision modes.
    explicit CVornalApplicationDoc(twDocumentHost* host = nullptr);
    // The same with another module (tests).
    CVornalApplicationDoc(twDocumentHost* host, const misc::twstring& moduleName);
    // The same with a library object of the caller, which must outlive the document (tests).
    CVornalApplicationDoc(twDocumentHost* host, Vornal::twVornalInterface& library);
    // Frees the library before the event handler, so that the document's reference is the last.
    ~CVornalApplicationDoc();
    CVornalApplicationDoc(const CVornalApplicationDoc&) = delete;
    CVornalApplicationDoc& operator=(const CVornalApplicationDoc&) = delete;

    // ---- Host, library, selection ----

    void SetHost(twDocumentHost* host) { m_host = host; }
    // The host, or one that does nothing.
    twDocumentHost& Host() const;

    // Null when the library was not loaded. Every library call checks it.
    Vornal::twVornalInterface* GetManager() const;
    SimulationIndex GetCurrentIndex() const { return m_currentIndex; }
    void SetCurrentIndex(SimulationIndex index) { m_currentIndex = index; }
    // 0 without a library.
    unsigned GetProcessCount() const;
    bool OperationExists(const Vornal::vnOperationID& operation) const;
    bool GetAnimate() const;

    // ---- Failure reports ----

    // Runs the body; a misc::twException goes to ReportLibraryException, anything else to
    // ReportUnknownException. Returns whether the body completed.
    template <class Body>
    bool RunGuarded(Body&& body);
    // Runs a step of a grid's edit of the setting `key` as RunGuarded does, but whatever fails in
    // it, also inside a guarded call it makes, is answered with the grid's warning naming the row
    // and the reason, never with the box that offers to quit: the edit is not applied, and the
    // steps that hand the library a value put back the one in force when it is refused. Whether
    // the step completed.
    template <class Body>
    bool RunEdit(std::wstring_view key, Body&& body);
    // The commands that read or write a file the user named.
    enum class FileCommand { Open, Save, ExportStock, ReadMachineDefinition, Record };
    // Runs a command on the file at `path` as RunGuarded does, but whatever fails in it at its own
    // message-loop depth, also inside a guarded call it makes, ends the command and is answered with
    // one message naming the file and the reason, with an OK button only: never with the box that
    // offers to quit. The message is the reason where it names the file, otherwise "Cannot <what
    // the command does> '<path>': <reason>", in the command's own words where it has them ("Read
    // machine definition failed:\n [...]\n", "StartRecord failed:\n [...]\n"). A guarded operation
    // of the document (a time change, a positioning, the reset) that failed inside the command
    // throws the failure on, so that the command undoes what it began. Whether the command completed.
    bool RunFileCommand(FileCommand command, const misc::twstring& path, const std::function<void()>& body);
    // A failure that a grid edit or a file command met at its own message-loop depth is the
    // command's (RunEdit, RunFileCommand). Any other asks "Quit application?". OK: clears the busy
    // flag, resets the library and ends the program; inside a running call it sets m_stopOnClose and
    // leaves the reset and the end until the outermost running call has returned. Cancel: the status
    // bar shows the failure's reason on one line.
    void ReportLibraryException(misc::twException e);
    void ReportUnknownException();

    // ---- Running calls ----

    // Held by every running call; the last one to end does what was deferred.
    class RunningCall {
    public:
        explicit RunningCall(CVornalApplicationDoc& document);
        ~RunningCall();
        RunningCall(const RunningCall&) = delete;
        RunningCall& operator=(const RunningCall&) = delete;

    private:
        CVornalApplicationDoc& m_document;
    };
    bool HasRunningCall() const { return m_runningCalls > 0; }
    // The library's time call is running (the busy flag alone outlives a failed call).
    bool IsTimeChangeRunning() const { return HasRunningCall() && m_simulationBusy; }
    // It is to end at its next event: a stop was asked for, or the main window is closing.
    bool IsRunEnding() const { return IsTimeChangeRunning() && (m_stopRequested || m_stopOnClose); }
    // True while a box, a file dialog or the message pump of a command is on the stack.
    bool HasNestedLoop() const { return m_nestedLoops > 0; }
    // For update-UI handlers: false while a running call is on the stack.
    bool CanChangeSimulation() const { return m_runningCalls == 0; }

    // The opening of every operation that changes the simulation's objects or time, in this order:
    // refused with a trace line inside a running call's message loop; for an operation on the
    // library, dropped without one; an operation that is a running call itself holds one from then
    // on for as long as the guard lives. The operation goes on only when the guard converts to true.
    class SimulationChange {
    public:
        enum class Needs { Nothing, Library };
        enum class Runs { Briefly, AsRunningCall };

        SimulationChange(CVornalApplicationDoc& document, std::wstring_view operation,
                         Needs needs = Needs::Library, Runs runs = Runs::Briefly);
        SimulationChange(const SimulationChange&) = delete;
        SimulationChange& operator=(const SimulationChange&) = delete;

        explicit operator bool() const { return m_allowed; }
        // Never null once a change that needs the library was allowed.
        Vornal::twVornalInterface* Library() const { return m_library; }

    private:
        bool m_allowed = false;
        Vornal::twVornalInterface* m_library = nullptr;
        std::optional<RunningCall> m_running;
    };
    // The main frame's close handling asks this first. While the library's time call runs it asks
    // whether to close anyway (No: false, nothing changes); then sets m_stopOnClose. While a running
    // call is on the stack the close is refused and repeated through the host once the outermost
    // running call has returned; otherwise true: the frame closes now.
    bool CanCloseMainWindow();

    // ---- The user: questions, file dialogs, the message pump ----
    // Each is a nested message loop in which commands can run; the document counts them.

    void ShowMessage(const misc::twstring& text, platform::MessageIcon icon);
    platform::Answer AskOkCancel(const misc::twstring& text, platform::MessageIcon icon,
                                 platform::Answer defaultAnswer);
    // The default answer is what a plain Return gives.
    platform::Answer AskYesNo(const misc::twstring& text, platform::MessageIcon icon,
                              platform::Answer defaultAnswer = platform::Answer::Yes,
                              platform::Dismissal dismissal = platform::Dismissal::AsNo);
    platform::Answer AskAbortRetryIgnore(const misc::twstring& text, platform::MessageIcon icon);
    // The path chosen, or nothing when the user cancelled.
    std::optional<misc::twstring> ChooseFile(const platform::FileRequest& request);
    bool PumpMessages();

    // ---- Property edits ----
    // Every edit of the two property grids arrives here, synchronously inside the grid's change
    // event, which must not see an exception: whatever fails is reported as a guarded call is.
    // Process, operation, node, origin, fixture, synchronous-position and chunk edits are refused
    // inside a running call's message loop; document settings and dumps pass.

    // The key is the edited item's "KEY"; the siblings carry the IDs of what it belongs to and the
    // group's other values, or are null.
    void OnPropertyChanged(const misc::twstring& key, twVariant value, Properties* siblings);
    void OnProcessPropertyChanged(const misc::twstring& key, twVariant value,
                                  const Vornal::vnProcessID& process);
    void OnOperationPropertyChanged(const misc::twstring& key, twVariant value,
                                    const Vornal::vnOperationID& operation);
    // Edits of the kinematic tree: the node is the siblings' "nodeID" ("Add Node" needs none).
    void OnNodePropertyChanged(const misc::twstring& key, twVariant value, Properties* siblings);
    // An edit of a value the setting does not take, which the refusal names: traced and shown as a
    // warning, never as a failure that offers to quit; the setting keeps the value it holds.
    void RefuseEdit(const misc::twstring& refusal);
    // A write into the library's node past its doors (write changes the node's fields), asked about
    // afterwards: when the node's own place lies beyond the library's reach, or a move is carried
    // beyond it where it is played that lay within it with the node as before the write, the node's
    // fields are put back and the setting's edit is refused naming the move. Moves already beyond
    // reach never trap an edit. Whether the write stands.
    bool WriteNodePastTheDoors(std::wstring_view setting, const Vornal::vnNodeID& id,
                               Vornal::vnKinematicNode& node, const std::function<void()>& write);
    // The keys of an existing node's edits, each with its own action ("Add Node" is not among them).
    static std::vector<std::wstring_view> NodeEditKeys();
    // Asks for an STL file and reads it in millimetres; false (and no mesh) when cancelled or unread.
    bool LoadNodeMesh(misc::twAutoPointer<cadcam::twTMesh<float>>& mesh, misc::twstring& path);
    // The channel an import made for the process. A channel transform finds the process's channels
    // by name; this one is the fallback once the names no longer match.
    void SetProcessChannel(const Vornal::vnProcessID& process, const Vornal::vnChannelID& channel);
    void ForgetProcessChannels() { m_processChannels.clear(); }

    // ---- Measurement ----
    // Each operation reports its own failures; steps done before a failure stay done.

    misc::twAutoPointer<Vornal::vnRemainingStockAreaDef> GetMeasurementDefinition() const {
        return m_measurementDefinition;
    }
    misc::twAutoPointer<Vornal::vnRemainingStockAreaDef> GetMeasurementResult() const {
        return m_measurementResult;
    }
    int GetPositionInList() const;
    int GetPositionInContour() const;
    // Moves the plane point and the constrain contours.
    void TransformMeasurementContour(const float offset[3]);
    // Turns plane and contours by 2 degrees about the axis through the plane point.
    void OnMeasurementArrowKey(const float axis[3]);
    // Scales the contours about the plane point, one factor per world axis.
    void OnMeasurementKey(const float factors[3]);
    // Turns plane and contours about the plane point until the normal is +z.
    void SetInitialContourToZ();

    // ---- Simulation time ----

    // One blocking time change of the library with the event handler active; afterwards the slider
    // and the timeline show the time reached. Guarded; refused inside a running call's message loop.
    void SetSimulationTime(float time);
    // The latest end of all operations, never below 0.
    float GetSimulationEndTime() const;
    // The nearest operation end after the current time, or the current time when none lies after it.
    float GetNextOperationTime() const;

    // The commands of the "Simulation" menu.
    void OnSimulationSetToBegin();
    void OnSimulationPlay();
    void OnSimulationNextOperation();
    // A stop request; a run ends at its next event, and a request made while nothing runs ends the
    // next run at its first event. Its refresh of the user interface waits until the running calls
    // have returned.
    void OnSimulationStop();
    void OnSimulationSetToEnd();
    void OnSimulationReset();

    // ---- Settings applied to the library ----

    // The deviation colour list that ApplyDeviationColors sends, built from the document settings.
    Vornal::vnColorList DeviationColors() const;
    void ApplyDeviationColors();
    int ApplyCollisionModes();
    // 0 "disabled", 1 "cut", 2 "check collision"; any other text gives 0 and a warning.
    void GetCollisionMode(std::wstring_view key, int& mode) const;
    void ApplyOperationStartTime(const Vornal::vnOperationID& operation, twVariant value);
    Vornal::vnWorkpieceSettings GetWorkpieceSettings(const Vornal::vnProcessID& process) const;
    void ReadWorkpieceSettings(const Vornal::vnProcessID& process);
    void ReadDrawSettings(const Vornal::vnProcessID& process);
    // Initialises the process's workpieces that are not, and hands the others their settings.
    void ApplyWorkpieceSettings(const Vornal::vnProcessID& process);

    // The document settings that the view, the bars and the time commands read.
    bool GetShowTool() const { return Flag(SettingsKeys::ShowTool); }
    bool GetShowToolpath() const { return Flag(SettingsKeys::ShowToolpath); }
    bool GetShowActiveToolpath() const { return Flag(SettingsKeys::ShowActiveToolpath); }
    bool GetShowSelectedToolpath() const { return Flag(SettingsKeys::ShowSelectedToolpath); }
    bool GetShowCoordinates() const { return Flag(SettingsKeys::ShowCoordinates); }
    bool GetShowMeasurementbox() const { return Flag(SettingsKeys::ShowMeasurementbox); }
    bool GetShowConstrainContour() const { return Flag(SettingsKeys::ShowConstrainContour); }
    bool GetShowIntersectionContour() const { return Flag(SettingsKeys::ShowIntersectionContour); }
    // False when the bag lacks it.
    bool GetUseOrthoProjection() const;
    float GetMaxRadius() const { return m_settings.Get(SettingsKeys::MaxRadius).ToFloat(); }
    float GetThreshold() const { return m_settings.Get(SettingsKeys::Threshold).ToFloat(); }
    // Red, green and blue in 0..1.
    std::array<float, 3> GetBackgroundColor() const;
    // Packed 0x00BBGGRR; the colours repeat every 24 operations.
    std::uint32_t GetOperationColorRef(int operation) const;
    bool IsProcessValid(const Vornal::vnProcessID& process) const;
    std::vector<Vornal::vnProcessID> GetPropertyProcessIDs() const;

    // ---- Default settings ----

    // Defaults of the document settings and the build's information. Each entry replaces what the
    // bag held.
    void SetDefaultProperties();
    void SetSystemInformation();
    // A new bag with the defaults of one process; nothing of the document goes into it.
    static Properties SetDefaultProcessProperties();

    // ---- Files and commands ----
    // New, open, save and close as the application's framework calls them, the reset they share,
    // and the commands of the "Utilities" menu. Each is refused inside a running call's message
    // loop (see Running calls above).

    // Resets the simulation; the document has no path and the default title afterwards.
    bool OnNewDocument();
    // A saved simulation ("vnap", "ipwm") or an NC program ("nc"), after asking whether to replace
    // or add to what the library holds. Opening never sets the path: a simulation that the open
    // replaced or started has no path, so a later Save asks for a name (proposing the opened
    // file's), and the recent-file list stays as it is; a program added to the simulation keeps
    // the simulation's path and proposed name (it gives its own to a simulation that has none). The
    // title follows (ShowSimulationName). False when refused or failed; then nothing has changed.
    bool OnOpenDocument(const misc::twstring& path);
    // Saves under a name ending in ".vnap" or ".ipwm"; the simulation is then known by that file:
    // its path and title, and the message, name it.
    bool OnSaveDocument(const misc::twstring& path);
    void OnCloseDocument();
    // Loads (then forgets the document's own state of the simulation it replaced) or saves the
    // simulation at the path.
    void Serialize(const misc::twstring& path, bool storing);
    // Empties the library and the document's process bags, selection, measurement and picks; the
    // document settings stay.
    void ResetSimulation();
    // Has the library remove the process with what its import made, then forgets its bag, channel
    // and picks; the only process left takes the whole simulation with it (a new document). The
    // first process left becomes the current one. A simulation not saved yet that was named after
    // the removed process's file is named after the current process's file instead.
    void RemoveProcess(const Vornal::vnProcessID& process);
    // Positions the process at the operation and move (-1 and -1: its start) and moves the slider
    // to the time reached. A running call.
    void SetProcessToMove(const Vornal::vnProcessID& process, const Vornal::vnOperationID& operation,
                          const Vornal::vnMoveID& move);
    void OnReadMachineDefinition();
    void OnExportStock();
    // Starts or stops the recording of the library's calls.
    void OnRecord();
    // The text of the recording command's menu item; the item is never disabled.
    misc::twstring OnUpdateRecord() const;

    const misc::twstring& GetTitle() const { return m_title; }
    // Keeps the title and hands it to the host.
    void SetTitle(const misc::twstring& title);
    // Where Save writes without asking: the file the simulation was saved to last. Empty until it
    // is saved, and again once New, Close or an open has started another simulation.
    const misc::twstring& GetPathName() const { return m_pathName; }
    // The name Save As proposes: the path, else the file the simulation was opened from, in its
    // folder under its name with a simulation's extension; empty for a new simulation.
    const misc::twstring& GetProposedPathName() const { return m_proposedPathName; }

    // ---- NC import ----

    // Turns the NC program into a new process of the library: interpreted program, name, settings
    // bag, library objects, settings applied. The program is read before the library hears of it,
    // and a later failure takes the process away again with all that was made for it: a failed
    // import leaves the library and the document as they were. The interpreter's failures leave as
    // exceptions; a failed build is reported and gives false. A running call: it pumps messages
    // every 10000 instructions. `replacing` resets the simulation once the library has taken the
    // whole program beside it: a program that cannot be read, or that the library refuses, leaves
    // the simulation it was to replace as it was.
    bool AddToolpath(const misc::twstring& path, bool replacing = false);
    // The workpiece, target, channel, tools, operations and moves of the interpreted program.
    void BuildProcess(NCInterpreter& interpreter, const Vornal::vnProcessID& process);
    void BuildWorkpiece(NCInterpreter& interpreter, const Vornal::vnProcessID& process);
    // For the process given, never the current selection: messages pumped by the import may have
    // changed that.
    void BuildOperations(NCInterpreter& interpreter, const Vornal::vnProcessID& process);

    // ---- The flags' doors ----
    // The user interface and the event handler change the flags only through these.

    // The drawn tool paths no longer show the simulation: the path overlay rebuilds them.
    void InvalidateToolpaths() { m_toolpathDirty = true; }
    // The path overlay has begun its rebuild from the simulation as it is now.
    void ToolpathsRebuilt() { m_toolpathDirty = false; }
    // The view's key: as Stop, without refreshing the user interface.
    void RequestStop() { m_stopRequested = true; }
    // For the event handler: whether the user asked to stop, which the request's answer clears.
    bool TakeStopRequest() { return std::exchange(m_stopRequested, false); }

    // ---- State shared with the view, the bars and the event handler ----

    std::unique_ptr<twVornalLibraryLoader> m_loader;
    misc::twAutoPointer<vnEventHandler> m_eventHandler;
    Properties m_settings;
    ProcessProperties m_processSettings;
    misc::twAutoPointer<Vornal::vnRemainingStockAreaDef> m_measurementDefinition;
    misc::twAutoPointer<Vornal::vnRemainingStockAreaDef> m_measurementResult;
    Vornal::vnColorList m_operationColors;
    SimulationIndex m_currentIndex;
    // The drawn tool paths must be rebuilt.
    bool m_toolpathDirty = false;
    // The main window is closing: a running time change ends at its next event.
    bool m_stopOnClose = false;
    // The user asked to stop; a request made while nothing runs ends the next run at its first event.
    bool m_stopRequested = false;
    // The library's blocking time call is running.
    bool m_simulationBusy = false;
    std::vector<PickedPointInfo> m_pickedPoints;
    std::vector<PickedLineInfo> m_pickedLines;
    bool m_savedAnimate = false;
    float m_savedUpdateRate = 100.0f;
    // Process number to the number of the channel its import made.
    std::map<int, int> m_processChannels;
    // Process number to the path of the file that brought it in, which may name the simulation.
    std::map<int, misc::twstring> m_processFiles;

private:
    enum class Library { Load, Given };
    CVornalApplicationDoc(twDocumentHost* host, Library library, const misc::twstring& moduleName,
                          Vornal::twVornalInterface* given);

    // The steps of a property edit; DispatchToObjects is false when the edit ends there.
    void DispatchPropertyChange(const misc::twstring& key, const twVariant& value, Properties* siblings);
    bool DispatchToObjects(const misc::twstring& key, const twVariant& value, Properties& siblings);
    void ApplyDocumentSetting(const misc::twstring& key, const twVariant& value);
    // A Boolean document setting.
    bool Flag(std::wstring_view key) const { return m_settings.Get(key).ToBool(); }
    // Drops what the view keeps drawn that the effects of an edit made stale.
    void DropStaleDrawings(SettingEffect effects);
    // Replaces every constrain contour by its image under the matrix, in order.
    void TransformMeasurementContours(const cadcam::tw3dMatrix<double>& matrix);

    // Shows the load failure and ends the program.
    void ReportLoadFailure(const misc::twstring& text);
    // The library's Reset after a report; its exceptions are traced and dropped.
    void ResetLibraryAfterReport();
    // Without a main window the process ends with exit code 1; otherwise the main window closes.
    void EndProgram();
    // Asks the question; on Cancel the status bar keeps the failure on its one line, without the
    // question, which is no longer open.
    void Report(const misc::twstring& question, const misc::twstring& status);
    // The command that answers the failures met at its own message-loop depth: the grid edit being
    // applied (with the setting's key), or the file command running (with its file, and the failures
    // it has met, the first of which it reports once it has ended). A failure inside a box or a pump
    // the command opened belongs to what ran there. The innermost such command owns them.
    struct GridEdit {
        misc::twstring key;
    };
    struct FileCommandRun {
        FileCommand command;
        misc::twstring path;
        std::optional<misc::twstring> failure;
        int failures = 0;
    };
    struct FailureOwner {
        std::variant<GridEdit, FileCommandRun> command;
        int loops = 0;
    };
    class FailureOwnerScope;
    // The command that owns a failure met now, or null.
    FailureOwner* OwnerOfFailure();
    // True when the failure is a command's: the grid edit's warning was shown, or the file command
    // took it to report it.
    bool TakenByCommand(const misc::twstring& reason);
    // The failures the file command running at this depth has met so far; -1 without one.
    int FileCommandFailures();
    // Throws the file command's first failure when it has met one since it had `failures`.
    void ResumeFileCommandFailure(int failures);
    // The message of a failed file command, and its icon.
    static misc::twstring FileFailureText(FileCommand command, const misc::twstring& path,
                                          const misc::twstring& reason);
    static platform::MessageIcon FileFailureIcon(FileCommand command);
    void EndRunningCall();
    // True (and a trace line) when an operation that changes the simulation must not run now.
    bool RefusedWhileRunning(std::wstring_view operation) const;

    // A blocking positioning of the library, guarded: status text and trace line, the event
    // handler's questions asked again, the busy flag set while `run` makes the blocking call, slider
    // and timeline moved to the time `reached` answers (the library's own, also on the status bar,
    // when the run ended early), the drawings that follow the stock dropped, and the time it took
    // traced. The caller holds the running call.
    void PositionSimulation(Vornal::twVornalInterface& library, const misc::twstring& status,
                            const misc::twstring& trace,
                            const std::function<void(Vornal::twVornalInterface&)>& run,
                            const std::function<float(Vornal::twVornalInterface&)>& reached);

    // What Stop and the time commands show at their end: the trees and grids filled again for the
    // current selection and the views invalidated.
    void RefreshUserInterface();

    // The time commands that jump with "Animate" off; the caller holds the running call.
    enum class Jump { ToEnd, ToNextOperation };
    void JumpTo(Jump jump);

    twDocumentHost* m_host = nullptr;
    Vornal::twVornalInterface* m_givenLibrary = nullptr;
    int m_runningCalls = 0;
    int m_nestedLoops = 0;
    bool m_resetAfterRunningCalls = false;
    bool m_endAfterRunningCalls = false;
    bool m_closeAfterRunningCalls = false;
    // Stop came inside a running call: its refresh of the user interface follows the call, unless
    // the call refreshes it itself.
    bool m_refreshAfterRunningCalls = false;
    std::optional<GridEdit> m_gridEdit;
    // A program is handed to the library on trial, beside the simulation it is to replace.
    bool m_programOnTrial = false;
    std::optional<FailureOwner> m_failureOwner;

    // Counts a nested message loop while it lives.
    class NestedLoop;

    // ---- Files, commands and the NC import ----

    // Replaces whatever bag the process had by the process defaults.
    void SetNewProcessBag(const Vornal::vnProcessID& process);
    // How far an import goes: a trial hands the library the whole program and takes it back.
    enum class ImportRun { Trial, Whole };
    // The steps of an import after its program was read, in a new process; whatever fails (false
    // when the build failed and was reported, or an exception) takes the process back again.
    bool ImportProcess(NCInterpreter& interpreter, const misc::twstring& path, ImportRun run);
    // Names the process and hands the library the program's objects and settings; false when the
    // build failed and was reported.
    bool HandOverProcess(NCInterpreter& interpreter, const misc::twstring& path,
                         const Vornal::vnProcessID& process);
    // Positions the process at its start, reads back its settings and makes it valid.
    bool FinishImportedProcess(const misc::twstring& path, const Vornal::vnProcessID& process);
    // What an import replaced, and whether the library held anything before it.
    struct ImportUndo {
        Vornal::vnProcessID process;
        SimulationIndex selection;
        // None: the setting was not there.
        std::optional<twVariant> simulationName;
        bool emptyLibrary = false;
    };
    // Takes a failed import's process out of the library and the document, and gives back what it
    // replaced.
    void UndoImport(const ImportUndo& undo);
    // The document's state of one process: bag, channel, title and picks.
    void ForgetProcess(const Vornal::vnProcessID& process);
    // The measurement's definition and result as every reset leaves them.
    void ResetMeasurement();
    // The document's part of a reset: process bags, selection, measurement, picks, the event
    // handler's flags and the user interface; the library is left alone.
    void ForgetSimulation();
    // Throws what the program's move records would fail on in BuildMoves (a missing tool, a tool
    // axis of zero, a tool beyond those defined, a move the library's guard refuses, a wire's upper
    // guide beyond the limits), before anything of the program reaches the library.
    void CheckMoveRecords(const NCInterpreter& interpreter);
    // The moves of the program's move records, each added to the operation of its record's tool.
    // Throws where the library refuses one.
    void BuildMoves(const NCInterpreter& interpreter, const std::vector<Vornal::vnOperationID>& operations);
    // A call of the build that the library refuses when it would carry a move out of reach. A
    // program on trial beside the simulation it is to replace is not judged by that simulation's
    // placements, which go with it: such a refusal leaves the call out. Whether the call was made.
    bool UnderPlacementsInForce(const std::function<void()>& call) const;

    // The simulation is a new one, from the file opened (none: from nothing): it has no path yet.
    void StartNewSimulation(const std::optional<misc::twstring>& openedPath);
    // A new simulation from nothing, with the untitled document's name.
    void BecomeUntitled();
    // The title names the simulation as Save writes it, or proposes to: by the file saved to, else
    // the one proposed; the untitled document's name before either.
    void ShowSimulationName();

    misc::twstring m_title;
    misc::twstring m_pathName;
    misc::twstring m_proposedPathName;
};

class CVornalApplicationDoc::FailureOwnerScope {
public:
    FailureOwnerScope(CVornalApplicationDoc& document, std::variant<GridEdit, FileCommandRun> command)
        : m_document(document),
          m_outer(std::exchange(document.m_failureOwner,
                                FailureOwner{std::move(command), document.m_nestedLoops})) {}
    ~FailureOwnerScope() {
        if (!m_ended)
            End();
    }
    FailureOwnerScope(const FailureOwnerScope&) = delete;
    FailureOwnerScope& operator=(const FailureOwnerScope&) = delete;

    // The command as it ended; the outer owner owns the failures again.
    FailureOwner End() {
        m_ended = true;
        return *std::exchange(m_document.m_failureOwner, std::move(m_outer));
    }

private:
    CVornalApplicationDoc& m_document;
    std::optional<FailureOwner> m_outer;
    bool m_ended = false;
};

template <class Body>
bool CVornalApplicationDoc::RunEdit(std::wstring_view key, Body&& body) {
    const FailureOwnerScope scope(*this, GridEdit{misc::twstring(key)});
    return RunGuarded(std::forward<Body>(body));
}

template <class Body>
bool CVornalApplicationDoc::RunGuarded(Body&& body) {
    try {
        body();
        return true;
    } catch (const misc::twException& e) {
        ReportLibraryException(e);
    } catch (...) {
        ReportUnknownException();
    }
    return false;
}
