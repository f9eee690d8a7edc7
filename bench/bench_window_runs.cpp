// What a run without animation costs in the main window: Set to end of a program opened in the
// application's window, beside the same document run without a window (its host shows nothing and
// does not pump, the events go on), measured in the same process, with the module the application
// loads. Programs: a generated relief of about 400 update events, a generated long relief of about
// 1,500, and the helix of radius 1 m and 10,000 turns (LongMoves, twBenchPrograms.h). For each: the
// events, both times, the window's time per event above the run's, the goal (at most twice the run
// without a window plus 0.3 s), how often the toolkit ran during the run in the window and the
// longest it went without running. Then Stop and the window's close button 0.5 s into the helix
// (closing answers the running question with Yes): how long after them the run ended, and the
// window was gone.
//
//   bench_window_runs
//
// It needs a display: without one it runs itself on a virtual screen (xvfb-run).

#include "twBenchPrograms.h"
#include "twBenchSnapshot.h"

#include "MainFrm.h"
#include "VornalApplicationApp.h"
#include "twVNCommands.h"

#include "document/VornalApplicationDoc.h"

#include "misc/twTrace.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The document's host without a window: nothing shows and nothing is pumped, and the events go on.
class WindowlessHost final : public twSilentDocumentHost {
public:
    bool HasMainWindow() const override { return true; }
    bool PumpMessages() override {
        ++events;
        return true;
    }
    std::size_t events = 0;
};

// The user's answers: Yes to the question whether to close during a run, the default to the rest.
class Answers final : public platform::StandardErrorMessages {
public:
    platform::Answer AskYesNo(const std::string&, const std::string&, platform::MessageIcon, platform::Answer,
                              platform::Dismissal) override {
        return platform::Answer::Yes;
    }
};

struct Windowless {
    double seconds = 0;
    std::size_t events = 0;
};

Windowless RunWithoutWindow(const std::filesystem::path& program) {
    WindowlessHost host;
    CVornalApplicationDoc document(&host);
    if (!document.OnOpenDocument(misc::PathFromBytes(program.string())))
        return {};
    host.events = 0;
    const Clock::time_point start = Clock::now();
    document.OnSimulationSetToEnd();
    return {Seconds(Clock::now() - start), host.events};
}

// How often the toolkit ran while the library's time call ran: a timer that is due every few
// milliseconds fires only when the toolkit runs.
class ToolkitTurns {
public:
    explicit ToolkitTurns(const CVornalApplicationDoc& document) : m_document(document) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_document.m_simulationBusy)
                m_turns.push_back(Clock::now());
        });
        m_timer.Start(2);
    }
    std::size_t Count() const { return m_turns.size(); }
    double LongestGap() const {
        Clock::duration longest{};
        for (std::size_t i = 1; i < m_turns.size(); ++i)
            longest = std::max(longest, m_turns[i] - m_turns[i - 1]);
        return Seconds(longest);
    }

private:
    const CVornalApplicationDoc& m_document;
    wxTimer m_timer;
    std::vector<Clock::time_point> m_turns;
};

// When the document's time change ended: the moment of its closing trace line.
class RunEnd {
public:
    RunEnd()
        : m_capture(misc::SetTraceSink([this](const std::string& line) {
              if (line.find(". Done in ") != std::string::npos)
                  m_end = Clock::now();
          })) {}
    ~RunEnd() { misc::SetTraceSink(std::move(m_capture)); }
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;
    Clock::time_point At() const { return m_end; }

private:
    misc::TraceSink m_capture;
    Clock::time_point m_end;
};

void Pump(Clock::duration time) {
    const Clock::time_point end = Clock::now() + time;
    while (Clock::now() < end) {
        wxTheApp->Yield();
        wxMilliSleep(2);
    }
}

bool PumpUntil(const std::function<bool()>& done, Clock::duration limit = std::chrono::seconds(60)) {
    const Clock::time_point end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        wxTheApp->Yield();
        wxMilliSleep(2);
    }
    return true;
}

CVornalApplicationApp& App() {
    return wxGetApp();
}

// The application started as the user starts it, with the program opened and the window drawn.
bool StartWithProgram(const std::filesystem::path& program) {
    CVornalApplicationApp::Options options;
    options.registerShell = false;
    options.toolkitDialogs = false;
    if (!App().StartUp(options, wxString()))
        return false;
    Pump(std::chrono::milliseconds(300));
    if (App().OpenDocumentFile(wxString::FromUTF8(program.string())) == nullptr)
        return false;
    Pump(std::chrono::milliseconds(300));
    return true;
}

void Close() {
    if (CMainFrame* frame = App().GetMainFrame())
        frame->Close();
    PumpUntil([] { return App().GetMainFrame() == nullptr; });
    App().ShutDown();
}

struct InWindow {
    bool ran = false;
    double seconds = 0;
    std::size_t turns = 0;
    double longestGap = 0;
    float reached = 0;
};

InWindow RunInWindow(const std::filesystem::path& program) {
    InWindow figures;
    if (!StartWithProgram(program)) {
        Close();
        return figures;
    }
    const ToolkitTurns turns(*App().GetDocument());
    const Clock::time_point start = Clock::now();
    App().GetMainFrame()->SendCommand(Command::SimulationSetToEnd);
    figures.seconds = Seconds(Clock::now() - start);
    figures.ran = true;
    figures.turns = turns.Count();
    figures.longestGap = turns.LongestGap();
    figures.reached = App().GetDocument()->GetManager()->GetSimulationTime();
    Close();
    return figures;
}

enum class Interruption { Stop, CloseButton };

struct Interrupted {
    bool ran = false;
    // From the start of Set to end to the user's action; from the action to the end of the time
    // change, to the end of the command (the bars are filled again after it) and to the window's end.
    double at = 0;
    double runEnded = 0;
    double commandEnded = 0;
    double windowGone = 0;
    float reached = 0;
    float end = 0;
};

Interrupted InterruptInWindow(const std::filesystem::path& program, Interruption interruption,
                              std::chrono::milliseconds after) {
    Interrupted figures;
    if (!StartWithProgram(program)) {
        Close();
        return figures;
    }
    CMainFrame& frame = *App().GetMainFrame();
    CVornalApplicationDoc& document = *App().GetDocument();
    figures.end = document.GetSimulationEndTime();
    // The user's action arrives as the window system delivers it: queued, handled when the toolkit
    // runs next.
    const Clock::time_point start = Clock::now();
    wxTimer action;
    action.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (interruption == Interruption::Stop) {
            auto* stop = new wxCommandEvent(wxEVT_MENU, Command::WindowId(Command::SimulationStop));
            stop->SetEventObject(&frame);
            wxQueueEvent(&frame, stop);
        } else {
            auto* close = new wxCloseEvent(wxEVT_CLOSE_WINDOW, frame.GetId());
            close->SetEventObject(&frame);
            close->SetCanVeto(true);
            wxQueueEvent(&frame, close);
        }
    });
    action.StartOnce(static_cast<int>(after.count()));
    Clock::time_point runEnded;
    {
        const RunEnd runEnd;
        frame.SendCommand(Command::SimulationSetToEnd);
        runEnded = runEnd.At();
    }
    const Clock::time_point ended = Clock::now();
    figures.reached = document.GetManager() != nullptr ? document.GetManager()->GetSimulationTime() : 0.0f;
    PumpUntil([] { return App().GetMainFrame() == nullptr; },
              interruption == Interruption::Stop ? Clock::duration{} : std::chrono::seconds(60));
    const Clock::time_point gone = Clock::now();
    figures.ran = true;
    figures.at = Seconds(after);
    figures.runEnded = Seconds(runEnded - start) - figures.at;
    figures.commandEnded = Seconds(ended - start) - figures.at;
    figures.windowGone = Seconds(gone - start) - figures.at;
    Close();
    return figures;
}

struct Program {
    std::string name;
    std::filesystem::path file;
};

int RunBenchmark() {
    const vnbench::twTemporaryFolder temporary("vornal-bench-window-runs-");
    std::vector<Program> programs;
    // Generated reliefs with as many update events as the programs users ran.
    vnbench::twBenchProgram relief = vnbench::SmallReliefProgram();
    relief.stepover = 0.17;
    vnbench::twBenchProgram longRelief = vnbench::LargeReliefProgram();
    longRelief.stepover = 0.24;
    for (vnbench::twBenchProgram* p : {&relief, &longRelief}) {
        p->name += ", " + std::to_string(p->stepover).substr(0, 4) + " mm apart";
        programs.push_back({p->name, temporary.Path() / (std::to_string(programs.size()) + ".nc")});
        vnbench::WriteNcProgram(*p, programs.back().file.string());
    }
    const vnbench::twBenchLongMove& helix = vnbench::LongMoves().front();
    programs.push_back({helix.name, temporary.Path() / "helix.nc"});
    std::ofstream(programs.back().file) << vnbench::LongMoveNcProgram(helix, true);

    std::printf("load average %.1f on %ld processors at the start\n", vnbench::LoadAverage(),
                sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(
        "Set to end (no animation): in the window beside the same document without one (the window's "
        "command also fills the bars before and after the run, which the host without a window skips)\n");
    bool succeeded = true;
    for (const Program& program : programs) {
        std::printf("== %s\n", program.name.c_str());
        const Windowless without = RunWithoutWindow(program.file);
        const InWindow with = RunInWindow(program.file);
        if (!with.ran || without.events == 0) {
            std::printf("  NOT RUN\n");
            succeeded = false;
            continue;
        }
        const double goal = 2.0 * without.seconds + 0.3;
        std::printf(
            "  %zu events: window %.2f s, without a window %.2f s; the window adds %.2f s (%.4f ms an "
            "event); goal %.2f s%s\n",
            without.events, with.seconds, without.seconds, with.seconds - without.seconds,
            1e3 * (with.seconds - without.seconds) / double(without.events), goal,
            with.seconds <= goal ? "" : "  OVER THE GOAL");
        std::printf("  during the run the toolkit ran %zu times, at most %.0f ms apart; reached time %.1f\n",
                    with.turns, 1e3 * with.longestGap, double(with.reached));
    }

    std::printf("== the helix interrupted 0.5 s after Set to end\n");
    for (const Interruption interruption : {Interruption::Stop, Interruption::CloseButton}) {
        const Interrupted i =
            InterruptInWindow(programs.back().file, interruption, std::chrono::milliseconds(500));
        if (!i.ran) {
            std::printf("  NOT RUN\n");
            succeeded = false;
            continue;
        }
        if (interruption == Interruption::Stop)
            std::printf("  Stop at %.2f s: the time change ended %.3f s later (at time %.1f of %.1f), the "
                        "command %.3f s later\n",
                        i.at, i.runEnded, double(i.reached), double(i.end), i.commandEnded);
        else
            std::printf("  close button at %.2f s: the time change ended %.3f s later, the window was gone "
                        "%.3f s later\n",
                        i.at, i.runEnded, i.windowGone);
    }
    std::printf("load average %.1f at the end\n", vnbench::LoadAverage());
    return succeeded ? 0 : 1;
}

// The application object of the benchmark: the benchmark starts and ends the program's windows
// inside the running event loop, as the program does.
class BenchApplication : public CVornalApplicationApp {
public:
    bool OnInit() override {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        SetExitOnFrameDelete(false);
        platform::SetUserMessages(std::make_shared<Answers>());
        CallAfter([this] {
            m_result = RunBenchmark();
            ExitMainLoop();
        });
        return true;
    }
    int OnRun() override {
        wxApp::OnRun();
        return m_result;
    }

private:
    int m_result = 1;
};

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (std::getenv("DISPLAY") == nullptr) {
        // Some versions of xvfb-run default to an 8-bit screen, which has no OpenGL visual.
        std::vector<char*> arguments{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                     const_cast<char*>("-s"), const_cast<char*>("-screen 0 1280x1024x24")};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        execvp(arguments[0], arguments.data());
        std::fprintf(stderr, "bench_window_runs: no display, and xvfb-run could not be started\n");
        return 1;
    }
    // The program's settings and the toolkit's files in folders of the benchmark's own.
    const vnbench::twTemporaryFolder home("vornal-bench-window-home-");
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const std::filesystem::path folder = home.Path() / name;
        std::filesystem::create_directories(folder);
        setenv(name, folder.c_str(), 1);
    }
    setenv("GSETTINGS_BACKEND", "memory", 1);
    wxApp::SetInstance(new BenchApplication);
    return wxEntry(argc, argv);
}
