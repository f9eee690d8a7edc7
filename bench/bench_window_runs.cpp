// What a run without animation costs in the main window: Set to end of a program opened in the
// application's window, beside the same document run without a window (its host shows nothing and
// does not pump, the events go on), measured in the same process, with the module the application
// loads. Programs: a generated relief of about 400 update events, a generated long relief of about
// 1,500, and the helix of radius 1 m and 10,000 turns (LongMoves, twBenchPrograms.h). For each: the
// events, both times, the window's time per event above the run's, the goal (at most twice the run
// without a window plus 0.3 s), how often the toolkit ran during the run in the window and the
// longest it went without running. Then Stop, the view's key 'b' and the window's close button
// 0.5 s into the helix (closing answers the running question with Yes), three times each: how long
// after them the toolkit handed them over, the time change ended, the command returned and the
// window was gone, and what the window drew and filled meanwhile; and the same document without a
// window, stopped by its pump: how long the library's time call and the command take to return
// once the event handler has answered false.
//
//   bench_window_runs
//
// It needs a display: without one it runs itself on a virtual screen (xvfb-run).

#include "twBenchPrograms.h"
#include "twBenchSnapshot.h"

#include "MainFrm.h"
#include "VornalApplicationApp.h"
#include "twVNCommands.h"
#include "twVNViewWindow.h"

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

// The moments of the document's trace lines that tell where a command's time goes: the end of its
// time change (the closing trace line) and each refresh of the trees and grids, with what it cost.
class CommandTrace {
public:
    CommandTrace()
        : m_capture(misc::SetTraceSink([this](const std::string& line) {
              const Clock::time_point now = Clock::now();
              if (line.find(". Done in ") != std::string::npos)
                  m_runEnd = now;
              else if (line.ends_with("\t Update UI\n"))
                  m_refreshStart = now;
              else if (line.ends_with("\t Update UI done\n") && m_refreshStart)
                  m_refreshes.push_back({*std::exchange(m_refreshStart, std::nullopt), now});
          })) {}
    ~CommandTrace() { misc::SetTraceSink(std::move(m_capture)); }
    CommandTrace(const CommandTrace&) = delete;
    CommandTrace& operator=(const CommandTrace&) = delete;

    Clock::time_point RunEnd() const { return m_runEnd; }
    // The refreshes that began at or after the moment, and their time together.
    std::size_t RefreshesFrom(Clock::time_point from) const {
        return std::count_if(m_refreshes.begin(), m_refreshes.end(),
                             [from](const Span& s) { return s.start >= from; });
    }
    double RefreshSecondsFrom(Clock::time_point from) const {
        double seconds = 0;
        for (const Span& s : m_refreshes)
            if (s.start >= from)
                seconds += Seconds(s.end - s.start);
        return seconds;
    }

private:
    struct Span {
        Clock::time_point start;
        Clock::time_point end;
    };
    misc::TraceSink m_capture;
    Clock::time_point m_runEnd;
    std::optional<Clock::time_point> m_refreshStart;
    std::vector<Span> m_refreshes;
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

// When the view next drew a frame after the count given, the toolkit running meanwhile; none when it
// drew none within the limit or went away.
std::optional<Clock::time_point> NextFrame(int after, Clock::duration limit = std::chrono::seconds(10)) {
    const auto frames = [] {
        CMainFrame* frame = App().GetMainFrame();
        return frame != nullptr && frame->GetActiveView() != nullptr ? frame->GetActiveView()->GetFrameCount()
                                                                     : -1;
    };
    if (!PumpUntil([&] { return frames() != after; }, limit) || frames() < after)
        return std::nullopt;
    return Clock::now();
}

struct InWindow {
    bool ran = false;
    double seconds = 0;
    // From the start of the command to the view's first frame after it, which shows the end; -1 when
    // none came.
    double shown = 0;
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
    const int frames = App().GetMainFrame()->GetActiveView()->GetFrameCount();
    const Clock::time_point start = Clock::now();
    App().GetMainFrame()->SendCommand(Command::SimulationSetToEnd);
    figures.seconds = Seconds(Clock::now() - start);
    const std::optional<Clock::time_point> shown = NextFrame(frames);
    figures.shown = shown ? Seconds(*shown - start) : -1.0;
    figures.ran = true;
    figures.turns = turns.Count();
    figures.longestGap = turns.LongestGap();
    figures.reached = App().GetDocument()->GetManager()->GetSimulationTime();
    Close();
    return figures;
}

enum class Interruption { Stop, KeyB, CloseButton };

const char* NameOf(Interruption interruption) {
    switch (interruption) {
    case Interruption::Stop:
        return "Stop";
    case Interruption::KeyB:
        return "key 'b'";
    case Interruption::CloseButton:
        return "close, Yes";
    }
    return "";
}

struct Interrupted {
    bool ran = false;
    // From the user's action to the toolkit handing it over, to the end of the time change, to the
    // end of the command (the bars are filled again after it) and, for the close button, to the
    // window's end; in seconds.
    double handled = 0;
    double runEnded = 0;
    double commandEnded = 0;
    double windowGone = 0;
    // What the window did from the action to the end of the command: frames the view drew, and
    // refreshes of the trees and grids with their time; then when the view showed where the run
    // stopped (not for the close button; -1 when no frame came).
    int frames = 0;
    double shown = -1;
    std::size_t refreshes = 0;
    double refreshSeconds = 0;
    float reached = 0;
    float end = 0;
};

// Set to end, and the user's action after the time given: Stop from the menu, the view's key 'b', or
// the close button answered Yes.
Interrupted InterruptInWindow(const std::filesystem::path& program, Interruption interruption,
                              std::chrono::milliseconds after) {
    Interrupted figures;
    if (!StartWithProgram(program)) {
        Close();
        return figures;
    }
    CMainFrame& frame = *App().GetMainFrame();
    CVornalApplicationDoc& document = *App().GetDocument();
    twVNViewWindow& view = *frame.GetActiveView();
    figures.end = document.GetSimulationEndTime();
    // The user's action arrives as the window system delivers it: queued, handled when the toolkit
    // runs next; it counts from when it was due.
    Clock::time_point pressed;
    std::optional<Clock::time_point> handled;
    int framesAtPress = 0;
    const auto noteHandled = [&](wxEvent& event) {
        event.Skip();
        if (!handled)
            handled = Clock::now();
    };
    frame.Bind(wxEVT_MENU, noteHandled, Command::WindowId(Command::SimulationStop));
    frame.Bind(wxEVT_CLOSE_WINDOW, noteHandled);
    view.Bind(wxEVT_CHAR, noteHandled);
    const Clock::time_point start = Clock::now();
    wxTimer action;
    action.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        pressed = start + after;
        framesAtPress = view.GetFrameCount();
        wxEvent* event = nullptr;
        switch (interruption) {
        case Interruption::Stop:
            event = new wxCommandEvent(wxEVT_MENU, Command::WindowId(Command::SimulationStop));
            event->SetEventObject(&frame);
            wxQueueEvent(&frame, event);
            break;
        case Interruption::KeyB: {
            auto* key = new wxKeyEvent(wxEVT_CHAR);
            key->m_keyCode = 'b';
            key->m_uniChar = 'b';
            key->SetEventObject(&view);
            wxQueueEvent(&view, key);
            break;
        }
        case Interruption::CloseButton: {
            auto* close = new wxCloseEvent(wxEVT_CLOSE_WINDOW, frame.GetId());
            close->SetEventObject(&frame);
            close->SetCanVeto(true);
            wxQueueEvent(&frame, close);
            // The question's box, answered, goes away from over the view: the toolkit asks the view
            // for a paint at once.
            frame.CallAfter([&view] {
                view.Refresh(false);
                view.Update();
            });
            break;
        }
        }
    });
    action.StartOnce(static_cast<int>(after.count()));
    // The frames drawn so far and the time reached, while the window lasts: a close takes it away,
    // and resets the simulation, inside the command.
    int framesSeen = 0;
    const auto see = [&] {
        if (App().GetMainFrame() == nullptr || App().GetMainFrame()->GetActiveView() == nullptr)
            return;
        framesSeen = App().GetMainFrame()->GetActiveView()->GetFrameCount();
        figures.reached = document.GetManager()->GetSimulationTime();
    };
    frame.Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        event.Skip();
        see();
    });
    const CommandTrace trace;
    frame.SendCommand(Command::SimulationSetToEnd);
    const Clock::time_point ended = Clock::now();
    see();
    if (interruption != Interruption::CloseButton)
        if (const std::optional<Clock::time_point> shown = NextFrame(framesSeen))
            figures.shown = Seconds(*shown - pressed);
    PumpUntil([] { return App().GetMainFrame() == nullptr; },
              interruption == Interruption::CloseButton ? std::chrono::seconds(60) : Clock::duration{});
    const Clock::time_point gone = Clock::now();
    figures.ran = pressed != Clock::time_point{} && handled.has_value();
    figures.handled = Seconds(handled.value_or(pressed) - pressed);
    figures.runEnded = Seconds(trace.RunEnd() - pressed);
    figures.commandEnded = Seconds(ended - pressed);
    figures.windowGone = Seconds(gone - pressed);
    figures.frames = framesSeen - framesAtPress;
    figures.refreshes = trace.RefreshesFrom(pressed);
    figures.refreshSeconds = trace.RefreshSecondsFrom(pressed);
    Close();
    return figures;
}

// The same document without a window, stopped by its host's pump after the time given: how soon
// the library's time call returns once the event handler has answered false, and the command after.
struct StoppedWithoutWindow {
    double runEnded = 0;
    double commandEnded = 0;
};

class StoppingHost final : public twSilentDocumentHost {
public:
    bool HasMainWindow() const override { return true; }
    bool PumpMessages() override {
        if (!stopped && Clock::now() >= stopAt) {
            document->RequestStop();
            stopped = Clock::now();
        }
        return true;
    }
    CVornalApplicationDoc* document = nullptr;
    // Not before the command: opening the program pumps too.
    Clock::time_point stopAt = Clock::time_point::max();
    std::optional<Clock::time_point> stopped;
};

StoppedWithoutWindow StopWithoutWindow(const std::filesystem::path& program,
                                       std::chrono::milliseconds after) {
    StoppingHost host;
    CVornalApplicationDoc document(&host);
    host.document = &document;
    if (!document.OnOpenDocument(misc::PathFromBytes(program.string())))
        return {};
    const CommandTrace trace;
    host.stopAt = Clock::now() + after;
    document.OnSimulationSetToEnd();
    const Clock::time_point ended = Clock::now();
    if (!host.stopped)
        return {};
    return {Seconds(trace.RunEnd() - *host.stopped), Seconds(ended - *host.stopped)};
}

// Lowest, middle and highest of the figures.
struct Spread {
    double low = 0;
    double middle = 0;
    double high = 0;
};

template <class Figure>
Spread SpreadOf(const std::vector<Interrupted>& runs, Figure figure) {
    std::vector<double> values;
    for (const Interrupted& run : runs)
        values.push_back(figure(run));
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

std::string Text(const Spread& s, double scale = 1.0, const char* format = "%.3f") {
    char low[32];
    char middle[32];
    char high[32];
    std::snprintf(low, sizeof low, format, s.low * scale);
    std::snprintf(middle, sizeof middle, format, s.middle * scale);
    std::snprintf(high, sizeof high, format, s.high * scale);
    return std::string(low) + " / " + middle + " / " + high;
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
        std::printf(
            "  during the run the toolkit ran %zu times, at most %.0f ms apart; reached time %.1f; the "
            "view showed it %.2f s after the start\n",
            with.turns, 1e3 * with.longestGap, double(with.reached), with.shown);
    }

    // Each action several times: a busy machine spreads the figures.
    constexpr int repeats = 3;
    constexpr std::chrono::milliseconds after(500);
    std::printf("== the helix interrupted 0.5 s after Set to end, %d times each; lowest / middle / highest, "
                "seconds after the action (goal: the run and the command end within 0.300 s)\n",
                repeats);
    for (const Interruption interruption :
         {Interruption::Stop, Interruption::KeyB, Interruption::CloseButton}) {
        std::vector<Interrupted> runs;
        for (int k = 0; k < repeats; ++k) {
            const Interrupted i = InterruptInWindow(programs.back().file, interruption, after);
            if (!i.ran) {
                std::printf("  %s: NOT RUN\n", NameOf(interruption));
                succeeded = false;
                break;
            }
            runs.push_back(i);
        }
        if (runs.size() != static_cast<std::size_t>(repeats))
            continue;
        const Spread command = SpreadOf(runs, [](const Interrupted& i) { return i.commandEnded; });
        std::printf("  %s: handed over %s, the time change ended %s, the command %s%s\n",
                    NameOf(interruption),
                    Text(SpreadOf(runs, [](const Interrupted& i) { return i.handled; })).c_str(),
                    Text(SpreadOf(runs, [](const Interrupted& i) { return i.runEnded; })).c_str(),
                    Text(command).c_str(), command.high <= 0.3 ? "" : "  OVER THE GOAL");
        std::printf(
            "    meanwhile the view drew %s frames, the trees and grids were filled %s times in %s s; "
            "reached time %.0f of %.0f\n",
            Text(SpreadOf(runs, [](const Interrupted& i) { return double(i.frames); }), 1.0, "%.0f").c_str(),
            Text(SpreadOf(runs, [](const Interrupted& i) { return double(i.refreshes); }), 1.0, "%.0f")
                .c_str(),
            Text(SpreadOf(runs, [](const Interrupted& i) { return i.refreshSeconds; })).c_str(),
            double(runs.back().reached), double(runs.back().end));
        if (interruption == Interruption::CloseButton)
            std::printf("    the window was gone %s\n",
                        Text(SpreadOf(runs, [](const Interrupted& i) { return i.windowGone; })).c_str());
        else if (const Spread shown = SpreadOf(runs, [](const Interrupted& i) { return i.shown; });
                 shown.low < 0)
            std::printf("    the view drew no frame after the command\n");
        else
            std::printf("    the view showed where it stopped %s\n", Text(shown).c_str());
    }
    const StoppedWithoutWindow library = StopWithoutWindow(programs.back().file, after);
    std::printf(
        "  without a window, stopped by the pump: the time change ended %.3f ms after the event handler "
        "answered, the command %.3f ms after\n",
        1e3 * library.runEnded, 1e3 * library.commandEnded);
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
