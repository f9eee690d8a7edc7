#pragma once

#include "document/twDocumentHost.h"
#include "view/VornalApplicationView.h"

// The frame's side of the document's host where there is no window: the view's lists and camera
// reset where the main frame would reset them, everything else shown nowhere, and a note of when
// the document wanted the program to end. It stands for a main window, without which the document's
// event handler stops every run at its first event. Those that watch the progress override its
// parts.
class OffscreenHost : public twSilentDocumentHost {
public:
    explicit OffscreenHost(CVornalApplicationView& view) : view_(view) {}

    void ResetUI() override { view_.DeleteDisplayLists(); }
    void ResetViews() override { view_.ResetViewer(); }
    void InvalidateEdgeLines() override { view_.DeleteEdgeLinesList(); }
    void InvalidateMeasureBox() override { view_.DeleteMeasureBoxList(); }
    bool HasMainWindow() const override { return !ended_; }
    void CloseMainWindow() override { ended_ = true; }
    void EndProcess(int) override { ended_ = true; }

    bool HasEnded() const { return ended_; }

private:
    CVornalApplicationView& view_;
    bool ended_ = false;
};
