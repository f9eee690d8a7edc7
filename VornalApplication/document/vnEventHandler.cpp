/*
 * Turns each simulation event from the library into a status or trace text and the answer of
 * whether the run goes on. OnEvent wraps Handle so that no exception returns into the library.
 * Handle takes the host afresh, lets DispatchEvent build the text and ask the user through the
 * per-kind handlers, then drains the message queue and applies the stop conditions in a fixed
 * order. m_endedAt records the event at which the handler answered false, and BeginRun clears it.
 */
#include "document/vnEventHandler.h"

#include "document/AppTrace.h"
#include "document/VornalApplicationDoc.h"
#include "document/twConversions.h"
#include "document/twDocumentHost.h"

namespace {

using Vornal::vnCollisionObject;
using Vornal::vnSimulationEvent;

// The ID's number only, without any label.
misc::twstring Number(const Vornal::vnID& id) {
    return misc::ToString(id.GetID());
}

// " Time: ... Pos in Move: ...." of the progress and synchronous-position texts.
misc::twstring PositionText(const vnSimulationEvent& event, float time) {
    // For example "Time: 1.5 Process: 2 Operation: 7 Move: 40 Pos in Move: 0.25." with the
    // document's number formatting.
    return L" Time: " + misc::ToString(time) + L" Process: " + Number(event.process) + L" Operation: " +
           Number(event.operation) + L" Move: " + Number(event.move) + L" Pos in Move: " +
           misc::ToString(event.positionInMove) + L".";
}

// role appears only in the text for an unknown kind; the stock case also shows the event's contact
// point.
misc::twstring PartyText(const vnCollisionObject& party, const vnSimulationEvent& event,
                         const wchar_t* role) {
    switch (party.kind) {
    case vnCollisionObject::KindStock:
        return L"\n\nstock prID : " + Number(party.GetProcessID()) + L"\ncontact point : " +
               misc::ToString(event.contactPoint.x) + L"/" + misc::ToString(event.contactPoint.y) + L"/" +
               misc::ToString(event.contactPoint.z);
    case vnCollisionObject::KindChainElement:
        return L"\n\nmesh chainID : " + Number(party.GetMeshChainID()) + L" elementID : " +
               Number(party.GetChainElementID());
    case vnCollisionObject::KindTool:
        return L"\n\ntool toolID : " + Number(party.GetToolID());
    default:
        return misc::twstring(L"\n\nUnknown ") + role;
    }
}

} // namespace

vnEventHandler::vnEventHandler(CVornalApplicationDoc& document) : m_document(document) {}

misc::twstring vnEventHandler::PositionStatusText(const Vornal::vnSimulationEvent& event, float time) {
    return L"Simulation at " + PositionText(event, time);
}

bool vnEventHandler::OnEvent(Vornal::vnSimulationEvent event) {
    // The library is between two steps of its run: whatever fails here is reported and ends the run,
    // and nothing unwinds through the library.
    try {
        // The inner handlers report the failure through the document. The outer catch exists for a
        // report that itself throws, which is only traced.
        try {
            return Handle(event);
        } catch (const misc::twException& e) {
            m_document.ReportLibraryException(e);
        } catch (...) {
            m_document.ReportUnknownException();
        }
    } catch (...) {
        AppTrace(L"EXCEPTION: the report of a failed event failed.");
    }
    // Reached only after a failure, so a reported failure always stops the run, and m_endedAt
    // stays unset.
    return false;
}

bool vnEventHandler::Handle(const Vornal::vnSimulationEvent& event) {
    twDocumentHost& host = m_document.Host();
    // Taken at every event, since a window may close between two events.
    m_host = host.HasMainWindow() ? &host : nullptr;

    misc::twstring text;
    bool result = DispatchEvent(event, text);
    // The text has been built and traced; without a main window the run is ended and no end event
    // is recorded.
    if (m_host == nullptr)
        return false;
    // The progress display is refreshed on the library's update events and whenever the run is
    // about to stop.
    if (event.update || !result)
        m_host->UpdateProgress();
    m_document.PumpMessages();
    // The pump may have run anything, a close included.
    if (!m_host->HasMainWindow())
        return false;
    // Tested after the pump, because a close asked for during the pump sets this flag.
    if (m_document.m_stopOnClose)
        result = false;
    if (event.update && m_document.GetAnimate())
        m_host->UpdateAllViews();
    // TakeStopRequest consumes the request, so a Stop answered here does not also end the next
    // run.
    if (m_document.TakeStopRequest())
        result = false;
    // The status bar names where the run stopped once the library has returned: the time it
    // stands at then may lie past this event's.
    if (!result)
        m_endedAt = event;
    // For example, a collision answered No ends the run here with m_endedAt holding that
    // collision.
    return result;
}

bool vnEventHandler::DispatchEvent(const Vornal::vnSimulationEvent& event, misc::twstring& text) {
    switch (event.kind) {
    case vnSimulationEvent::Progress:
        text = PositionStatusText(event, event.time);
        AppTrace(text);
        if (m_host != nullptr)
            m_host->SetStatusText(text);
        return true;
    case vnSimulationEvent::SynchronousPositionReached:
        text = L"Synchronous position at " + PositionText(event, event.time);
        AppTrace(text);
        if (m_host != nullptr) {
            // The overlays that depend on the stock are stale from here on.
            m_document.InvalidateToolpaths();
            // Only with a window: without one, these overlays are not touched.
            m_host->InvalidateMeasureBox();
            m_host->InvalidateEdgeLines();
        }
        return true;
    case vnSimulationEvent::Collision:
        return OnCollision(event, text);
    case vnSimulationEvent::Chunks:
        return OnChunks(event, text);
    case vnSimulationEvent::Split:
        return OnSplit(event, text);
    case vnSimulationEvent::Warning:
        return OnMessage(event, text, false);
    case vnSimulationEvent::Error:
        return OnMessage(event, text, true);
    // Kinds this handler does not know let the run go on.
    default:
        return true;
    }
}

bool vnEventHandler::OnCollision(const Vornal::vnSimulationEvent& event, misc::twstring& text) {
    // A nonzero tool-part mask means the tool hit the stock; otherwise two collision parties and
    // the safety distance are named.
    if (event.toolParts != 0) {
        text = L"\nSimulation detected that,\n";
        if (event.toolParts & vnSimulationEvent::RapidEdge)
            text += L"during a rapidmove the edge ";
        if (event.toolParts & vnSimulationEvent::NonCuttingEdge)
            text += L"the non cutting part of the edge ";
        if (event.toolParts & vnSimulationEvent::Arbor)
            text += L"the arbor ";
        if (event.toolParts & vnSimulationEvent::Holder)
            text += L"the Holder ";
        text += L"\ncollided with the actual stock!";
        text += L"\n\nProcess number: " + Number(event.process) + L"\nOperation number: " +
                Number(event.operation) + L"\nMove number: " + Number(event.move);
    } else {
        text = L"\nSimulation detected that between\n" + misc::ToString(event.spanStart) + L" and " +
               misc::ToString(event.spanEnd) + PartyText(event.activeParty, event, L"active") +
               L"\n\ncollided with" + PartyText(event.passiveParty, event, L"passive") +
               L"\n\nviolated safety distance : " + misc::ToString(event.safetyDistance);
    }
    AppTrace(text);
    // Without a window, or with the question switched off, a collision is only traced and the run
    // continues.
    if (m_host == nullptr || !GetFlag2())
        return true;
    text += L"\n\nIgnore collisions and continue? ";
    // No ends the run; Yes continues and switches the question off.
    if (m_document.AskYesNo(text, platform::MessageIcon::None) == platform::Answer::No)
        return false;
    // Not asked again until the next time change sets the flag.
    SetFlag2(false);
    return true;
}

bool vnEventHandler::OnChunks(const Vornal::vnSimulationEvent& event, misc::twstring& text) {
    text = L"Simulation detected that, \n"
           L"during the last move(s) "
           L"\nthe actual stock was cut into parts (chunks)!"
           L"\nParts before : " +
           misc::ToString(TruncateToInt(event.partsBefore)) + L"\nParts after : " +
           misc::ToString(TruncateToInt(event.partsAfter)) + L"\n\nProcess number: " + Number(event.process);
    AppTrace(text);
    // Unlike collisions, the chunk question stays on: it is asked at every chunk event while Flag3
    // is set.
    if (m_host == nullptr || !GetFlag3())
        return true;
    text += L"\n\nContinue chunk processing? ";
    // Any answer other than Yes ends the run.
    return m_document.AskYesNo(text, platform::MessageIcon::None) == platform::Answer::Yes;
}

bool vnEventHandler::OnSplit(const Vornal::vnSimulationEvent& event, misc::twstring& text) {
    text = L"Simulation detected a split.";
    AppTrace(text);
    if (m_host != nullptr) {
        // The split changes the process's workpiece, so its settings are read back; the properties
        // are rebuilt only when the current selection is in that process.
        m_document.ReadWorkpieceSettings(event.process);
        const SimulationIndex current = m_document.GetCurrentIndex();
        if (event.process == current.process)
            m_host->UpdateUIProperties(current);
    }
    return true;
}

bool vnEventHandler::OnMessage(const Vornal::vnSimulationEvent& event, misc::twstring& text, bool error) {
    text = misc::twstring(error ? L"An error occurs!\n" : L"A warning message:\n") + event.message + L"\n" +
           L"\nTime: " + misc::ToString(event.time);
    // An ID of -1 means the message names no process, operation or move, and that line is left
    // out.
    if (!event.process.IsEqual(-1))
        text += L"\nProcess: " + Number(event.process);
    if (!event.operation.IsEqual(-1))
        text += L"\nOperation: " + Number(event.operation);
    if (!event.move.IsEqual(-1))
        text += L"\nMove: " + Number(event.move) + L" Pos in Move: " + misc::ToString(event.positionInMove);
    AppTrace(text);
    // Errors are asked about under Flag6 and warnings under Flag5.
    if (m_host == nullptr || !(error ? GetFlag6() : GetFlag5()))
        return true;
    switch (m_document.AskAbortRetryIgnore(text, platform::MessageIcon::None)) {
    case platform::Answer::Ignore:
        // Not shown again until the flags are set again.
        if (error)
            SetFlag6(false);
        else
            SetFlag5(false);
        return true;
    // Retry continues like Ignore but keeps the question on.
    case platform::Answer::Retry:
        return true;
    // Abort, or any other answer, ends the run.
    default:
        return false;
    }
}
