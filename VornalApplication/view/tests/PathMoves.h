/*
 * Builds milled moves for the tool path tests. Line, Arc and Helix each allocate a frame, set its
 * start position (and end where they have one) and pass it to WithFrame. WithFrame wraps the frame
 * in a vnMoveDefMill and sets the rapid and jump flags. Bare gives a mill move with no frame at
 * all.
 */
#pragma once

#include "twVornalInterface/vnMoveDef.h"

#include "misc/twAutoPointer.h"

// Moves for the tool path tests, milled unless the flags say otherwise.
namespace PathMoves {

using P = cadcam::twTPoint3d<float>;
using Move = misc::twAutoPointer<Vornal::vnMoveDef>;

// Takes the raw frame and wraps it in a twAutoPointer that is handed to the new move.
inline Move WithFrame(Vornal::vnFrameDef* frame, bool rapid = false, bool jump = false) {
    Move move(new Vornal::vnMoveDefMill(misc::twAutoPointer<Vornal::vnFrameDef>(frame)));
    move->rapid = rapid;
    move->jump = jump;
    return move;
}

inline Move Line(P start, P end, bool rapid = false, bool jump = false) {
    auto* frame = new Vornal::vnFrameDefLinear();
    frame->startPosition = start;
    frame->endPosition = end;
    return WithFrame(frame, rapid, jump);
}

inline Move Arc(P start, P end, P centre, P normal, bool rapid = false, bool jump = false) {
    auto* frame = new Vornal::vnFrameDefCircular(centre, normal);
    frame->startPosition = start;
    frame->endPosition = end;
    return WithFrame(frame, rapid, jump);
}

// Only the start position is set here. The frame is given the sweep, centre, axis and height, and
// a fixed 0 as its last argument.
inline Move Helix(P start, float sweep, P centre, P axis, float height, bool rapid = false,
                  bool jump = false) {
    auto* frame = new Vornal::vnFrameDefHelix(sweep, centre, axis, height, 0.0f);
    frame->startPosition = start;
    return WithFrame(frame, rapid, jump);
}

// A move without a frame.
inline Move Bare() {
    return Move(new Vornal::vnMoveDefMill());
}

} // namespace PathMoves
