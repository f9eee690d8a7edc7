#pragma once

#include "document/testing/DocumentFixture.h"
#include "document/testing/EditFakeVornal.h"

// A document on the fake library as the bars, the trees, the timeline and the output window read it.
class BarsFixture : public DocumentFixtureOn<EditFakeVornal> {
protected:
    // A valid process with its name.
    void AddProcess(int id, const wchar_t* name = L"part") {
        DocumentFixtureOn::AddProcess(id);
        library.processNames[id] = name;
    }
    // An operation of a tool on a channel.
    void AddOperation(int id, float start, float duration, int tool, int channel) {
        library.operations.push_back({id, start, duration});
        library.operationTools[id] = tool;
        if (tool != -1)
            library.toolChannels[tool] = channel;
    }
};
