/*
 * Holds a private copy of a mesh plus an optional planar contour and answers every size query from
 * the mesh's 3D bounding box. Height is the Z extent, and the planar box takes X as X and Z as Y.
 * Copying or assigning gives each object its own mesh and contour, so later scaling of one leaves
 * the other untouched. Visitors are dispatched to the mesh overload from both the mutable and the
 * const Accept.
 */
#include "cadcam/twSolidDefinition.h"

#include "cadcam/tw2dGeometryCopy.h"
#include "cadcam/twMesh.h"

namespace cadcam {

template <class T>
twMeshSolidDefinition<T>::twMeshSolidDefinition(const twTMesh<T>& mesh)
    : twSolidDefinition<T>(mesh.GetUnits()), mesh_(new twTMesh<T>(mesh)) {}

template <class T>
twMeshSolidDefinition<T>::twMeshSolidDefinition(const twMeshSolidDefinition& other)
    : twSolidDefinition<T>(other), mesh_(new twTMesh<T>(*other.mesh_)) {
    // The contour is optional: it is copied only when the source has one, through DeepCopyContour
    // so no element is shared.
    if (other.planarContour_)
        planarContour_ =
            misc::twAutoPointer<tw2dContour<T>>(new tw2dContour<T>(DeepCopyContour(*other.planarContour_)));
}

template <class T>
twMeshSolidDefinition<T>& twMeshSolidDefinition<T>::operator=(const twMeshSolidDefinition& other) {
    if (this != &other) {
        // The full copy is built before anything changes, so if copying the mesh or contour
        // throws, this object is left as it was.
        twMeshSolidDefinition copy(other);
        twSolidDefinition<T>::operator=(other);
        // Swapping hands the old mesh and contour to the temporary copy, which releases them when
        // it goes out of scope.
        mesh_.Swap(copy.mesh_);
        planarContour_.Swap(copy.planarContour_);
    }
    return *this;
}

template <class T>
T twMeshSolidDefinition<T>::GetHeight() const {
    const tw3dBoundingBox<T> box = GetBoundingBox3d();
    // The box is checked as initialized before its Z extent is used.
    box.EnsureInitialized();
    return box.maxZ - box.minZ;
}

template <class T>
tw2dBoundingBox<T> twMeshSolidDefinition<T>::GetPlanarBoundingBox() const {
    const tw3dBoundingBox<T> box = GetBoundingBox3d();
    tw2dBoundingBox<T> planar;
    // The planar frame keeps X and uses Z as its Y: a mesh spanning X −5..5 and Z 0..20 gives a
    // planar box of X −5..5, Y 0..20.
    planar.minX = box.minX;
    planar.minY = box.minZ;
    planar.maxX = box.maxX;
    planar.maxY = box.maxZ;
    return planar;
}

template <class T>
tw3dBoundingBox<T> twMeshSolidDefinition<T>::GetBoundingBox3d() const {
    return mesh_->GetBoundingBox();
}

template <class T>
misc::twAutoPointer<tw2dContour<T>> twMeshSolidDefinition<T>::GetPlanarContour() const {
    // Returns the stored pointer as it is; it is empty when no contour was set.
    return planarContour_;
}

template <class T>
void twMeshSolidDefinition<T>::Scale(std::int32_t units, const double& factor) {
    // Only the new units and whether the factor is exactly 1.0 reach the mesh; the factor's value
    // itself is not passed on.
    mesh_->ChangeUnits(units, factor == 1.0);
}

template <class T>
void twMeshSolidDefinition<T>::Accept(twSolidDefinitionVisitorGetter<T>& visitor) {
    visitor.Visit(*this);
}

template <class T>
void twMeshSolidDefinition<T>::Accept(twSolidDefinitionVisitorGetter<T>& visitor) const {
    visitor.Visit(*this);
}

template <class T>
twMeshSolidDefinition<T>::~twMeshSolidDefinition() = default;

template class twMeshSolidDefinition<double>;

} // namespace cadcam
