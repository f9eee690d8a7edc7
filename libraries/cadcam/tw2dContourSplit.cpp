/*
 * Splits geometry by a directed line into two target contours through visiting: lines and arcs are
 * cut by the intersection helpers, and the resulting pieces are appended to the first or second
 * contour. Polylines are visited segment by segment, and contours element by element, so nested
 * kinds end up as lines and arcs. The targets are held by pointer, so they must outlive the
 * visitor, and they only ever receive appended pieces.
 */
#include "cadcam/tw2dContourSplit.h"

#include "cadcam/tw2dIntersection.h"
#include "misc/twException.h"

namespace intersect {

using Split = tw2dContourSplit<double, cadcam::tw2dContour<double>>;
using Element = misc::twAutoPointer<cadcam::tw2dGeometry<double>>;

namespace {

void AppendAll(cadcam::tw2dContour<double>& contour, const cadcam::tw2dPieceList& pieces) {
    for (const auto& piece : pieces)
        contour.AddGeometry(piece);
}

} // namespace

Split::tw2dContourSplit(cadcam::tw2dContour<double>& first, cadcam::tw2dContour<double>& second,
                        const cadcam::tw2dLine<double>& splitLine, std::int32_t impossibleSplitOption)
    : first_(&first), second_(&second), splitLine_(splitLine), impossibleSplitOption_(impossibleSplitOption) {
    // Written as a negated test, so a NaN length is refused too.
    if (!(splitLine.GetLength() > 1e-12))
        throw misc::twException(0, L"Split line has zero length");
}

void Split::Visit(const cadcam::tw2dPolyLine<double>& polyline) {
    // Each segment is visited as a line, so a polyline contributes only line pieces.
    for (auto it = polyline.LinesBegin(); it != polyline.LinesEnd(); ++it)
        Visit(*it);
}

void Split::Visit(const cadcam::tw2dClosedContour<double>& contour) {
    VisitElements(contour);
}

void Split::Visit(const cadcam::tw2dContour<double>& contour) {
    VisitElements(contour);
}

void Split::VisitElements(const cadcam::tw2dContour<double>& contour) {
    for (const auto& element : contour.GetElements()) {
        // Each element goes through its own visitor that shares the same targets and option, so
        // the pieces of nested contours land in the same pair of contours.
        Split copy(*first_, *second_, splitLine_, impossibleSplitOption_);
        element->Accept(copy);
    }
}

void Split::Visit(const cadcam::tw2dArc<double>& arc) {
    cadcam::tw2dPieceList first;
    cadcam::tw2dPieceList second;
    // Arcs have no impossible-split branch; every piece the helper returns is appended.
    cadcam::SplitArcByLine(arc, splitLine_, first, second);
    AppendAll(*first_, first);
    AppendAll(*second_, second);
}

void Split::Visit(const cadcam::tw2dLine<double>& line) {
    cadcam::tw2dPieceList first;
    cadcam::tw2dPieceList second;
    // A false return means the line could not be split, and the option chosen at construction
    // decides where its copy goes.
    if (cadcam::SplitLineByLine(line, splitLine_, first, second)) {
        AppendAll(*first_, first);
        AppendAll(*second_, second);
        return;
    }
    switch (impossibleSplitOption_) {
    case ToFirst:
        first_->AddGeometry(Element(new cadcam::tw2dLine<double>(line)));
        break;
    case ToSecond:
        second_->AddGeometry(Element(new cadcam::tw2dLine<double>(line)));
        break;
    case ToBoth:
        first_->AddGeometry(Element(new cadcam::tw2dLine<double>(line)));
        second_->AddGeometry(Element(new cadcam::tw2dLine<double>(line)));
        break;
    case Drop:
        break;
    case Throw:
        throw misc::twException(0, L"Split geoemtry impossible");
    // The constructor does not check the option, so a value outside 1 to 5 only throws once a line
    // reaches this point.
    default:
        throw misc::twException(0, L"Unknown type of impossible split option");
    }
}

void Split::Visit(const cadcam::tw2dPoint<double>&) {
    // Elements visited before a point have already been appended to the targets when this throws.
    throw misc::twException(0, L"Unable to split a point");
}

} // namespace intersect
