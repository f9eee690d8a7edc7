#pragma once

#include "document/PickedInfo.h"

#include "cadcam/twPoint.h"
#include "misc/twString.h"

#include <array>
#include <cstdint>
#include <vector>

// The information boxes of picked points and lines without GL: their colours and look, their texts,
// and where a box lands in the window. Window points are (x from the left, y from the bottom, depth).

// An 8-bit RGBA colour; floats in 0..1 are scaled by 255 and truncated.
struct InfoBoxColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;

    static InfoBoxColor FromFloats(float red, float green, float blue, float alpha);
    std::array<float, 3> Rgb() const;
    float Red() const { return red / 255.0f; }
    float Green() const { return green / 255.0f; }
    float Blue() const { return blue / 255.0f; }
    float Alpha() const { return alpha / 255.0f; }
};

// Every box is drawn with a fresh default style. The boxes blend with the factors reversed (one minus
// source alpha for the source): an alpha of 0.2 covers 80 percent of what lies behind.
struct InfoBoxStyle {
    InfoBoxColor fill = InfoBoxColor::FromFloats(1.0f, 1.0f, 1.0f, 0.2f);
    InfoBoxColor frame = InfoBoxColor::FromFloats(1.0f, 1.0f, 1.0f, 0.2f); // outline, marker, leader
    InfoBoxColor text = InfoBoxColor::FromFloats(0.0f, 0.0f, 0.0f, 0.2f);  // also the shadow's base
    bool shadow = true;
    bool blend = true;
    float leaderLength = 30.0f;
    float markerOffset = 6.0f; // the marker sits at half of it
    float shadowWidth = 8.0f;
    float margin = 8.0f;
};

namespace InfoBox {

using Point = cadcam::twTPoint3d<float>;

// Pixels of one text line and one character of the view's bitmap font.
inline constexpr float LineHeight = 13.0f;
inline constexpr float CharacterWidth = 8.0f;

// The text of a box: lines separated by ";". Numbers are formatted the same in every locale.
misc::twstring PointText(int index, const PickedPointInfo& point);
misc::twstring LineText(int index, const PickedLineInfo& line);
// The lines of a text, empty ones left out.
std::vector<misc::twstring> Lines(const misc::twstring& text);

// The unit direction, in the window's plane, in which the box of an anchor seen at a stands off from
// it when the anchor's direction is seen at b. Depth plays no part: a direction seen head-on would
// otherwise push the box out of the depth range. A direction that shows as (nearly) a point gives up.
Point LeaderDirection(const Point& a, const Point& b);

// The four corners of a box, counter-clockwise from the lower left.
struct Corners {
    Point lowerLeft;
    Point upperLeft;
    Point upperRight;
    Point lowerRight;
};

// A box whose lower left lies at p with room for the text (height and width in pixels) inside twice
// the margin; all corners at p's depth.
Corners Outline(const Point& p, float height, float width, float margin);
// Moves the corners together into the viewport (x0, y0, width, height): a box past the right edge
// ends on it, one past the left starts on it; one past the top ends on it even when that leaves it
// past the bottom.
void ClampToViewport(const std::array<int, 4>& viewport, Corners& corners);

// The corners of the box of the lines whose anchor is p: room for the text (13 pixels a line less the
// last line's 5 below the letters, 8 pixels a character) inside twice the margin, kept in the viewport.
Corners LayOut(const Point& p, const std::vector<misc::twstring>& lines, const InfoBoxStyle& style,
               const std::array<int, 4>& viewport);

} // namespace InfoBox
