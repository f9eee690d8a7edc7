#pragma once

#include "cadcam/tw2dContour.h"

#include <cstdint>

namespace intersect {

template <class T, class Contour>
class tw2dContourSplit;

// Cuts what it visits by a directed split line: pieces on the left of the line or on it go to the
// first contour, pieces on the right to the second. The pieces are always new elements.
template <>
class tw2dContourSplit<double, cadcam::tw2dContour<double>>
    : public cadcam::tw2dGeometryConstVisitor<double> {
public:
    // What to do with a line that lies on the split line and so cannot be split.
    enum ImpossibleSplitOption : std::int32_t {
        ToFirst = 1,
        ToSecond = 2,
        ToBoth = 3,
        Drop = 4,
        Throw = 5,
    };

    // A split line without length is refused: it has no direction to tell the sides apart.
    tw2dContourSplit(cadcam::tw2dContour<double>& first, cadcam::tw2dContour<double>& second,
                     const cadcam::tw2dLine<double>& splitLine, std::int32_t impossibleSplitOption);

    void Visit(const cadcam::tw2dPolyLine<double>& polyline) override;
    void Visit(const cadcam::tw2dClosedContour<double>& contour) override;
    void Visit(const cadcam::tw2dContour<double>& contour) override;
    void Visit(const cadcam::tw2dArc<double>& arc) override;
    void Visit(const cadcam::tw2dLine<double>& line) override;
    void Visit(const cadcam::tw2dPoint<double>& point) override;

private:
    void VisitElements(const cadcam::tw2dContour<double>& contour);

    cadcam::tw2dContour<double>* first_;
    cadcam::tw2dContour<double>* second_;
    cadcam::tw2dLine<double> splitLine_;
    std::int32_t impossibleSplitOption_;
};

} // namespace intersect
