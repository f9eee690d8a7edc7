#pragma once

#include "document/twDocumentHost.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A host that writes down what the document asked of the user interface, one line per call
// ("SetSliderPosition 12", "SetStatusText <text>", "UpdateUI 0"), and lets a test run commands
// inside the message pump, as the user would while a simulation runs.
class RecordingHost : public twDocumentHost {
public:
    bool mainWindow = true;
    std::vector<std::string> calls;
    // Runs at every pump: what the user does while the loop dispatches messages.
    std::function<void()> onPump;
    // What a close request does: the frame's close handling (it asks the document first).
    std::function<void()> onClose;
    std::optional<int> exitCode;

    void UpdateUI(const SimulationIndex& index) override { Record("UpdateUI " + Id(index.process)); }
    void UpdateUIProperties(const SimulationIndex& index) override {
        Record("UpdateUIProperties " + Id(index.process));
    }
    void UpdateNodeProperties(const Vornal::vnNodeID& node) override {
        Record("UpdateNodeProperties " + Id(node));
    }
    void UpdateOutputWindow(const misc::twstring& command, const SimulationIndex&) override {
        Record("UpdateOutputWindow " + misc::ToUtf8(command));
    }
    void UpdateProgress() override { Record("UpdateProgress"); }
    void SetStatusText(const misc::twstring& text) override { Record("SetStatusText " + misc::ToUtf8(text)); }
    void ResetUI() override { Record("ResetUI"); }
    void ResetViews() override { Record("ResetViews"); }
    void InvalidateEdgeLines() override { Record("InvalidateEdgeLines"); }
    void InvalidateMeasureBox() override { Record("InvalidateMeasureBox"); }
    bool PumpMessages() override {
        Record("PumpMessages");
        if (onPump)
            onPump();
        return true;
    }
    void BeginRun() override { Record("BeginRun"); }
    void EndRun() override { Record("EndRun"); }
    void SetProgressPosition(int position) override {
        Record("SetProgressPosition " + std::to_string(position));
    }
    void SetSliderPosition(int position) override { Record("SetSliderPosition " + std::to_string(position)); }
    void ResetTimeline() override { Record("ResetTimeline"); }
    bool HasMainWindow() const override { return mainWindow; }
    void UpdateAllViews() override { Record("UpdateAllViews"); }
    void CloseMainWindow() override {
        Record("CloseMainWindow");
        if (onClose)
            onClose();
    }
    void EndProcess(int code) override {
        Record("EndProcess " + std::to_string(code));
        exitCode = code;
    }
    void SetTitle(const misc::twstring& title) override { Record("SetTitle " + misc::ToUtf8(title)); }

    // Every recorded line that starts with the prefix, in order.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& call : calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(call);
        return lines;
    }
    std::size_t Count(const std::string& call) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }

private:
    static std::string Id(const Vornal::vnID& id) { return std::to_string(id.GetID()); }
    void Record(std::string call) { calls.push_back(std::move(call)); }
};
