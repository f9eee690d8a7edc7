#pragma once

#include "FakeVornal.h"

// The document's test library with what the view asks of it at every paint: nothing to draw.
class ShellVornal : public FakeVornal {
public:
    void GetToolIDs(std::vector<vnToolID>& ids) const override { ids.clear(); }
    void GetMeshChainIDs(std::vector<vnMeshChainID>& ids) const override { ids.clear(); }
    void DrawWorkpiece(const vnProcessID&, const vnDrawSettings&) override {}
    void DrawTool(const vnToolID&, const vnDrawSettings&) override {}
};
