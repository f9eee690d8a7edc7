/*
 * Defines four kinds of solid that report a height, planar and 3D bounding boxes, and scale
 * themselves in place: a revolved solid built from a profile, an extruded solid built from planar
 * polylines, a wire, and a turning solid built from parameters. It also defines visitors that
 * clone a solid, extract a revolved solid, or check that a solid is revolved. Each solid's Accept
 * calls the visitor's Visit overload for its own type, so a visitor learns the concrete type
 * without a dynamic cast. The revolved solid keeps the profile as it was given, plus a second
 * profile cut at the axis x = 0 and oriented. Its measures polygonize that second profile anew on
 * every call. All templates are instantiated for double only, at the end of the file.
 */
#include "cadcam/twSolidDefinition.h"

#include "cadcam/tw2dContourSplit.h"
#include "cadcam/tw2dGeometryCopy.h"
#include "cadcam/tw2dPolygonizer.h"
#include "cadcam/tw2dTransformation.h"
#include "cadcam/twcadcamException.h"

#include <algorithm>
#include <cmath>

namespace cadcam {

namespace {

// Chord tolerance for the area test in SetProfile and for the default polygonization, so height,
// radius, lowest y and the planar box are all measured on a polyline within 0.01 of the profile.
constexpr float kProfileTolerance = 0.01f;

// Builds a box from its two opposite corners; every 3D bounding box below is made this way.
template <class T>
tw3dBoundingBox<T> MakeBox3d(T minX, T minY, T minZ, T maxX, T maxY, T maxZ) {
    tw3dBoundingBox<T> box;
    box.SetFromPoints(twTPoint3d<T>{minX, minY, minZ}, twTPoint3d<T>{maxX, maxY, maxZ});
    return box;
}

// Scales x and y by factor about the origin with no translation; for example, factor 2 maps (1, 3)
// to (2, 6). The axis x = 0 stays where it is.
tw2dMatrix<double> UniformScaling(double factor) {
    return tw2dMatrix<double>({factor, 0, 0, 0, factor, 0, 0, 0, 1});
}

// Half the sum of x(i-1) y(i) - x(i) y(i-1) over consecutive points; positive when counter-clockwise.
double PolygonArea(const tw2dPolyLine<double>& polyline) {
    const auto& points = polyline.GetPoints();
    double sum = 0;
    // Only consecutive pairs are summed, with no wrap from the last point back to the first, so
    // the closing edge counts only if the polyline repeats its start. For example, the square
    // (0,0) (1,0) (1,1) (0,1) (0,0) gives the terms 0, 1, 1, 0, a sum of 2 and an area of 1.
    for (std::size_t i = 1; i < points.size(); ++i)
        sum += points[i - 1].x * points[i].y - points[i].x * points[i - 1].y;
    return 0.5 * sum;
}

// Only the sign of this area is used, to decide the orientation in SetProfile; arcs are
// approximated within kProfileTolerance first.
double ContourArea(const tw2dContour<double>& contour) {
    tw2dPolyLine<double> polyline;
    Polygonize(contour, polyline, kProfileTolerance);
    return PolygonArea(polyline);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Revolved solid

template <class T>
twRevolvedSolidDefinition<T>::twRevolvedSolidDefinition(const tw2dContour<T>& profile, std::int32_t units)
    : twSolidDefinition<T>(units) {
    // Goes through SetProfile, so a constructed solid gets the same cut and orientation as a later
    // SetProfile call.
    SetProfile(profile);
}

template <class T>
twRevolvedSolidDefinition<T>::twRevolvedSolidDefinition(const tw2dPolyLine<T>& profile, std::int32_t units)
    : twSolidDefinition<T>(units) {
    SetProfile(profile);
}

template <class T>
twRevolvedSolidDefinition<T>::twRevolvedSolidDefinition(const twRevolvedSolidDefinition& other)
    : twSolidDefinition<T>(other), given_(other.given_),
      profile_(static_cast<const tw2dContour<T>&>(other.profile_)) {}

template <class T>
twRevolvedSolidDefinition<T>&
twRevolvedSolidDefinition<T>::operator=(const twRevolvedSolidDefinition& other) {
    // The copy of the other profile is taken before any member of this object changes.
    if (this != &other) {
        tw2dClosedContour<T> copy(static_cast<const tw2dContour<T>&>(other.profile_));
        twSolidDefinition<T>::operator=(other);
        given_ = other.given_;
        profile_ = copy;
    }
    return *this;
}

// Each line segment of the polyline becomes one line element, in order; an empty polyline gives an
// empty contour and so two empty profiles.
template <class T>
void twRevolvedSolidDefinition<T>::SetProfile(const tw2dPolyLine<T>& profile) {
    tw2dContour<T> contour;
    for (auto line = profile.LinesBegin(); line != profile.LinesEnd(); ++line)
        contour.AddGeometry(misc::twAutoPointer<tw2dGeometry<T>>(new tw2dLine<T>(*line)));
    SetProfile(contour);
}

template <class T>
void twRevolvedSolidDefinition<T>::SetProfile(const tw2dContour<T>& profile) {
    // The caller's contour and its elements stay untouched: the work is done on fresh copies.
    tw2dContour<T> given = DeepCopyContour(profile);
    // Stays empty when the profile has no elements, so the orientation step below is skipped as
    // well.
    tw2dClosedContour<T> result;
    if (!profile.GetElements().empty()) {
        const tw2dContour<T> working = DeepCopyContour(profile);
        const tw2dBoundingBox<T> box = working.GetBoundingBox();
        tw2dContour<T> scratch;
        // The cutting line is the axis x = 0, stretched one unit past the profile's y range so
        // that it crosses the whole profile. For example, y from 0 to 10 gives a line from (0, -1)
        // to (0, 11). The split fills result, and the contour scratch goes unread afterwards.
        intersect::tw2dContourSplit<T, tw2dContour<T>> split(
            scratch, result, tw2dLine<T>(twTPoint2d<T>{0, box.minY - 1}, twTPoint2d<T>{0, box.maxY + 1}), 2);
        working.Accept(split);
    }
    // The part kept right of the axis is oriented rather than the profile given, so that a stored
    // profile given again is stored unchanged: the area of a profile with gaps off the axis can
    // change its sign when it is cut.
    if (!result.GetElements().empty()) {
        // Two cases are handled: a closed part, and an open part whose two ends lie on the axis.
        // Any other part is kept as the split left it.
        const twTPoint2d<T> start = result.GetStartPoint();
        const twTPoint2d<T> end = result.GetEndPoint();
        if (result.IsContinuous(0) && start == end) {
            // A negative area means clockwise, so the part is reversed to run counter-clockwise.
            if (ContourArea(result) < 0)
                result.Reverse();
        } else if (std::abs(start.x) <= 1e-12 && std::abs(end.x) <= 1e-12) {
            // Closed along the axis, the outline must run counter-clockwise; the closing line is
            // dropped again afterwards.
            result.AddGeometry(misc::twAutoPointer<tw2dGeometry<T>>(new tw2dLine<T>(end, start)));
            if (ContourArea(result) >= 0) {
                // Counter-clockwise already: the closing line was added last, so it is removed
                // from the back.
                result.GetElements().pop_back();
            } else {
                // After Reverse, the added closing line comes first, so it is removed from the
                // front.
                result.Reverse();
                result.GetElements().pop_front();
            }
            // The element list was edited directly through GetElements, outside the contour's own
            // editing calls.
            result.MarkStale();
        }
    }
    // Both members are assigned only here, so an exception thrown by the copy or the split leaves
    // the previous profiles in place.
    given_ = std::move(given);
    profile_ = result;
}

template <class T>
tw2dPolyLine<T> twRevolvedSolidDefinition<T>::GetPolygonizedProfile(double tolerance) const {
    tw2dPolyLine<T> polyline;
    Polygonize(profile_, polyline, tolerance);
    return polyline;
}

template <class T>
tw2dPolyLine<T> twRevolvedSolidDefinition<T>::GetPolygonizedProfile() const {
    return GetPolygonizedProfile(kProfileTolerance);
}

template <class T>
const tw2dClosedContour<T>& twRevolvedSolidDefinition<T>::GetProfile() const {
    return profile_;
}

template <class T>
const tw2dContour<T>& twRevolvedSolidDefinition<T>::GetGivenProfile() const {
    return given_;
}

template <class T>
T twRevolvedSolidDefinition<T>::GetHeight() const {
    const tw2dPolyLine<T> polyline = GetPolygonizedProfile();
    // An empty profile has height 0 instead of the extent of an empty box.
    if (polyline.GetPoints().empty())
        return 0;
    const tw2dBoundingBox<T>& box = polyline.GetBoundingBox();
    return box.maxY - box.minY;
}

template <class T>
tw2dBoundingBox<T> twRevolvedSolidDefinition<T>::GetPlanarBoundingBox() const {
    return GetPolygonizedProfile().GetBoundingBox();
}

template <class T>
T twRevolvedSolidDefinition<T>::GetMaxRadius() const {
    // Starts at 0, so the result is never negative: a profile lying entirely at x < 0 gives radius
    // 0.
    T radius = 0;
    const tw2dPolyLine<T> polyline = GetPolygonizedProfile();
    for (const auto& p : polyline.GetPoints())
        radius = std::max(radius, p.x);
    return radius;
}

template <class T>
T twRevolvedSolidDefinition<T>::GetMinY() const {
    const tw2dPolyLine<T> polyline = GetPolygonizedProfile();
    if (polyline.GetPoints().empty())
        return 0;
    // Start value above any y a profile is expected to reach, so the first point replaces it; the
    // empty case has already returned 0.
    T minY = static_cast<T>(3e38f);
    for (const auto& p : polyline.GetPoints())
        minY = std::min(minY, p.y);
    return minY;
}

template <class T>
tw3dBoundingBox<T> twRevolvedSolidDefinition<T>::GetBoundingBox3d() const {
    // The height range runs from the lowest to the highest profile point, wherever the profile starts.
    const T r = std::abs(GetMaxRadius());
    const T minY = GetMinY();
    const T maxY = minY + GetHeight();
    return MakeBox3d<T>(-r, -r, minY, r, r, maxY);
}

template <class T>
misc::twAutoPointer<tw2dContour<T>> twRevolvedSolidDefinition<T>::GetPlanarContour() const {
    return {};
}

template <class T>
void twRevolvedSolidDefinition<T>::Scale(std::int32_t, const double& factor) {
    // The given profile and the stored one are scaled alike, so GetGivenProfile and GetProfile
    // keep matching after a scale.
    given_ = TransformContour(given_, UniformScaling(factor));
    const tw2dContour<T> scaled = TransformContour(profile_, UniformScaling(factor));
    // The scaled copy is rebuilt as a closed contour; the cut at x = 0 still holds, because
    // uniform scaling keeps the axis in place.
    profile_ = tw2dClosedContour<T>(scaled);
}

template <class T>
void twRevolvedSolidDefinition<T>::Accept(twSolidDefinitionVisitorGetter<T>& visitor) {
    // Double dispatch: the visitor's overload for the revolved solid is chosen here.
    visitor.Visit(*this);
}

template <class T>
void twRevolvedSolidDefinition<T>::Accept(twSolidDefinitionVisitorGetter<T>& visitor) const {
    visitor.Visit(*this);
}

// ---------------------------------------------------------------------------------------------------
// Extruded solid

namespace {

// The coordinate axis that the plane of the extruded profiles is normal to.
enum class PlaneAxis { X, Y, Z, Unknown };

template <class T>
PlaneAxis AxisOf(const tw3dPoint<T>& axis) {
    const twTPoint3d<T> a = axis.GetStartPoint();
    if (a == twTPoint3d<T>{0, 0, 1})
        return PlaneAxis::Z;
    if (a == twTPoint3d<T>{0, 1, 0})
        return PlaneAxis::Y;
    if (a == twTPoint3d<T>{1, 0, 0})
        return PlaneAxis::X;
    return PlaneAxis::Unknown;
}

} // namespace

template <class T>
twExtrudedSolidDefinition<T>::twExtrudedSolidDefinition(const twPlanarProfileSet<T>& profiles,
                                                        const tw3dPoint<T>& extrusion, std::int32_t units)
    : twSolidDefinition<T>(units), profiles_(profiles), extrusion_(extrusion) {
    // Rejected at construction, so the switch in GetBoundingBox3d meets only X, Y or Z for a
    // constructed solid, since no method here changes the axis.
    if (AxisOf(profiles_.axis) == PlaneAxis::Unknown)
        throw twcadcamException(2142, nullptr);
}

template <class T>
T twExtrudedSolidDefinition<T>::GetHeight() const {
    // The extrusion's component along the plane's normal; it can be negative when the extrusion
    // runs against the axis.
    return extrusion_.GetStartPoint().z;
}

template <class T>
tw2dBoundingBox<T> twExtrudedSolidDefinition<T>::GetPlanarBoundingBox() const {
    // In plane coordinates (u, v), taken over every profile polyline.
    return GetPolyLinesBoundingBox(profiles_.profiles);
}

// The box of the planar profiles swept by the extrusion vector e, with the plane offset c along
// the normal w. A negative component widens the minimum and a positive one widens the maximum. For
// example, u from 0 to 10, e = (2, -1, 5) and c = 3 give u from 0 to 12, v from minY - 1 to maxY,
// and w from 3 to 8.
template <class T>
tw3dBoundingBox<T> twExtrudedSolidDefinition<T>::GetBoundingBox3d() const {
    const tw2dBoundingBox<T> planar = GetPlanarBoundingBox();
    const twTPoint3d<T> e = extrusion_.GetStartPoint();
    const T c = profiles_.offset;
    const T uMin = planar.minX + std::min<T>(e.x, 0);
    const T uMax = planar.maxX + std::max<T>(e.x, 0);
    const T vMin = planar.minY + std::min<T>(e.y, 0);
    const T vMax = planar.maxY + std::max<T>(e.y, 0);
    const T wMin = std::min(c, c + e.z);
    const T wMax = std::max(c, c + e.z);
    switch (AxisOf(profiles_.axis)) {
    // (u, v, w) map to (x, y, z).
    case PlaneAxis::Z:
        return MakeBox3d(uMin, vMin, wMin, uMax, vMax, wMax);
    // u maps to x, w to y, and v to z.
    case PlaneAxis::Y:
        return MakeBox3d(uMin, wMin, vMin, uMax, wMax, vMax);
    // w maps to x, u to y, and v to z.
    case PlaneAxis::X:
        return MakeBox3d(wMin, uMin, vMin, wMax, uMax, vMax);
    case PlaneAxis::Unknown:
        break;
    }
    // Reached only for an Unknown axis; gives an empty box at the origin.
    return MakeBox3d<T>(0, 0, 0, 0, 0, 0);
}

template <class T>
misc::twAutoPointer<tw2dContour<T>> twExtrudedSolidDefinition<T>::GetPlanarContour() const {
    return {};
}

template <class T>
void twExtrudedSolidDefinition<T>::Scale(std::int32_t, const double& factor) {
    // Every profile point, the plane offset and the extrusion are scaled about the origin; the
    // polylines are rebuilt rather than edited in place, and the axis is left unchanged.
    std::vector<tw2dPolyLine<T>> scaled;
    scaled.reserve(profiles_.profiles.size());
    for (const auto& profile : profiles_.profiles) {
        tw2dPolyLine<T> polyline;
        for (const auto& p : profile.GetPoints())
            polyline.AddPoint(twTPoint2d<T>{p.x * factor, p.y * factor});
        scaled.push_back(std::move(polyline));
    }
    profiles_.profiles = std::move(scaled);
    profiles_.offset *= factor;
    const twTPoint3d<T> e = extrusion_.GetStartPoint();
    extrusion_ = tw3dPoint<T>(twTPoint3d<T>{e.x * factor, e.y * factor, e.z * factor});
}

template <class T>
void twExtrudedSolidDefinition<T>::Accept(twSolidDefinitionVisitorGetter<T>& visitor) {
    visitor.Visit(*this);
}

template <class T>
void twExtrudedSolidDefinition<T>::Accept(twSolidDefinitionVisitorGetter<T>& visitor) const {
    visitor.Visit(*this);
}

// ---------------------------------------------------------------------------------------------------
// Wire solid

template <class T>
twWireSolidDefinition<T>::twWireSolidDefinition(T diameter, T length, bool infinite, std::int32_t units)
    : twSolidDefinition<T>(units), diameter_(diameter), length_(length), infinite_(infinite) {}

template <class T>
T twWireSolidDefinition<T>::GetHeight() const {
    // An infinite wire has no height and no box; both box methods throw the same code, 2174.
    if (infinite_)
        throw twcadcamException(2174, nullptr);
    return length_;
}

template <class T>
tw2dBoundingBox<T> twWireSolidDefinition<T>::GetPlanarBoundingBox() const {
    if (infinite_)
        throw twcadcamException(2174, nullptr);
    // The radius comes from the diameter, made non-negative.
    const T r = std::abs(diameter_ / 2);
    tw2dBoundingBox<T> box;
    // The length may be negative: length -20 gives y from -20 to 0.
    box.SetFromPoints(twTPoint2d<T>{-r, std::min<T>(length_, 0)}, twTPoint2d<T>{r, std::max<T>(length_, 0)});
    return box;
}

template <class T>
tw3dBoundingBox<T> twWireSolidDefinition<T>::GetBoundingBox3d() const {
    if (infinite_)
        throw twcadcamException(2174, nullptr);
    const T r = std::abs(diameter_ / 2);
    // Same extent as the planar box, with the wire's length along z.
    return MakeBox3d<T>(-r, -r, std::min<T>(length_, 0), r, r, std::max<T>(length_, 0));
}

template <class T>
misc::twAutoPointer<tw2dContour<T>> twWireSolidDefinition<T>::GetPlanarContour() const {
    return {};
}

template <class T>
void twWireSolidDefinition<T>::Scale(std::int32_t, const double& factor) {
    // Diameter and length are the only measures of a wire, so both are scaled together.
    diameter_ *= factor;
    length_ *= factor;
}

template <class T>
void twWireSolidDefinition<T>::Accept(twSolidDefinitionVisitorGetter<T>& visitor) {
    visitor.Visit(*this);
}

template <class T>
void twWireSolidDefinition<T>::Accept(twSolidDefinitionVisitorGetter<T>& visitor) const {
    visitor.Visit(*this);
}

// ---------------------------------------------------------------------------------------------------
// Turning solid

namespace {

[[noreturn]] void ThrowNotImplemented(const char* operation) {
    throw misc::twException(0, misc::twstring(operation) + L": This method has not been implemented yet.");
}

// The numbers (1 to 12) of the values that an insert type and type scale; throws before anything is
// scaled when the combination is unknown.
std::vector<int> ScaledValues(const twTurningParameters& p) {
    // Inclusive at both ends: range(3, 6) gives 3, 4, 5, 6.
    auto range = [](int from, int to) {
        std::vector<int> values;
        for (int i = from; i <= to; ++i)
            values.push_back(i);
        return values;
    };
    // Concatenates two lists, keeping their order.
    auto append = [](std::vector<int> values, std::vector<int> more) {
        values.insert(values.end(), more.begin(), more.end());
        return values;
    };
    const int t = p.type;
    // Only insert types 0 to 8 are known; any other throws 2264.
    if (p.insertType < 0 || p.insertType > 8)
        throw twcadcamException(2264, nullptr);
    if (p.insertType == 0) {
        if (t == 0 || t == 1 || t == 2 || t == 8)
            return range(3, 6);
        if (t == 3)
            return range(3, 8);
        throw twcadcamException(2267, nullptr);
    }
    if (p.insertType <= 3) {
        switch (t) {
        case 0:
        case 3:
        case 6:
            return range(3, 6);
        case 1:
        case 9:
            return range(3, 8);
        case 2:
        case 4:
        case 5:
            return range(3, 5);
        case 8:
            // Gives 3, 4, 5, 7, 8, which skips value 6.
            return append(range(3, 5), range(7, 8));
        case 10:
            return range(3, 7);
        default:
            throw twcadcamException(2267, nullptr);
        }
    }
    if (p.insertType <= 7) {
        switch (t) {
        case 0:
            return range(3, 6);
        case 1:
            // Gives 3, 4, 5, 6, 8, which skips value 7.
            return append(range(3, 6), {8});
        case 8:
            return range(3, 10);
        default:
            throw twcadcamException(2267, nullptr);
        }
    }
    // Insert type 8 takes any type up to 2 and scales values 3 to 6.
    if (t > 2)
        throw twcadcamException(2267, nullptr);
    return range(3, 6);
}

} // namespace

template <class T>
twTurningSolidDefinition<T>::twTurningSolidDefinition(const twTurningParameters& parameters,
                                                      std::int32_t units)
    : twSolidDefinition<T>(units), parameters_(parameters) {
    // The same range check and code as ScaledValues, done here so that a bad insert type fails at
    // construction.
    if (parameters_.insertType < 0 || parameters_.insertType > 8)
        throw twcadcamException(2264, nullptr);
}

template <class T>
void twTurningSolidDefinition<T>::Scale(std::int32_t, const double& factor) {
    // Value number n is stored at values[n - 1], so number 3 is values[2]. The list is complete
    // before any multiply, so an unknown type throws with every value unchanged.
    for (int number : ScaledValues(parameters_))
        parameters_.values[static_cast<std::size_t>(number - 1)] *= factor;
}

template <class T>
T twTurningSolidDefinition<T>::GetHeight() const {
    // Value number 2 in the numbering that ScaledValues uses.
    return static_cast<T>(parameters_.values[1]);
}

template <class T>
tw2dBoundingBox<T> twTurningSolidDefinition<T>::GetPlanarBoundingBox() const {
    ThrowNotImplemented("cadcam::twTurningSolidDefinition<double>::GetPlanarBoundingBox");
}

template <class T>
tw3dBoundingBox<T> twTurningSolidDefinition<T>::GetBoundingBox3d() const {
    ThrowNotImplemented("cadcam::twTurningSolidDefinition<double>::GetBoundingBox3d");
}

template <class T>
misc::twAutoPointer<tw2dContour<T>> twTurningSolidDefinition<T>::GetPlanarContour() const {
    ThrowNotImplemented("cadcam::twTurningSolidDefinition<double>::GetPlanarContour");
}

template <class T>
void twTurningSolidDefinition<T>::Accept(twSolidDefinitionVisitorGetter<T>& visitor) {
    visitor.Visit(*this);
}

template <class T>
void twTurningSolidDefinition<T>::Accept(twSolidDefinitionVisitorGetter<T>& visitor) const {
    visitor.Visit(*this);
}

// ---------------------------------------------------------------------------------------------------
// Standard visitors

template <class T>
void twSolidDefinitionCloner<T>::Visit(const twWireSolidDefinition<T>& solid) {
    // Each overload copy-constructs a new solid of the visited type into target_.
    target_ = misc::twAutoPointer<twSolidDefinition<T>>(new twWireSolidDefinition<T>(solid));
}

template <class T>
void twSolidDefinitionCloner<T>::Visit(const twTurningSolidDefinition<T>& solid) {
    target_ = misc::twAutoPointer<twSolidDefinition<T>>(new twTurningSolidDefinition<T>(solid));
}

template <class T>
void twSolidDefinitionCloner<T>::Visit(const twMeshSolidDefinition<T>& solid) {
    target_ = misc::twAutoPointer<twSolidDefinition<T>>(new twMeshSolidDefinition<T>(solid));
}

template <class T>
void twSolidDefinitionCloner<T>::Visit(const twExtrudedSolidDefinition<T>& solid) {
    target_ = misc::twAutoPointer<twSolidDefinition<T>>(new twExtrudedSolidDefinition<T>(solid));
}

template <class T>
void twSolidDefinitionCloner<T>::Visit(const twRevolvedSolidDefinition<T>& solid) {
    target_ = misc::twAutoPointer<twSolidDefinition<T>>(new twRevolvedSolidDefinition<T>(solid));
}

template <class T>
void twSolidDefinitionCloner<T>::Visit(const twSolidDefinition<T>&) {
    // A solid whose type has no overload of its own cannot be cloned and throws 2183.
    throw twcadcamException(2183, nullptr);
}

template <class T>
void CloneDefinition(misc::twAutoPointer<twSolidDefinition<T>>& target, const twSolidDefinition<T>& solid) {
    // The cloner is given target, which the Visit overload chosen by solid's Accept assigns.
    twSolidDefinitionCloner<T> cloner(target);
    solid.Accept(cloner);
}

// Starts from an empty metric revolved solid; only a visit to a revolved solid replaces it, and
// every other visit throws its own code.
template <class T>
twRevolvedSolidExtractor<T>::twRevolvedSolidExtractor() : solid_(tw2dPolyLine<T>(), measures::Metric) {}

template <class T>
void twRevolvedSolidExtractor<T>::Visit(const twWireSolidDefinition<T>&) {
    throw twcadcamException(2173, nullptr);
}

template <class T>
void twRevolvedSolidExtractor<T>::Visit(const twTurningSolidDefinition<T>&) {
    throw twcadcamException(2030, nullptr);
}

template <class T>
void twRevolvedSolidExtractor<T>::Visit(const twMeshSolidDefinition<T>&) {
    throw twcadcamException(2172, nullptr);
}

template <class T>
void twRevolvedSolidExtractor<T>::Visit(const twExtrudedSolidDefinition<T>&) {
    throw twcadcamException(2171, nullptr);
}

template <class T>
void twRevolvedSolidExtractor<T>::Visit(const twRevolvedSolidDefinition<T>& solid) {
    // Uses the revolved solid's copy assignment defined above.
    solid_ = solid;
}

template <class T>
void twRevolvedSolidExtractor<T>::Visit(const twSolidDefinition<T>&) {
    throw twcadcamException(2177, nullptr);
}

namespace {

// Builds the message for a failed conversion to a revolved solid from the name of the visited
// type.
[[noreturn]] void ThrowIllegalConversion(const wchar_t* from) {
    throw misc::twException(0, misc::twstring(L"Illegal conversion of ") + from +
                                   L"& to twRevolvedSolidDefinition& type object");
}

} // namespace

template <class T>
void twCasting2SolidDefinitionChecker<T>::Visit(const twWireSolidDefinition<T>&) {
    ThrowIllegalConversion(L"twWireSolidDefinition");
}

template <class T>
void twCasting2SolidDefinitionChecker<T>::Visit(const twTurningSolidDefinition<T>&) {
    ThrowIllegalConversion(L"twTurningSolidDefinition");
}

template <class T>
void twCasting2SolidDefinitionChecker<T>::Visit(const twMeshSolidDefinition<T>&) {
    ThrowIllegalConversion(L"twMeshSolidDefinition");
}

template <class T>
void twCasting2SolidDefinitionChecker<T>::Visit(const twExtrudedSolidDefinition<T>&) {
    ThrowIllegalConversion(L"twExtrudedSolidDefinition");
}

// The only overload that does not throw, which lets AsRevolvedSolid go on to its cast.
template <class T>
void twCasting2SolidDefinitionChecker<T>::Visit(const twRevolvedSolidDefinition<T>&) {}

template <class T>
void twCasting2SolidDefinitionChecker<T>::Visit(const twSolidDefinition<T>&) {
    ThrowIllegalConversion(L"twSolidDefinition");
}

template <class T>
const twRevolvedSolidDefinition<T>& AsRevolvedSolid(const twSolidDefinition<T>& solid) {
    twCasting2SolidDefinitionChecker<T> checker;
    // Throws unless solid's own Accept chose the revolved overload, so the static_cast below is
    // reached only for a revolved solid.
    solid.Accept(checker);
    return static_cast<const twRevolvedSolidDefinition<T>&>(solid);
}

template <class T>
twRevolvedSolidDefinition<T>& AsRevolvedSolid(twSolidDefinition<T>& solid) {
    twCasting2SolidDefinitionChecker<T> checker;
    // The same check as the const overload, before the cast to a reference that can be modified.
    solid.Accept(checker);
    return static_cast<twRevolvedSolidDefinition<T>&>(solid);
}

// The templates are defined in this file, so only these double instantiations can be linked by
// other files.
template class twSolidDefinition<double>;
template class twRevolvedSolidDefinition<double>;
template class twExtrudedSolidDefinition<double>;
template class twWireSolidDefinition<double>;
template class twTurningSolidDefinition<double>;
template class twSolidDefinitionCloner<double>;
template class twRevolvedSolidExtractor<double>;
template class twCasting2SolidDefinitionChecker<double>;
template void CloneDefinition<double>(misc::twAutoPointer<twSolidDefinition<double>>&,
                                      const twSolidDefinition<double>&);
template const twRevolvedSolidDefinition<double>& AsRevolvedSolid<double>(const twSolidDefinition<double>&);
template twRevolvedSolidDefinition<double>& AsRevolvedSolid<double>(twSolidDefinition<double>&);

} // namespace cadcam
