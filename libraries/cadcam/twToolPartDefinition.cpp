/*
 * Implements the part classes and two helpers. Every part holds its solid behind an owning pointer
 * that is filled by cloning on construction, copy and copy assignment, so two parts never share
 * one solid. Each concrete Accept hands *this to the visitor with its concrete static type.
 * ClonePart relies on that, through the local PartCloner, to copy a part without knowing its
 * class. The cylinder helpers wrap a two-point side profile in a revolved solid.
 */
#include "cadcam/twToolPartDefinition.h"

#include "cadcam/twcadcamException.h"

#include <cmath>

namespace cadcam {

template <class T>
twToolPartDefinition<T>::twToolPartDefinition(const twSolidDefinition<T>& solid)
    : measures::twMeasurable(solid.GetUnits()) {
    CloneDefinition(solid_, solid);
}

template <class T>
twToolPartDefinition<T>::twToolPartDefinition(const twToolPartDefinition& other)
    : measures::twMeasurable(other) {
    CloneDefinition(solid_, *other.solid_);
}

template <class T>
twToolPartDefinition<T>& twToolPartDefinition<T>::operator=(const twToolPartDefinition& other) {
    if (this != &other) {
        misc::twAutoPointer<twSolidDefinition<T>> copy;
        // Clones into a local first and only then touches this part, so a failing clone leaves the
        // part unchanged; after the swap the old solid leaves with copy at scope exit.
        CloneDefinition(copy, *other.solid_);
        measures::twMeasurable::operator=(other);
        solid_.Swap(copy);
    }
    return *this;
}

template <class T>
void twToolPartDefinition<T>::Scale(std::int32_t units, const double& factor) {
    // Only the target units and whether the factor is exactly 1.0 reach the solid; the factor's
    // value itself is not passed on.
    solid_->ChangeUnits(units, factor == 1.0);
}

template <class T>
void twHolderDefinition<T>::Accept(twToolPartDefinitionVisitor<T>& visitor) const {
    // Overload resolution picks the slot for the concrete class because *this has that static type
    // here; the other three Accept bodies work the same way.
    visitor.Visit(*this);
}

template <class T>
void twArborDefinition<T>::Accept(twToolPartDefinitionVisitor<T>& visitor) const {
    visitor.Visit(*this);
}

template <class T>
void twNonCuttingPartDefinition<T>::Accept(twToolPartDefinitionVisitor<T>& visitor) const {
    visitor.Visit(*this);
}

template <class T>
void twCuttingPartDefinition<T>::Accept(twToolPartDefinitionVisitor<T>& visitor) const {
    visitor.Visit(*this);
}

namespace {

class PartCloner : public twToolPartDefinitionVisitor<double> {
public:
    void Visit(const twHolderDefinition<double>& part) override {
        // Each part's copy constructor clones the solid, so the new part does not depend on the
        // visited one.
        Keep(new twHolderDefinition<double>(part));
    }
    void Visit(const twArborDefinition<double>& part) override { Keep(new twArborDefinition<double>(part)); }
    void Visit(const twNonCuttingPartDefinition<double>& part) override {
        Keep(new twNonCuttingPartDefinition<double>(part));
    }
    void Visit(const twCuttingPartDefinition<double>& part) override {
        Keep(new twCuttingPartDefinition<double>(part));
    }
    // Any part class outside the four known ones lands here and cannot be cloned.
    void Visit(const twToolPartDefinition<double>&) override { throw twcadcamException(2184, nullptr); }

    misc::twAutoPointer<twToolPartDefinition<double>> result;

private:
    template <class Part>
    void Keep(Part* part) {
        result = misc::twAutoPointer<twToolPartDefinition<double>>(part);
    }
};

tw2dPolyLine<double> CylinderSide(const double& diameter, const double& height) {
    tw2dPolyLine<double> profile;
    // For diameter 8 and height 20 the side runs from (4, 0) to (4, 20); a height of -20 gives (4,
    // -20), and a height of 5e-7 gives no points.
    if (std::abs(height) > 1e-6) {
        profile.AddPoint(twTPoint2d<double>{diameter / 2, 0});
        profile.AddPoint(twTPoint2d<double>{diameter / 2, height});
    }
    return profile;
}

} // namespace

misc::twAutoPointer<twToolPartDefinition<double>> ClonePart(const twToolPartDefinition<double>& part) {
    PartCloner cloner;
    part.Accept(cloner);
    return cloner.result;
}

twArborDefinition<double> MakeCylindricalArbor(const double& diameter, const double& height,
                                               std::int32_t units) {
    return twArborDefinition<double>(
        twRevolvedSolidDefinition<double>(CylinderSide(diameter, height), units));
}

twHolderDefinition<double> MakeCylindricalHolder(const double& diameter, const double& height,
                                                 std::int32_t units) {
    return twHolderDefinition<double>(
        twRevolvedSolidDefinition<double>(CylinderSide(diameter, height), units));
}

// Instantiated here for double only, matching the extern declarations in the header.
template class twToolPartDefinition<double>;
template class twHolderDefinition<double>;
template class twArborDefinition<double>;
template class twNonCuttingPartDefinition<double>;
template class twCuttingPartDefinition<double>;

} // namespace cadcam
