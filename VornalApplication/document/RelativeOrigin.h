#pragma once

#include "twVornalInterface/vnTypes.h"

// The point's origin expressed in the frame of the reference origin: fixture points are kept in
// the coordinates of their workpiece, whatever its placement when they were picked.
Vornal::vnOrigin RelativeOrigin(const Vornal::vnOrigin& reference, const Vornal::vnOrigin& point);
