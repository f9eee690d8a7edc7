#pragma once

// Benchmarks whose steps run through the document as the application runs them, each sequence of
// steps in a process of its own, beside the same steps of another build (its benchmark executable,
// given by its path) measured in the same run: the reference.

#include "document/VornalApplicationDoc.h"
#include "document/twDocumentHost.h"
#include "platform/twFileChooser.h"
#include "platform/twUserMessages.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vnbench {

// The user's answers: every question its default (Yes to adding a program), every message kept.
class twBenchAnswers final : public platform::UserMessages {
public:
    void Show(const std::string&, const std::string& text, platform::MessageIcon) override {
        shown.push_back(text);
    }
    platform::Answer AskOkCancel(const std::string&, const std::string& text, platform::MessageIcon,
                                 platform::Answer answer) override {
        shown.push_back(text);
        return answer;
    }
    platform::Answer AskYesNo(const std::string&, const std::string&, platform::MessageIcon,
                              platform::Answer answer, platform::Dismissal) override {
        return answer;
    }
    platform::Answer AskAbortRetryIgnore(const std::string&, const std::string& text, platform::MessageIcon,
                                         platform::Answer answer) override {
        shown.push_back(text);
        return answer;
    }
    std::vector<std::string> shown;
};

// The file dialog: the next path, once.
class twBenchChooser final : public platform::FileChooser {
public:
    std::optional<std::string> Choose(const platform::FileRequest&) override {
        return std::exchange(next, {});
    }
    std::optional<std::string> next;
};

// A main window that shows nothing: without one the document ends a run at its first event.
class twBenchHost final : public twSilentDocumentHost {
public:
    bool HasMainWindow() const override { return true; }
};

// A document on the real module with the answers and the file dialog installed, for a child that
// runs steps. Each step prints its wall and processor seconds on standard output, after the word
// "figures" that Begin prints.
class twBenchDocumentSteps {
public:
    twBenchDocumentSteps();
    ~twBenchDocumentSteps();

    // Null when the module could not be loaded.
    CVornalApplicationDoc* Document() const { return document_.get(); }
    void Begin() const;
    // Runs and times the step; false when it failed or showed a message (printed to standard error).
    bool Step(const char* name, const std::function<bool()>& run) const;
    // Reads the machine definition through its command as the user does; true when it added a
    // process.
    bool ReadMachine(const std::string& path) const;
    // Ends the line of figures.
    void End() const;

    const std::shared_ptr<twBenchAnswers> answers = std::make_shared<twBenchAnswers>();
    const std::shared_ptr<twBenchChooser> chooser = std::make_shared<twBenchChooser>();

private:
    platform::ScopedUserMessages installedAnswers_{answers};
    platform::ScopedFileChooser installedChooser_{chooser};
    twBenchHost host_;
    std::unique_ptr<CVornalApplicationDoc> document_;
};

// Writes the example machine of the sources into the folder under that name, with its meshes, its
// text changed by edit first. The sources are found beside this file, or beside the build of the
// executable (build/bin) when the compiler named this file relative to the build.
std::string WriteExampleMachine(const std::string& executable, const std::filesystem::path& folder,
                                const std::string& name, const std::function<void(std::string& xml)>& edit);

// The wall and processor seconds of each step of one sequence.
struct twStepFigures {
    std::vector<double> wall;
    std::vector<double> processor;
};

// Runs the executable (this one or the reference's) with the arguments in a process of its own, and
// reads back its line of figures for that many steps; none when it failed.
std::optional<twStepFigures> RunSteps(const std::string& executable,
                                      const std::vector<std::string>& arguments, std::size_t steps,
                                      const std::string& scratchFile);

// A folder of the system's temporary folder for a benchmark's files, removed with them at its end.
class twBenchFolder {
public:
    explicit twBenchFolder(const std::string& prefix);
    ~twBenchFolder();
    twBenchFolder(const twBenchFolder&) = delete;
    twBenchFolder& operator=(const twBenchFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct twStepComparison;
// Runs the steps of this executable (self) and of the reference, when there is one, by turns, each
// round a process of its own, and keeps their figures; the first failure's text, empty when none.
std::string RunRounds(const std::string& self, const std::string& reference,
                      const std::vector<std::string>& arguments, std::size_t steps, int rounds,
                      const std::filesystem::path& folder, twStepComparison& comparison);

// Prints, for each step, the median over the rounds of our wall and processor times with the spread
// of the processor times, and beside them the reference's, with our added processor time against it.
// A step whose added share is given is judged against it ("met", "NOT MET").
struct twStepComparison {
    std::string name;
    std::vector<twStepFigures> ours;
    std::vector<twStepFigures> theirs;
};
void PrintStepComparison(const std::vector<std::string>& steps, const twStepComparison& comparison,
                         const std::vector<std::optional<double>>& goalShares);

} // namespace vnbench
