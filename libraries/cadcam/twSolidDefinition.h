#pragma once

#include "cadcam/tw2dContour.h"
#include "cadcam/tw3dGeometry.h"
#include "measures/twMeasurable.h"
#include "misc/twAutoPointer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace cadcam {

template <class T>
class twSolidDefinitionVisitorGetter;
template <class T>
class twTMesh;

// The solid of a tool part. The order of the virtual operations is read by the simulation library
// and must not change.
template <class T>
class twSolidDefinition : public measures::twMeasurable {
public:
    ~twSolidDefinition() override = default;

    void Scale(std::int32_t units, const double& factor) override = 0;
    virtual T GetHeight() const = 0;
    virtual tw2dBoundingBox<T> GetPlanarBoundingBox() const = 0;
    virtual tw3dBoundingBox<T> GetBoundingBox3d() const = 0;
    virtual misc::twAutoPointer<tw2dContour<T>> GetPlanarContour() const = 0;
    virtual void Accept(twSolidDefinitionVisitorGetter<T>& visitor) = 0;
    virtual void Accept(twSolidDefinitionVisitorGetter<T>& visitor) const = 0;

protected:
    explicit twSolidDefinition(std::int32_t units) : measures::twMeasurable(units) {}
    twSolidDefinition(const twSolidDefinition&) = default;
    twSolidDefinition& operator=(const twSolidDefinition&) = default;
};

// A profile in the plane of radius X and height Y, revolved about the Y axis. The stored profile
// runs counter-clockwise from the axis along the outside back to the axis and is cut at the axis.
// The profile given is kept as well: cutting and orienting it again need not give the same elements
// (a profile without area has no orientation but the one rounding gives it), so a saved solid holds
// the profile given, and one read back is built from the same profile into the same solid.
template <class T>
class twRevolvedSolidDefinition : public twSolidDefinition<T> {
public:
    twRevolvedSolidDefinition(const tw2dContour<T>& profile, std::int32_t units);
    twRevolvedSolidDefinition(const tw2dPolyLine<T>& profile, std::int32_t units);
    twRevolvedSolidDefinition(const twRevolvedSolidDefinition& other);
    twRevolvedSolidDefinition& operator=(const twRevolvedSolidDefinition& other);
    ~twRevolvedSolidDefinition() override = default;

    void Scale(std::int32_t units, const double& factor) override;
    T GetHeight() const override;
    tw2dBoundingBox<T> GetPlanarBoundingBox() const override;
    tw3dBoundingBox<T> GetBoundingBox3d() const override;
    misc::twAutoPointer<tw2dContour<T>> GetPlanarContour() const override;
    void Accept(twSolidDefinitionVisitorGetter<T>& visitor) override;
    void Accept(twSolidDefinitionVisitorGetter<T>& visitor) const override;

    virtual void SetProfile(const tw2dPolyLine<T>& profile);
    virtual tw2dPolyLine<T> GetPolygonizedProfile(double tolerance) const;
    virtual tw2dPolyLine<T> GetPolygonizedProfile() const;
    virtual void SetProfile(const tw2dContour<T>& profile);
    virtual const tw2dClosedContour<T>& GetProfile() const;
    virtual T GetMaxRadius() const;
    virtual T GetMinY() const;
    const tw2dContour<T>& GetGivenProfile() const;

private:
    tw2dContour<T> given_;
    tw2dClosedContour<T> profile_;
};

// Closed planar polylines in one of the three coordinate planes, at an offset along the plane's axis.
template <class T>
struct twPlanarProfileSet {
    std::vector<tw2dPolyLine<T>> profiles;
    T offset = 0;
    tw3dPoint<T> axis{twTPoint3d<T>{0, 1, 0}};
};

template <class T>
class twExtrudedSolidDefinition : public twSolidDefinition<T> {
public:
    // The plane axis must be one of the three unit vectors (2142 "Unknown Axis type" otherwise).
    twExtrudedSolidDefinition(const twPlanarProfileSet<T>& profiles, const tw3dPoint<T>& extrusion,
                              std::int32_t units);
    twExtrudedSolidDefinition(const twExtrudedSolidDefinition&) = default;
    twExtrudedSolidDefinition& operator=(const twExtrudedSolidDefinition&) = default;
    ~twExtrudedSolidDefinition() override = default;

    void Scale(std::int32_t units, const double& factor) override;
    T GetHeight() const override;
    tw2dBoundingBox<T> GetPlanarBoundingBox() const override;
    tw3dBoundingBox<T> GetBoundingBox3d() const override;
    misc::twAutoPointer<tw2dContour<T>> GetPlanarContour() const override;
    void Accept(twSolidDefinitionVisitorGetter<T>& visitor) override;
    void Accept(twSolidDefinitionVisitorGetter<T>& visitor) const override;

    const twPlanarProfileSet<T>& GetProfiles() const { return profiles_; }
    twTPoint3d<T> GetExtrusion() const { return extrusion_.GetStartPoint(); }

private:
    twPlanarProfileSet<T> profiles_;
    tw3dPoint<T> extrusion_;
};

template <class T>
class twMeshSolidDefinition : public twSolidDefinition<T> {
public:
    explicit twMeshSolidDefinition(const twTMesh<T>& mesh);
    // Copies never share the mesh or the planar contour: scaling one must not change the other.
    twMeshSolidDefinition(const twMeshSolidDefinition& other);
    twMeshSolidDefinition& operator=(const twMeshSolidDefinition& other);
    ~twMeshSolidDefinition() override;

    void Scale(std::int32_t units, const double& factor) override;
    T GetHeight() const override;
    tw2dBoundingBox<T> GetPlanarBoundingBox() const override;
    tw3dBoundingBox<T> GetBoundingBox3d() const override;
    misc::twAutoPointer<tw2dContour<T>> GetPlanarContour() const override;
    void Accept(twSolidDefinitionVisitorGetter<T>& visitor) override;
    void Accept(twSolidDefinitionVisitorGetter<T>& visitor) const override;

    const misc::twAutoPointer<twTMesh<T>>& GetMesh() const { return mesh_; }

private:
    misc::twAutoPointer<twTMesh<T>> mesh_;
    misc::twAutoPointer<tw2dContour<T>> planarContour_;
};

template <class T>
class twWireSolidDefinition : public twSolidDefinition<T> {
public:
    twWireSolidDefinition(T diameter, T length, bool infinite, std::int32_t units);
    twWireSolidDefinition(const twWireSolidDefinition&) = default;
    twWireSolidDefinition& operator=(const twWireSolidDefinition&) = default;
    ~twWireSolidDefinition() override = default;

    void Scale(std::int32_t units, const double& factor) override;
    T GetHeight() const override;
    tw2dBoundingBox<T> GetPlanarBoundingBox() const override;
    tw3dBoundingBox<T> GetBoundingBox3d() const override;
    misc::twAutoPointer<tw2dContour<T>> GetPlanarContour() const override;
    void Accept(twSolidDefinitionVisitorGetter<T>& visitor) override;
    void Accept(twSolidDefinitionVisitorGetter<T>& visitor) const override;

    T GetDiameter() const { return diameter_; }
    T GetLength() const { return length_; }
    bool IsInfinite() const { return infinite_; }

private:
    T diameter_;
    T length_;
    bool infinite_;
};

// The parameter record of a turning insert; only its scaling is defined here.
struct twTurningParameters {
    std::int32_t insertType = 0;
    std::int32_t type = 0;
    std::array<double, 12> values{}; // values 1 to 12 at indices 0 to 11
};

template <class T>
class twTurningSolidDefinition : public twSolidDefinition<T> {
public:
    // An insert type outside 0 to 8 gives 2264.
    twTurningSolidDefinition(const twTurningParameters& parameters, std::int32_t units);
    twTurningSolidDefinition(const twTurningSolidDefinition&) = default;
    twTurningSolidDefinition& operator=(const twTurningSolidDefinition&) = default;
    ~twTurningSolidDefinition() override = default;

    // Either every value of the insert type and type is scaled or, on 2264 or 2267, none.
    void Scale(std::int32_t units, const double& factor) override;
    T GetHeight() const override;
    tw2dBoundingBox<T> GetPlanarBoundingBox() const override;
    tw3dBoundingBox<T> GetBoundingBox3d() const override;
    misc::twAutoPointer<tw2dContour<T>> GetPlanarContour() const override;
    void Accept(twSolidDefinitionVisitorGetter<T>& visitor) override;
    void Accept(twSolidDefinitionVisitorGetter<T>& visitor) const override;

    const twTurningParameters& GetParameters() const { return parameters_; }

private:
    twTurningParameters parameters_;
};

// Visitor over the solid classes; the last slot receives solid classes defined outside this library.
template <class T>
class twSolidDefinitionVisitorGetter {
public:
    virtual ~twSolidDefinitionVisitorGetter() = default;
    virtual void Visit(const twWireSolidDefinition<T>& solid) = 0;
    virtual void Visit(const twTurningSolidDefinition<T>& solid) = 0;
    virtual void Visit(const twMeshSolidDefinition<T>& solid) = 0;
    virtual void Visit(const twExtrudedSolidDefinition<T>& solid) = 0;
    virtual void Visit(const twRevolvedSolidDefinition<T>& solid) = 0;
    virtual void Visit(const twSolidDefinition<T>& solid) = 0;
};

// Fills the given pointer with a new copy of the visited solid.
template <class T>
class twSolidDefinitionCloner : public twSolidDefinitionVisitorGetter<T> {
public:
    explicit twSolidDefinitionCloner(misc::twAutoPointer<twSolidDefinition<T>>& target) : target_(target) {}
    void Visit(const twWireSolidDefinition<T>& solid) override;
    void Visit(const twTurningSolidDefinition<T>& solid) override;
    void Visit(const twMeshSolidDefinition<T>& solid) override;
    void Visit(const twExtrudedSolidDefinition<T>& solid) override;
    void Visit(const twRevolvedSolidDefinition<T>& solid) override;
    void Visit(const twSolidDefinition<T>& solid) override;

private:
    misc::twAutoPointer<twSolidDefinition<T>>& target_;
};

template <class T>
void CloneDefinition(misc::twAutoPointer<twSolidDefinition<T>>& target, const twSolidDefinition<T>& solid);

// Copies a revolved solid into its own; every other solid class is refused with its code.
template <class T>
class twRevolvedSolidExtractor : public twSolidDefinitionVisitorGetter<T> {
public:
    twRevolvedSolidExtractor();
    void Visit(const twWireSolidDefinition<T>& solid) override;
    void Visit(const twTurningSolidDefinition<T>& solid) override;
    void Visit(const twMeshSolidDefinition<T>& solid) override;
    void Visit(const twExtrudedSolidDefinition<T>& solid) override;
    void Visit(const twRevolvedSolidDefinition<T>& solid) override;
    void Visit(const twSolidDefinition<T>& solid) override;

    const twRevolvedSolidDefinition<T>& GetSolid() const { return solid_; }

private:
    twRevolvedSolidDefinition<T> solid_;
};

template <class T>
class twCasting2SolidDefinitionChecker : public twSolidDefinitionVisitorGetter<T> {
public:
    void Visit(const twWireSolidDefinition<T>& solid) override;
    void Visit(const twTurningSolidDefinition<T>& solid) override;
    void Visit(const twMeshSolidDefinition<T>& solid) override;
    void Visit(const twExtrudedSolidDefinition<T>& solid) override;
    void Visit(const twRevolvedSolidDefinition<T>& solid) override;
    void Visit(const twSolidDefinition<T>& solid) override;
};

template <class T>
const twRevolvedSolidDefinition<T>& AsRevolvedSolid(const twSolidDefinition<T>& solid);
template <class T>
twRevolvedSolidDefinition<T>& AsRevolvedSolid(twSolidDefinition<T>& solid);

extern template class twSolidDefinition<double>;
extern template class twRevolvedSolidDefinition<double>;
extern template class twExtrudedSolidDefinition<double>;
extern template class twMeshSolidDefinition<double>;
extern template class twWireSolidDefinition<double>;
extern template class twTurningSolidDefinition<double>;
extern template class twSolidDefinitionCloner<double>;
extern template class twRevolvedSolidExtractor<double>;
extern template class twCasting2SolidDefinitionChecker<double>;

} // namespace cadcam
