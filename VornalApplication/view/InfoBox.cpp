/*
 * Builds the texts and the layout of the information boxes shown for picked points and lines.
 * PointText and LineText end every field with ";", and Lines splits such a text back into its
 * lines. LayOut sizes a box from its line count and its longest line, puts its lower left at the
 * anchor and shifts the whole box into the viewport. Colours are stored as bytes and handed back
 * as floats in 0..1.
 */
#include "view/InfoBox.h"

#include <algorithm>
#include <cmath>

InfoBoxColor InfoBoxColor::FromFloats(float red, float green, float blue, float alpha) {
    // Out-of-range or missing values would make the cast undefined; they take the nearest end.
    const auto byte = [](float value) {
        // Truncation, not rounding: 1.0 gives 255 and 0.2 gives 51.
        const float scaled = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f) * 255.0f;
        return static_cast<std::uint8_t>(scaled);
    };
    return {byte(red), byte(green), byte(blue), byte(alpha)};
}

std::array<float, 3> InfoBoxColor::Rgb() const {
    return {Red(), Green(), Blue()};
}

namespace InfoBox {

namespace {

// "%0.2f" whatever locale the toolkit has set. A value that shows as zero shows no sign: "-0.00"
// would read as a deviation below the target.
misc::twstring Fixed(float value) {
    misc::twstring text = misc::ToString(static_cast<double>(value), 2);
    // The sign is dropped only when nothing but "-", "0" and "." remains: "-0.00" becomes "0.00",
    // while "-0.01" keeps its sign.
    if (text.starts_with(L'-') && text.find_first_not_of(L"-0.") == misc::twstring::npos)
        text.erase(0, 1);
    return text;
}

misc::twstring Triple(const Point& p) {
    return Fixed(p.x) + L"/" + Fixed(p.y) + L"/" + Fixed(p.z);
}

misc::twstring Integer(int value) {
    return misc::ToString(value);
}

} // namespace

misc::twstring PointText(int index, const PickedPointInfo& point) {
    // Every field, the last one included, ends in ";", so Lines gives one line per field. The
    // padded labels line the values up in the fixed-width bitmap font.
    misc::twstring text = L"Punkt # " + Integer(index) + L";";
    text += L"Position      :  " + Triple(point.position) + L" [mm];";
    text += L"Normale       :  " + Triple(point.normal) + L" [mm];";
    text += L"Abweichung    :  " + Fixed(point.deviation) + L" [mm];";
    text += L"Time          :  " + Fixed(point.time) + L" ;";
    text += L"Prozess ID    :  " + Integer(point.process.GetID()) + L" ;";
    text += L"Operation ID  :  " + Integer(point.operation.GetID()) + L" ;";
    text += L"Move ID       :  " + Integer(point.move.GetID()) + L" ;";
    return text;
}

misc::twstring LineText(int index, const PickedLineInfo& line) {
    misc::twstring text = L"Linie # " + Integer(index) + L";";
    text += L"Start         :  " + Triple(line.start) + L" [mm];";
    text += L"End           :  " + Triple(line.end) + L" [mm];";
    text += L"Time          :  " + Fixed(line.time) + L" ;";
    text += L"Prozess ID    :  " + Integer(line.process.GetID()) + L" ;";
    return text;
}

std::vector<misc::twstring> Lines(const misc::twstring& text) {
    std::vector<misc::twstring> lines;
    const std::wstring& all = text;
    std::size_t begin = 0;
    // The test admits begin equal to the size, and the last piece ends there when no ";" follows.
    // Then begin becomes size + 1 and the loop stops. Empty pieces are skipped: "a;;b" gives "a"
    // and "b", and an empty text gives no lines.
    while (begin <= all.size()) {
        const std::size_t end = std::min(all.find(L';', begin), all.size());
        if (end > begin) {
            lines.emplace_back(all.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return lines;
}

Point LeaderDirection(const Point& a, const Point& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length = std::hypot(dx, dy);
    // The negated comparison also catches a NaN length, which compares false with everything. The
    // box then stands straight above the anchor.
    if (!(length >= 1e-6f) || !std::isfinite(length)) {
        return {0.0f, 1.0f, 0.0f};
    }
    return {dx / length, dy / length, 0.0f};
}

Corners Outline(const Point& p, float height, float width, float margin) {
    // Example: a height of 86, a width of 160 and a margin of 8 put the upper right at p plus
    // (176, 102).
    const float e = 2.0f * margin;
    return {p,
            {p.x, p.y + height + e, p.z},
            {p.x + width + e, p.y + height + e, p.z},
            {p.x + width + e, p.y, p.z}};
}

void ClampToViewport(const std::array<int, 4>& viewport, Corners& corners) {
    const auto x0 = static_cast<float>(viewport[0]);
    const auto y0 = static_cast<float>(viewport[1]);
    const auto width = static_cast<float>(viewport[2]);
    const auto height = static_cast<float>(viewport[3]);
    // The shift up from the bottom is taken first so that the top test below can replace it.
    float dy = corners.lowerLeft.y <= y0 ? y0 - corners.lowerLeft.y : 0.0f;
    float dx = 0.0f;
    // The right edge is tested before the left, so a box wider than the viewport ends on the right
    // edge even when its left then lies before x0.
    if (corners.upperRight.x >= width) {
        dx = width - corners.upperRight.x;
    } else if (corners.lowerLeft.x <= x0) {
        dx = x0 - corners.lowerLeft.x;
    }
    if (corners.upperRight.y >= height) {
        dy = height - corners.upperRight.y;
    }
    for (Point* corner : {&corners.lowerLeft, &corners.upperLeft, &corners.upperRight, &corners.lowerRight}) {
        corner->x += dx;
        corner->y += dy;
    }
}

Corners LayOut(const Point& p, const std::vector<misc::twstring>& lines, const InfoBoxStyle& style,
               const std::array<int, 4>& viewport) {
    std::size_t longest = 0;
    for (const misc::twstring& line : lines) {
        longest = std::max(longest, line.size());
    }
    // Example: eight lines give 8 × 13 − 5 = 99 pixels, and a longest line of 30 characters gives
    // 240.
    const float height = static_cast<float>(lines.size()) * LineHeight - 5.0f;
    const float width = static_cast<float>(longest) * CharacterWidth;
    Corners corners = Outline(p, height, width, style.margin);
    ClampToViewport(viewport, corners);
    return corners;
}

} // namespace InfoBox
