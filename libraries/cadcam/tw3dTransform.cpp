/*
 * Maps lines and arcs through a 4x4 matrix and rebuilds a 3d contour from their images. Arcs map
 * their center and end points as points and their traversal vectors and normal as directions, then
 * go back through the arc constructor. The contour visitor appends each image to its target in
 * visiting order, and TransformContour drives it over a source contour.
 */
#include "cadcam/tw3dTransform.h"

#include "cadcam/twcadcamException.h"

namespace cadcam {

namespace {

[[noreturn]] void ThrowTransformError(const wchar_t* reason) {
    throw misc::twException(
        0, misc::twstring(L"cadcam::tw3dTransformationFactory::Transform") + L": " + reason, nullptr);
}

[[noreturn]] void ThrowNotImplemented() {
    throw misc::twException(0, L"Not implemented", nullptr);
}

// Determinant of the upper-left 3x3 block, expanded along the first row; it is negative when the
// linear part reverses orientation, e.g. -1 for the mirror diag(-1, 1, 1).
double LinearDeterminant(const tw3dMatrix<double>& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
           m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

} // namespace

tw3dArc<double> tw3dTransformationFactory::Transform(const tw3dArc<double>& arc,
                                                     const tw3dMatrix<double>& matrix) {
    const twTPoint3d<double> center = TransformPoint(arc.GetCenter(), matrix);
    const twTPoint3d<double> startPoint = TransformPoint(arc.GetStartPoint(), matrix);
    const twTPoint3d<double> endPoint = TransformPoint(arc.GetEndPoint(), matrix);
    if (!matrix.IsAffine())
        ThrowTransformError(L"Only affine transformations supported");

    twTPoint3d<double> startVector = arc.GetTraversalStartVector();
    twTPoint3d<double> endVector = arc.GetTraversalEndVector();
    twTPoint3d<double> normal = arc.GetTraversalNormal();
    // Passed as vectors (w = 0), so the translation column moves the center and end points but
    // leaves these directions untouched.
    startVector.Transform(matrix, true);
    endVector.Transform(matrix, true);
    normal.Transform(matrix, true);
    // The normal is an axial vector: a mirror turns the sense of rotation round, so its image must be
    // flipped or the arc would become its own complement.
    if (LinearDeterminant(matrix) < 0)
        normal = -normal;
    try {
        // Only code 2021 from the arc constructor becomes the transform error below; every other
        // exception reaches the caller unchanged.
        return tw3dArc<double>(center, startVector, endVector, normal, startPoint, endPoint, 1e-12);
    } catch (const twcadcamException& e) {
        if (e.GetErrorCode() != 2021)
            throw;
    }
    ThrowTransformError(L"Arc can't be transformed to an arc with this matrix.");
}

tw3dLine<double> tw3dTransformationFactory::Transform(const tw3dLine<double>& line,
                                                      const tw3dMatrix<double>& matrix) {
    // No affine check: each end point is mapped with w = 1 and the fourth row is ignored, so any
    // matrix yields a line.
    return tw3dLine<double>(TransformPoint(line.GetStartPoint(), matrix),
                            TransformPoint(line.GetEndPoint(), matrix));
}

template <class T>
void tw3dContourTransformationVisitor<T>::Visit(const tw3dPolyLine<T>&) {
    ThrowNotImplemented();
}

template <class T>
void tw3dContourTransformationVisitor<T>::Visit(const tw3dContour<T>&) {
    ThrowNotImplemented();
}

template <class T>
void tw3dContourTransformationVisitor<T>::Visit(const tw3dPoint<T>&) {
    ThrowNotImplemented();
}

template <class T>
void tw3dContourTransformationVisitor<T>::Visit(const tw3dArc<T>& arc) {
    target_->AddGeometry(misc::twAutoPointer<tw3dGeometry<T>>(
        new tw3dArc<T>(tw3dTransformationFactory::Transform(arc, matrix_))));
}

template <class T>
void tw3dContourTransformationVisitor<T>::Visit(const tw3dLine<T>& line) {
    target_->AddGeometry(misc::twAutoPointer<tw3dGeometry<T>>(
        new tw3dLine<T>(tw3dTransformationFactory::Transform(line, matrix_))));
}

template class tw3dContourTransformationVisitor<double>;

tw3dContour<double> TransformContour(const tw3dContour<double>& source, const tw3dMatrix<double>& matrix) {
    tw3dContour<double> result;
    tw3dContourTransformationVisitor<double> visitor(result, matrix);
    // Visited in source order; a polyline, contour or point element throws, and the partly built
    // result is then discarded.
    for (const auto& element : source.GetElements())
        element->Accept(visitor);
    return result;
}

} // namespace cadcam
