#pragma once

#include "cadcam/tw2dContour.h"

namespace cadcam {

// True when the contour runs counter-clockwise or encloses no area.
bool IsCounterClockwise(const tw2dContour<double>& contour);

// Makes a closed contour run clockwise (or counter-clockwise when the flag is false), reversing it in
// place when needed; an open contour is refused.
void OrientContour(tw2dContour<double>& contour, bool clockwise);

} // namespace cadcam
