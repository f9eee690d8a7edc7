#pragma once

#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"

// Pieces of the small programs the window tests build in the simulation library.

inline misc::twAutoPointer<cadcam::twTool> EndMill(double diameter) {
    return misc::twAutoPointer<cadcam::twTool>(
        new cadcam::twEndMill(diameter, cadcam::MakeCylindricalHolder(40, 50, measures::Metric), 30, 20,
                              cadcam::MakeCylindricalArbor(20, 30, measures::Metric), measures::Metric));
}

// A straight milling move along x.
inline misc::twAutoPointer<Vornal::vnMoveDef> Line(float x0, float x1) {
    auto* frame = new Vornal::vnFrameDefLinear();
    frame->startPosition = {x0, 0.0f, 0.0f};
    frame->endPosition = {x1, 0.0f, 0.0f};
    return misc::twAutoPointer<Vornal::vnMoveDef>(
        new Vornal::vnMoveDefMill(misc::twAutoPointer<Vornal::vnFrameDef>(frame)));
}
