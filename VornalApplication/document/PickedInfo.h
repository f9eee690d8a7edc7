#pragma once

#include "twVornalInterface/vnTypes.h"

#include "cadcam/twPoint.h"

// What the user picked on the stock, kept by the document until the next reset; the view fills the
// records, draws an information box for each and moves the boxes when they are dragged.
//
// Box corners are window coordinates with y from the bottom (x, y, depth), written by every draw;
// the box offset is the dragged displacement in pixels, 0 at creation.

struct PickedPointInfo {
    cadcam::twTPoint3d<float> position; // on the stock surface, world coordinates
    cadcam::twTPoint3d<float> normal;   // surface normal there
    float deviation = 0.0f;             // from the target shape, in millimetres
    Vornal::vnProcessID process;        // whose stock was hit
    Vornal::vnOperationID operation;    // that cut the point, -1 when none
    Vornal::vnMoveID move;              // likewise
    cadcam::twTPoint3d<float> boxMinimum;
    cadcam::twTPoint3d<float> boxMaximum;
    cadcam::twTPoint3d<float> boxOffset;
    float time = 0.0f; // simulation time when picked
};

struct PickedLineInfo {
    cadcam::twTPoint3d<float> start; // world coordinates
    cadcam::twTPoint3d<float> end;
    Vornal::vnProcessID process; // whose stock edge was hit
    cadcam::twTPoint3d<float> boxMinimum;
    cadcam::twTPoint3d<float> boxMaximum;
    cadcam::twTPoint3d<float> boxOffset;
    float time = 0.0f; // simulation time when picked
};
