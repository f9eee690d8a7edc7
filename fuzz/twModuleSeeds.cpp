/*
 * Builds seed saved simulations by driving a real CVornalApplicationDoc through SeedSession. Each
 * example program, in name order, is opened into a new document and saved; then two composed
 * scenarios are saved, and the second of them is recorded. SeedMessages is installed as the
 * document's user messages for the whole session, collects the texts of errors, warnings and
 * OK/Cancel prompts, and each session step calls its Check afterwards, so the first failure
 * becomes a std::runtime_error naming that step. Library exceptions that escape are turned into
 * std::runtime_error with their full message.
 */
#include "twModuleSeeds.h"

#include "document/VornalApplicationDoc.h"

#include "misc/twException.h"
#include "platform/testing/twScriptedFileChooser.h"
#include "platform/twUserMessages.h"
#include "twVornalInterface/vnKinematicNode.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace fuzz {

namespace {

namespace fs = std::filesystem;
using namespace Vornal;

// Adds every program, runs every simulation to its end without asking, and keeps what went
// wrong: the failures the document reports to the user (a library exception asks whether to quit).
class SeedMessages : public platform::UserMessages {
public:
    // Only errors and warnings count as failures; information and other icons are dropped.
    void Show(const std::string&, const std::string& text, platform::MessageIcon icon) override {
        if (icon == platform::MessageIcon::Error || icon == platform::MessageIcon::Warning)
            failures_.push_back(text);
    }
    // An OK/Cancel prompt is recorded as a failure and declined, so the run neither waits nor goes
    // on as if it had been accepted.
    platform::Answer AskOkCancel(const std::string&, const std::string& text, platform::MessageIcon,
                                 platform::Answer) override {
        failures_.push_back(text);
        return platform::Answer::Cancel;
    }
    // Every yes/no question is answered Yes, so a prompt never stops an unattended run.
    platform::Answer AskYesNo(const std::string&, const std::string&, platform::MessageIcon, platform::Answer,
                              platform::Dismissal) override {
        return platform::Answer::Yes;
    }
    // Abort/Retry/Ignore is answered Ignore without recording anything.
    platform::Answer AskAbortRetryIgnore(const std::string&, const std::string&, platform::MessageIcon,
                                         platform::Answer) override {
        return platform::Answer::Ignore;
    }

    // Throws with the step's name and the first failure since the last check.
    void Check(const std::string& step) {
        // Only the first failure is reported, but all of them are cleared, so the next step starts
        // with an empty list and is not blamed for an earlier one.
        if (!failures_.empty()) {
            const std::string first = failures_.front();
            failures_.clear();
            throw std::runtime_error(step + ": " + first);
        }
    }

private:
    std::vector<std::string> failures_;
};

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Drives the module through the document, one saved simulation per scenario.
class SeedSession {
public:
    // The library comes from the document's manager; without it no scenario can run, so
    // construction fails at once.
    SeedSession(const fs::path& sourceDir, const fs::path& scratchDir)
        : examples_(sourceDir / "examples"), scratch_(scratchDir) {
        if (library_ == nullptr)
            throw std::runtime_error("the simulation library module did not load");
    }

    // Messages are checked before the return value, so a reported reason takes precedence over the
    // generic "failed".
    void Open(const std::string& example) {
        const bool opened = document_.OnOpenDocument(misc::FromUtf8((examples_ / example).string()));
        messages_->Check("opening " + example);
        if (!opened)
            throw std::runtime_error("opening " + example + " failed");
    }

    // A scripted chooser installed for this scope answers the file dialog that
    // OnReadMachineDefinition opens with the one machine path, relative to the examples folder.
    void ReadMachine(const std::string& example) {
        const auto chooser = std::make_shared<platform::ScriptedFileChooser>(
            std::vector<std::optional<std::string>>{(examples_ / example).string()});
        const platform::ScopedFileChooser installed(chooser);
        document_.OnReadMachineDefinition();
        messages_->Check("reading the machine " + example);
    }

    void PlayToEnd() {
        document_.OnSimulationSetToEnd();
        messages_->Check("playing to the end");
    }

    // Besides the new document, the library's kinematics are reset before the check.
    void New() {
        document_.OnNewDocument();
        library_->ResetKinematics();
        messages_->Check("a new document");
    }

    // Writes scratch_/name.vnap and returns the bytes read back from it. For example,
    // "milling_cube" becomes milling_cube.vnap.
    ModuleSeed Save(const std::string& name) {
        const fs::path path = scratch_ / (name + ".vnap");
        const bool saved = document_.OnSaveDocument(misc::FromUtf8(path.string()));
        messages_->Check("saving " + name);
        if (!saved)
            throw std::runtime_error("saving " + name + " failed");
        return {name, ReadBytes(path)};
    }

    twVornalInterface& Library() { return *library_; }
    float EndTime() { return document_.GetSimulationEndTime(); }

private:
    fs::path examples_;
    fs::path scratch_;
    // These members are initialised in declaration order: messages_ exists before installed_
    // installs it, document_ is built while it is installed, and library_ is read from the already
    // constructed document_. Reordering them would read an unbuilt member.
    std::shared_ptr<SeedMessages> messages_ = std::make_shared<SeedMessages>();
    platform::ScopedUserMessages installed_{messages_};
    CVornalApplicationDoc document_;
    twVornalInterface* library_ = document_.GetManager();
};

// Calls a const list member of the library that fills a vector, and returns the vector, e.g.
// Ids<vnProcessID>(library, &twVornalInterface::GetProcessIDs).
template <class Id>
std::vector<Id> Ids(twVornalInterface& library, void (twVornalInterface::*list)(std::vector<Id>&) const) {
    std::vector<Id> ids;
    (library.*list)(ids);
    return ids;
}

// Several processes of every kind on their channels, with synchronous positions between them
// (one with chunk detection), a workpiece moved from one of them on, and clamp points.
void SeveralProcesses(SeedSession& session) {
    // The four programs are opened into one document with no new document in between.
    for (const char* example : {"milling_cube.nc", "turning_cylinder.nc", "wire_cutting.nc", "stl_stock.nc"})
        session.Open(example);
    twVornalInterface& library = session.Library();
    // With an end time of 90, the positions are 30 and 60; only the second sets flag2.
    const float end = session.EndTime();
    vnSynchronousPosition third(end / 3);
    library.SetSynchronousPosition(third, true);
    vnSynchronousPosition chunks(2 * end / 3);
    chunks.flag2 = true;
    library.SetSynchronousPosition(chunks, false);
    // Uses front() and back() without a check, so the opened programs must yield at least one
    // process and one channel.
    const auto processes = Ids<vnProcessID>(library, &twVornalInterface::GetProcessIDs);
    library.SetWorkpieceOrigin(processes.front(), third, vnOrigin({0, 0, 5}, 30, {0, 0, 1}));
    library.SetFixtures(processes.front(), {{1, 2, 3}, {4, 5, 6}});
    const auto channels = Ids<vnChannelID>(library, &twVornalInterface::GetChannelIDs);
    library.SetChannelTransform(channels.back(), vnOrigin({10, 0, 0}, 90, {1, 0, 0}));
}

// The example machine around a program: its axes, mesh chains and process, nodes added by hand
// (a free node placed over time and linked to an operation, nodes for a tool and a process, a
// turned axis), collision checks of tools and the stock with safety distances, played to the end
// so that every check runs.
void MachineAroundAProgram(SeedSession& session) {
    session.Open("generic_tool.nc");
    session.ReadMachine("machine/three-axis-mill.xml");
    twVornalInterface& library = session.Library();
    const auto nodes = Ids<vnNodeID>(library, &twVornalInterface::GetKinematicNodeIDs);
    const auto tools = Ids<vnToolID>(library, &twVornalInterface::GetToolIDs);
    const auto operations = Ids<vnOperationID>(library, &twVornalInterface::GetOperationIDs);
    const auto processes = Ids<vnProcessID>(library, &twVornalInterface::GetProcessIDs);
    // Every list is indexed with front() below, so an empty one is refused here with a readable
    // message.
    if (nodes.empty() || tools.empty() || operations.empty() || processes.empty())
        throw std::runtime_error("the machine around the program has no nodes, tools or operations");

    // The free node has two origins, at time 0 and at half the end time, so its placement changes
    // over time. It hangs from the first node and is linked to the first operation.
    misc::twAutoPointer<vnKinematicFreeNode> free(new vnKinematicFreeNode);
    free->SetName(L"Fixture plate");
    free->SetParent(nodes.front());
    free->origins.AddOrigin(vnSynchronousPosition(0), vnOrigin({0, 0, 1}, 0, {0, 0, 1}));
    free->origins.AddOrigin(vnSynchronousPosition(session.EndTime() / 2), vnOrigin({5, 0, 1}, 15, {0, 0, 1}));
    free->operation = operations.front();
    // The plate's ID becomes the parent of the turned axis and of the process node, and the axis
    // in turn carries the tool node.
    const vnNodeID plate = library.AddKinematicNode(misc::twAutoPointer<vnKinematicNode>(free));
    misc::twAutoPointer<vnKinematicAxisNode> turn(new vnKinematicAxisNode);
    turn->SetName(L"A");
    turn->SetParent(plate);
    turn->direction = {1, 0, 0};
    turn->position = {0, 0, 10};
    turn->value = 30;
    const vnNodeID axis = library.AddKinematicNode(misc::twAutoPointer<vnKinematicNode>(turn));
    misc::twAutoPointer<vnKinematicToolNode> tool(new vnKinematicToolNode);
    tool->SetName(L"Tool");
    tool->SetParent(axis);
    tool->tool = tools.front();
    library.AddKinematicNode(misc::twAutoPointer<vnKinematicNode>(tool));
    misc::twAutoPointer<vnKinematicProcessNode> process(new vnKinematicProcessNode);
    process->SetName(L"Part");
    process->SetParent(plate);
    process->process = processes.front();
    library.AddKinematicNode(misc::twAutoPointer<vnKinematicNode>(process));

    // Tools get two safety distances and workpieces one; every tool and every process joins the
    // collision scene.
    for (const vnToolID& id : tools) {
        library.EnableToolCollisionCheck(id, {0.5f, 1.0f});
        library.AddToolToCollisionScene(id);
    }
    for (const vnProcessID& id : processes) {
        library.EnableWorkpieceCollisionCheck(id, {0.25f});
        library.AddWorkpieceToCollisionScene(id);
    }
    // Playing to the end after setting a synchronous position at half the end time makes every
    // collision check run before the machine is saved.
    library.SetSynchronousPosition(vnSynchronousPosition(session.EndTime() / 2), true);
    session.PlayToEnd();
}

} // namespace

// The session is built outside the try, so its own std::runtime_error passes through unchanged.
// Recording covers only the machine scenario and is stopped after it has been saved.
std::vector<ModuleSeed> MakeModuleSeeds(const fs::path& sourceDir, const fs::path& scratchDir,
                                        const fs::path& recordingPath) {
    fs::create_directories(scratchDir);
    fs::create_directories(recordingPath.parent_path());
    SeedSession session(sourceDir, scratchDir);
    std::vector<ModuleSeed> seeds;
    try {
        std::vector<fs::path> programs;
        for (const auto& entry : fs::directory_iterator(sourceDir / "examples"))
            if (entry.path().extension() == ".nc")
                programs.push_back(entry.path().filename());
        // Sorting by file name gives the seeds the same order on every run.
        std::sort(programs.begin(), programs.end());
        for (const fs::path& program : programs) {
            session.New();
            session.Open(program.string());
            // The seed is named after the program's stem, e.g. "milling_cube.nc" gives
            // "milling_cube".
            seeds.push_back(session.Save(program.stem().string()));
        }
        session.New();
        SeveralProcesses(session);
        seeds.push_back(session.Save("several-processes"));
        session.New();
        session.Library().StartRecording(misc::FromUtf8(recordingPath.string()));
        MachineAroundAProgram(session);
        seeds.push_back(session.Save("machine"));
        session.Library().StopRecording();
    } catch (const misc::twException& e) {
        throw std::runtime_error("the simulation library refused: " + misc::ToUtf8(e.GetFullMessage()));
    }
    return seeds;
}

} // namespace fuzz
