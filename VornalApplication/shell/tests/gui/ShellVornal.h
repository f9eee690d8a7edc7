#pragma once

#include "document/testing/FakeVornal.h"

#include <string>
#include <vector>

// The document's test library with what the view asks of it at every paint (nothing to draw), and
// the saves and recordings that the file commands hand to it.
class ShellVornal : public FakeVornal {
public:
    void GetToolIDs(std::vector<vnToolID>& ids) const override { ids.clear(); }
    void GetMeshChainIDs(std::vector<vnMeshChainID>& ids) const override { ids.clear(); }
    void DrawWorkpiece(const vnProcessID&, const vnDrawSettings&) override {}
    void DrawTool(const vnToolID&, const vnDrawSettings&) override {}

    // A time call that failed has ended: the close after the report resets the library.
    void SetSimulationTime(float target) override {
        try {
            FakeVornal::SetSimulationTime(target);
        } catch (...) {
            running = false;
            throw;
        }
    }
    void ResetKinematics() override {}
    // What the simulation properties grid shows at every rebuild.
    int GetMemoryUsage() const override { return 0; }
    const vnFixtureList* GetFixtures(const vnProcessID&) const override { return nullptr; }
    void SaveSimulation(const misc::twstring& path) override {
        if (failing.count("SaveSimulation") != 0)
            throw misc::twException(0, misc::twstring(std::string("SaveSimulation failed")));
        saved.push_back(path);
    }
    bool IsRecording() const override { return !recording.empty(); }
    void StartRecording(const misc::twstring& path) override { recording = path; }
    void StopRecording() override { recording.clear(); }

    std::vector<misc::twstring> saved;
    misc::twstring recording;
};
