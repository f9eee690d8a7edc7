#pragma once

// What the library reports while a time change runs, and the two classes through which it reaches
// the application: the event handler it calls once per event, and the adapter of question flags.

#include "twVornalInterface/vnTypes.h"

#include "cadcam/twPoint.h"
#include "misc/twString.h"

#include <cstdint>

namespace Vornal {

// One party of a collision between two objects.
struct vnCollisionObject {
    enum Kind : std::int32_t {
        KindNone = 0,
        KindTool = 1,
        KindStock = 2,
        KindMeshChain = 6,
        KindChainElement = 7
    };

    // Typed readers: the identifier when the kind names that object, -1 otherwise.
    vnProcessID GetProcessID() const;
    vnToolID GetToolID() const;
    vnMeshChainID GetMeshChainID() const;
    vnChainElementID GetChainElementID() const;

    std::int64_t handle = 0; // the library's own, not read by the application
    std::int32_t kind = KindNone;
    std::int32_t id = -1;
    std::int32_t elementId = -1;
};

struct vnSimulationEvent {
    enum Kind : std::int32_t {
        Progress = 0,
        SynchronousPositionReached = 1,
        Collision = 2,
        Chunks = 3,
        Split = 4,
        Warning = 5,
        Error = 6,
    };
    // Bits of toolParts: which part of the tool touched the stock. 0 for a collision between two
    // objects, which the parties and the span describe instead.
    enum ToolPart : std::int32_t { RapidEdge = 1, NonCuttingEdge = 2, Arbor = 4, Holder = 8 };

    std::int32_t kind = Progress;
    vnProcessID process;     // -1 when the event concerns no process
    vnOperationID operation; // -1 when none
    vnMoveID move;           // -1 when none
    float positionInMove = 0.0f;
    float time = 0.0f;
    // Set when the handler should update its progress display (and redraw while animating).
    bool update = false;
    float partsBefore = 0.0f; // chunk events: pieces of stock before the move(s)
    float partsAfter = 0.0f;  // and after them
    std::int32_t toolParts = 0;
    vnCollisionObject activeParty;
    vnCollisionObject passiveParty;
    float safetyDistance = 0.0f;
    float spanStart = 0.0f; // the interval of a collision between two objects
    float spanEnd = 0.0f;
    cadcam::twTPoint3d<float> contactPoint; // where a stock party was touched
    misc::twstring message;                 // text of a warning or an error
};

// Called by the library synchronously, on the caller's thread, once per event while
// SetSimulationTime or SetProcessToMove runs; false stops the run at that event. The handler is
// shared through misc::twAutoPointer and never deleted through this base; a handler class is final,
// since neither of its bases has a virtual destructor.
class twVNEventHandler {
public:
    virtual bool OnEvent(vnSimulationEvent event) = 0;

protected:
    twVNEventHandler() = default;
    twVNEventHandler(const twVNEventHandler&) = default;
    twVNEventHandler& operator=(const twVNEventHandler&) = default;
    ~twVNEventHandler() = default;
};

} // namespace Vornal

// The second base of the application's event handler: flag k belongs to event kind k and says
// whether the user is asked about such events. A new adapter asks about everything.
class twVNSimulationCallbackAdapter {
public:
    virtual void SetFlag0(bool flag);
    virtual bool GetFlag0() const;
    virtual void SetFlag1(bool flag);
    virtual bool GetFlag1() const;
    virtual void SetFlag2(bool flag);
    virtual bool GetFlag2() const;
    virtual void SetFlag3(bool flag);
    virtual bool GetFlag3() const;
    virtual void SetFlag4(bool flag);
    virtual bool GetFlag4() const;
    virtual void SetFlag5(bool flag);
    virtual bool GetFlag5() const;
    virtual void SetFlag6(bool flag);
    virtual bool GetFlag6() const;

protected:
    twVNSimulationCallbackAdapter() = default;
    twVNSimulationCallbackAdapter(const twVNSimulationCallbackAdapter&) = default;
    twVNSimulationCallbackAdapter& operator=(const twVNSimulationCallbackAdapter&) = default;
    ~twVNSimulationCallbackAdapter() = default;

private:
    bool flag0_ = true;
    bool flag1_ = true;
    bool flag2_ = true;
    bool flag3_ = true;
    bool flag4_ = true;
    bool flag5_ = true;
    bool flag6_ = true;
};
