#pragma once

#include "twVornalInterface/vnEvent.h"

#include "misc/twString.h"

#include <optional>

class CVornalApplicationDoc;
class twDocumentHost;

// The application's answer to the library's events while a time change runs: a status text and a
// trace line per event, the progress display, the user's questions, a responsive window (the
// message queue is drained at every event) and the user's stop requests.
//
// The document owns it through misc::twAutoPointer and hands the library a converting copy that
// shares the same count, so the object is always deleted as what it is: neither base has a virtual
// destructor, hence final.
class vnEventHandler final : public Vornal::twVNEventHandler, public twVNSimulationCallbackAdapter {
public:
    explicit vnEventHandler(CVornalApplicationDoc& document);

    // True lets the library go on. Nothing is thrown back into the library: a failure is reported
    // like any failed library call and stops the run.
    bool OnEvent(Vornal::vnSimulationEvent event) override;

    // A run begins: no event has ended it yet.
    void BeginRun() { m_endedAt.reset(); }
    // The event at which the handler ended the run by answering false (the user's answer, Stop, the
    // close); none while the run goes on, when it went its whole way, or when a failure reported
    // here ended it (the report's text stays on the status bar).
    const std::optional<Vornal::vnSimulationEvent>& EndedAt() const { return m_endedAt; }

    // "Simulation at  Time: ... Pos in Move: ...." for the event's place at the time given.
    static misc::twstring PositionStatusText(const Vornal::vnSimulationEvent& event, float time);

private:
    bool Handle(const Vornal::vnSimulationEvent& event);
    bool DispatchEvent(const Vornal::vnSimulationEvent& event, misc::twstring& text);
    bool OnCollision(const Vornal::vnSimulationEvent& event, misc::twstring& text);
    bool OnChunks(const Vornal::vnSimulationEvent& event, misc::twstring& text);
    bool OnSplit(const Vornal::vnSimulationEvent& event, misc::twstring& text);
    bool OnMessage(const Vornal::vnSimulationEvent& event, misc::twstring& text, bool error);

    CVornalApplicationDoc& m_document;
    // The document's host with a main window, taken again at every event; null without one.
    twDocumentHost* m_host = nullptr;
    std::optional<Vornal::vnSimulationEvent> m_endedAt;
};
