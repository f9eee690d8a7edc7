/*
 * Builds the application's document around the simulation library and decides what happens to each
 * failure met in a library call. The constructor loads the library or takes a given one, hands it
 * the event handler, and then sets the operation colours and default settings. A failure goes to
 * the grid edit or file command that owns it at the current message-loop depth, and otherwise to a
 * box that offers to quit. RunningCall counts m_runningCalls and NestedLoop counts m_nestedLoops.
 * A reset, end or close asked for inside a running call is stored in flags, and EndRunningCall
 * carries it out once the outermost call has returned.
 */
#include "document/VornalApplicationDoc.h"

#include "document/AppTrace.h"
#include "document/SettingsKeys.h"
#include "document/SettingsTable.h"
#include "document/vnEventHandler.h"

#include <utility>

namespace {

// The reason of a failure that is no exception of the library's or the application's own.
const wchar_t* const UnknownFailure = L"an unknown failure occurred.";

// Shown by ReportLoadFailure, either alone or with the loader's exception message after
// "\nMessage: ".
const wchar_t* const LoadFailed =
    L"Loading of the manager interface dll (twVornal.dll) failed! Application will exit.";

// The 24 operation colours repeat these eight.
constexpr unsigned char OperationPalette[8][3] = {{247, 202, 98}, {98, 247, 127}, {98, 143, 247},
                                                  {247, 98, 218}, {179, 247, 98}, {98, 247, 240},
                                                  {165, 98, 247}, {247, 98, 105}};
// Each index k takes palette entry k % 8, so operation 10 gets the third entry, as do operations 2
// and 18.
constexpr int OperationColorCount = 24;

// The status bar's one line: the text's lines joined by blanks, empty ones dropped.
misc::twstring OnOneLine(const misc::twstring& text) {
    misc::twstring line;
    std::size_t start = 0;
    // The test is <= rather than < so that a last line without a line break is still read; once
    // end is the text's size, start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", start);
        if (end == misc::twstring::npos)
            end = text.size();
        // The search may run past end; a blank or empty line gives first >= end (or npos) and adds
        // nothing. Trace for L"a\r\n b ": "a" is read, the empty piece between \r and \n is
        // dropped, and " b " adds "b", giving "a b".
        const std::size_t first = text.find_first_not_of(L" \t", start);
        if (first < end) {
            // Cannot fall below first, because text[first] is not a blank and first <= end - 1.
            const std::size_t last = text.find_last_not_of(L" \t", end - 1);
            if (!line.empty())
                line += L' ';
            line.append(text, first, last + 1 - first);
        }
        start = end + 1;
    }
    return line;
}

// A function-local static, built on first use and shared by every document that has no host.
twSilentDocumentHost& SilentHost() {
    static twSilentDocumentHost host;
    return host;
}

} // namespace

// Counts a message loop for as long as the object lives. OwnerOfFailure compares this count with
// the depth a command was started at.
class CVornalApplicationDoc::NestedLoop {
public:
    explicit NestedLoop(CVornalApplicationDoc& document) : m_document(document) {
        ++m_document.m_nestedLoops;
    }
    ~NestedLoop() { --m_document.m_nestedLoops; }
    NestedLoop(const NestedLoop&) = delete;
    NestedLoop& operator=(const NestedLoop&) = delete;

private:
    CVornalApplicationDoc& m_document;
};

CVornalApplicationDoc::CVornalApplicationDoc(twDocumentHost* host)
    : CVornalApplicationDoc(host, Library::Load, L"twVornal.dll", nullptr) {}

CVornalApplicationDoc::CVornalApplicationDoc(twDocumentHost* host, const misc::twstring& moduleName)
    : CVornalApplicationDoc(host, Library::Load, moduleName, nullptr) {}

CVornalApplicationDoc::CVornalApplicationDoc(twDocumentHost* host, Vornal::twVornalInterface& library)
    : CVornalApplicationDoc(host, Library::Given, L"", &library) {}

// Construction goes on after a failed load. The handler, colours and settings are still set up, so
// the document stays readable.
CVornalApplicationDoc::CVornalApplicationDoc(twDocumentHost* host, Library library,
                                             const misc::twstring& moduleName,
                                             Vornal::twVornalInterface* given)
    : m_host(host) {
    AppTrace(L"CVornalApplicationDoc::CVornalApplicationDoc()");
    m_loader = std::make_unique<twVornalLibraryLoader>();
    m_simulationBusy = false;

    // A given library is never loaded. The loader stays empty, and GetManager returns the given
    // object first.
    if (library == Library::Given) {
        m_givenLibrary = given;
    } else {
        try {
            if (!m_loader->Load(moduleName))
                ReportLoadFailure(LoadFailed);
        } catch (const misc::twException& e) {
            ReportLoadFailure(misc::twstring(LoadFailed) + L"\nMessage: " + e.GetFullMessage());
        } catch (...) {
            ReportLoadFailure(LoadFailed);
        }
    }

    // The handler exists even without a library, so that the flags can always be set.
    m_eventHandler = misc::twAutoPointer<vnEventHandler>(new vnEventHandler(*this));
    // Stays false when there is no library or when SetEventHandler threw. Collision modes are
    // applied only when it is true.
    bool handlerSet = false;
    if (Vornal::twVornalInterface* manager = GetManager())
        handlerSet = RunGuarded([&] {
            // A converting copy: one count block, which deletes the handler as a vnEventHandler.
            manager->SetEventHandler(misc::twAutoPointer<Vornal::twVNEventHandler>(m_eventHandler));
        });

    // A document that goes on after a failed start keeps its colours and settings readable.
    for (int k = 0; k < OperationColorCount; ++k) {
        const unsigned char* rgb = OperationPalette[k % 8];
        m_operationColors.AddColor(static_cast<float>(k),
                                   Vornal::vnColor(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f));
    }
    m_stopOnClose = false;
    m_stopRequested = false;
    m_simulationBusy = false;
    // Sets the settings bag's defaults before ApplyCollisionModes runs below.
    SetDefaultProperties();
    if (handlerSet)
        RunGuarded([&] { ApplyCollisionModes(); });
}

CVornalApplicationDoc::~CVornalApplicationDoc() {
    AppTrace(L"CVornalApplicationDoc::~CVornalApplicationDoc()");
    // The library may share them: released while it still exists.
    m_measurementResult.Reset();
    m_measurementDefinition.Reset();
    // Frees the interface object, and with it the library's reference to the event handler; the
    // document's own reference is destroyed last of the members.
    m_loader.reset();
}

twDocumentHost& CVornalApplicationDoc::Host() const {
    return m_host != nullptr ? *m_host : SilentHost();
}

// The given library takes precedence. After the destructor has reset the loader, this returns
// null.
Vornal::twVornalInterface* CVornalApplicationDoc::GetManager() const {
    if (m_givenLibrary != nullptr)
        return m_givenLibrary;
    return m_loader ? m_loader->GetManager() : nullptr;
}

// Fetches the full ID list only to count it; without a library the count is 0.
unsigned CVornalApplicationDoc::GetProcessCount() const {
    const Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return 0;
    std::vector<Vornal::vnProcessID> processes;
    manager->GetProcessIDs(processes);
    return static_cast<unsigned>(processes.size());
}

bool CVornalApplicationDoc::OperationExists(const Vornal::vnOperationID& operation) const {
    const Vornal::twVornalInterface* manager = GetManager();
    return manager != nullptr && manager->OperationExists(operation);
}

bool CVornalApplicationDoc::GetAnimate() const {
    return m_settings.Get(SettingsKeys::Animate).ToBool();
}

// ---- Failure reports ----

void CVornalApplicationDoc::ReportLibraryException(misc::twException e) {
    const misc::twstring reason = e.GetErrorMessage();
    // A failure owned by a grid edit or a file command never reaches the quit question.
    if (TakenByCommand(reason))
        return;
    // The question carries the full reason. The status bar, shown only on Cancel, gets it as one
    // line.
    Report(L"Exception in Vornal:\n\n" + reason + L"\n\nQuit application?",
           L"Exception in Vornal: " + OnOneLine(reason));
}

void CVornalApplicationDoc::ReportUnknownException() {
    if (TakenByCommand(UnknownFailure))
        return;
    Report(L"UNKNOWN EXCEPTION during Vornal call\nQuit application?",
           L"UNKNOWN EXCEPTION during Vornal call");
}

CVornalApplicationDoc::FailureOwner* CVornalApplicationDoc::OwnerOfFailure() {
    // A command owns failures only at the loop depth it started at. If a file command began at
    // depth 0 and a box it opened raised the depth to 1, a failure inside that box is reported
    // normally.
    if (!m_failureOwner || m_failureOwner->loops != m_nestedLoops)
        return nullptr;
    return &*m_failureOwner;
}

bool CVornalApplicationDoc::TakenByCommand(const misc::twstring& reason) {
    FailureOwner* owner = OwnerOfFailure();
    if (owner == nullptr)
        return false;
    if (const GridEdit* edit = std::get_if<GridEdit>(&owner->command)) {
        // The grid's refusal is shown at once, and the edit is not applied.
        RefuseEdit(SettingsTable::NotApplied(edit->key, reason));
        return true;
    }
    // The command goes on to where it stops at the failure; its first is what the user reads.
    FileCommandRun& run = std::get<FileCommandRun>(owner->command);
    // The post-increment records only the first reason. A later failure with a different reason is
    // traced, and one with the same reason is only counted.
    if (run.failures++ == 0)
        run.failure = reason;
    else if (reason != *run.failure)
        AppTrace(L"WARNING: a further failure of the command on '" + run.path + L"': " + reason);
    return true;
}

int CVornalApplicationDoc::FileCommandFailures() {
    const FailureOwner* owner = OwnerOfFailure();
    const FileCommandRun* run = owner != nullptr ? std::get_if<FileCommandRun>(&owner->command) : nullptr;
    // Also -1 when the owner is a grid edit rather than a file command.
    return run != nullptr ? run->failures : -1;
}

void CVornalApplicationDoc::ResumeFileCommandFailure(int failures) {
    if (failures < 0 || FileCommandFailures() <= failures)
        return;
    // Used with a count saved before a guarded call. If the count was 0 and the call failed, it is
    // now 1, and the first reason is thrown with code 0 so the command can undo what it began. A
    // negative saved count means there was no command, and nothing is thrown.
    throw misc::twException(0, *std::get<FileCommandRun>(OwnerOfFailure()->command).failure);
}

bool CVornalApplicationDoc::RunFileCommand(FileCommand command, const misc::twstring& path,
                                           const std::function<void()>& body) {
    // Installs this command as owner at the current depth. The outer owner comes back on End or
    // when the scope is destroyed.
    FailureOwnerScope scope(*this,
                            FileCommandRun{.command = command, .path = path, .failure = {}, .failures = 0});
    try {
        body();
    } catch (const misc::twException& e) {
        // An exception that escapes the body counts as a failure like one reported from inside it.
        TakenByCommand(e.GetErrorMessage());
    } catch (...) {
        TakenByCommand(UnknownFailure);
    }
    // Copies the run out before the outer owner takes back failures; the message boxes below count
    // as failures of that outer owner.
    const FileCommandRun run = std::get<FileCommandRun>(scope.End().command);
    if (!run.failure)
        return true;
    // The user's OK is the only answer: the failed time change the busy flag stood for is over.
    m_simulationBusy = false;
    // Reaching this line means at least one failure was met; the first one is what the message
    // names.
    const misc::twstring text = FileFailureText(command, path, *run.failure);
    AppTrace(L"WARNING: " + text);
    if (Host().HasMainWindow())
        Host().SetStatusText(OnOneLine(text));
    // Has an OK button only. It opens a nested loop that is counted like every other box.
    ShowMessage(text, FileFailureIcon(command));
    return false;
}

void CVornalApplicationDoc::Report(const misc::twstring& question, const misc::twstring& status) {
    AppTrace(question);
    // Cancel by default: a key pressed without reading must never end the program with the work.
    if (AskOkCancel(question, platform::MessageIcon::Warning, platform::Answer::Cancel) !=
        platform::Answer::Ok) {
        if (Host().HasMainWindow())
            Host().SetStatusText(status);
        return;
    }
    // On OK, the busy flag is cleared before the reset or the deferred reset.
    m_simulationBusy = false;
    if (HasRunningCall()) {
        // The library is never reset or freed under its own call: the running call ends at its next
        // event, and the reset and the end follow when the outermost running call has returned.
        m_stopOnClose = true;
        m_resetAfterRunningCalls = true;
        m_endAfterRunningCalls = true;
        return;
    }
    // With no running call on the stack, the reset and the end happen at once.
    ResetLibraryAfterReport();
    EndProgram();
}

void CVornalApplicationDoc::ReportLoadFailure(const misc::twstring& text) {
    // No question is asked; a load failure always ends the program.
    ShowMessage(text, platform::MessageIcon::Warning);
    EndProgram();
}

void CVornalApplicationDoc::ResetLibraryAfterReport() {
    // Without a library there is nothing to reset.
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return;
    try {
        manager->Reset();
    } catch (const misc::twException& e) {
        AppTrace(L"EXCEPTION: Reset after a report failed: " + e.GetFullMessage());
    } catch (...) {
        AppTrace(L"EXCEPTION: Reset after a report failed.");
    }
}

void CVornalApplicationDoc::EndProgram() {
    // Without a main window, the host ends the process with exit code 1.
    if (Host().HasMainWindow())
        Host().CloseMainWindow();
    else
        Host().EndProcess(1);
}

// ---- Running calls ----

CVornalApplicationDoc::RunningCall::RunningCall(CVornalApplicationDoc& document) : m_document(document) {
    // Its destructor calls EndRunningCall, which decrements the count.
    ++m_document.m_runningCalls;
}

CVornalApplicationDoc::RunningCall::~RunningCall() {
    m_document.EndRunningCall();
}

void CVornalApplicationDoc::EndRunningCall() {
    // Only the outermost call, the one that takes the count to 0, performs the deferred work.
    if (--m_runningCalls > 0)
        return;
    try {
        // The refresh flag is cleared even when an end or a close wins over it. The reset runs
        // first, then exactly one of end, close or refresh.
        const bool refresh = std::exchange(m_refreshAfterRunningCalls, false);
        if (std::exchange(m_resetAfterRunningCalls, false))
            ResetLibraryAfterReport();
        if (std::exchange(m_endAfterRunningCalls, false)) {
            m_closeAfterRunningCalls = false;
            EndProgram();
        } else if (std::exchange(m_closeAfterRunningCalls, false) && Host().HasMainWindow()) {
            Host().CloseMainWindow();
        } else if (refresh) {
            RefreshUserInterface();
        }
    } catch (...) {
        // Catches everything because this runs from a destructor, where an escaping exception
        // would end the program.
        AppTrace(L"EXCEPTION: ending the program after the simulation stopped failed.");
    }
}

CVornalApplicationDoc::SimulationChange::SimulationChange(CVornalApplicationDoc& document,
                                                          std::wstring_view operation, Needs needs,
                                                          Runs runs) {
    // On each early return, m_allowed stays false and no RunningCall is held.
    if (document.RefusedWhileRunning(operation))
        return;
    if (needs == Needs::Library) {
        m_library = document.GetManager();
        if (m_library == nullptr)
            return;
    }
    // When the operation is a running call itself, its RunningCall lives as long as this guard.
    if (runs == Runs::AsRunningCall)
        m_running.emplace(document);
    m_allowed = true;
}

bool CVornalApplicationDoc::RefusedWhileRunning(std::wstring_view operation) const {
    // Refuses only when both counts are non-zero. An operation called directly from a running
    // call's own code, with no box or pump between them, passes.
    if (m_runningCalls == 0 || m_nestedLoops == 0)
        return false;
    AppTrace(L"WARNING: " + misc::twstring(operation) + L" refused while the simulation runs.");
    return true;
}

bool CVornalApplicationDoc::CanCloseMainWindow() {
    // A close already waiting for the running calls has had its answer.
    if (m_closeAfterRunningCalls)
        return false;
    // Asks only while the time call runs. No returns false before m_stopOnClose is set, so nothing
    // changes.
    if (m_simulationBusy && AskYesNo(L"The simulation is currently running, close application anyway?",
                                     platform::MessageIcon::Question) == platform::Answer::No)
        return false;
    m_stopOnClose = true;
    if (HasRunningCall()) {
        // Once the outermost running call returns, EndRunningCall closes the main window through
        // the host.
        m_closeAfterRunningCalls = true;
        return false;
    }
    return true;
}

// ---- The user ----

void CVornalApplicationDoc::ShowMessage(const misc::twstring& text, platform::MessageIcon icon) {
    NestedLoop loop(*this);
    // The text is converted to UTF-8 for the platform's messages, and ApplicationTitle is the
    // caption.
    platform::GetUserMessages()->Show(ApplicationTitle, misc::ToUtf8(text), icon);
}

platform::Answer CVornalApplicationDoc::AskOkCancel(const misc::twstring& text, platform::MessageIcon icon,
                                                    platform::Answer defaultAnswer) {
    NestedLoop loop(*this);
    return platform::GetUserMessages()->AskOkCancel(ApplicationTitle, misc::ToUtf8(text), icon,
                                                    defaultAnswer);
}

platform::Answer CVornalApplicationDoc::AskYesNo(const misc::twstring& text, platform::MessageIcon icon,
                                                 platform::Answer defaultAnswer,
                                                 platform::Dismissal dismissal) {
    NestedLoop loop(*this);
    return platform::GetUserMessages()->AskYesNo(ApplicationTitle, misc::ToUtf8(text), icon, defaultAnswer,
                                                 dismissal);
}

platform::Answer CVornalApplicationDoc::AskAbortRetryIgnore(const misc::twstring& text,
                                                            platform::MessageIcon icon) {
    NestedLoop loop(*this);
    return platform::GetUserMessages()->AskAbortRetryIgnore(ApplicationTitle, misc::ToUtf8(text), icon,
                                                            platform::Answer::Abort);
}

std::optional<misc::twstring> CVornalApplicationDoc::ChooseFile(const platform::FileRequest& request) {
    NestedLoop loop(*this);
    const std::optional<std::string> path = platform::GetFileChooser()->Choose(request);
    if (!path)
        return std::nullopt;
    // The chosen path arrives as bytes and is converted to the document's string type.
    return misc::PathFromBytes(*path);
}

bool CVornalApplicationDoc::PumpMessages() {
    NestedLoop loop(*this);
    // Counting the pump as a nested loop means commands it runs inside a running call are refused
    // by RefusedWhileRunning.
    return Host().PumpMessages();
}
