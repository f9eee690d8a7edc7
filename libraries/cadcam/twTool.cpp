/*
 * Implements wire or laser tools, extruded and revolved tools built from holder and arbor parts,
 * generic revolved tools with a shaft of parts, and typed revolved mills whose dimensions are
 * checked on construction. Checks throw twcadcamException codes, and a constructor wraps any inner
 * failure in a code for its tool kind, with the original exception as its cause. Each Scale
 * converts copies of every part first and assigns them only after all conversions succeed, so a
 * failure leaves the tool unchanged. Each family visitor slot throws by default, so a visitor must
 * override every slot it can receive.
 */
#include "cadcam/twTool.h"

#include "cadcam/twToolProfileValidation.h"
#include "cadcam/twToolVisitor.h"
#include "cadcam/twcadcamException.h"

#include <cmath>
#include <utility>

namespace cadcam {

namespace {

[[noreturn]] void ThrowNotImplemented() {
    throw misc::twException(0, L"Not implemented");
}

bool IsEmptyBox(const tw2dBoundingBox<double>& box) {
    return !box.IsInitialized();
}

// A copy of a part converted to the given units; the original is untouched if the conversion fails.
template <class Part>
Part ConvertedCopy(const Part& part, std::int32_t units, const double& factor) {
    // The copy is converted rather than the part itself; ChangeUnits gets the units and whether
    // the factor is exactly 1.0.
    Part copy(part);
    copy.ChangeUnits(units, factor == 1.0);
    return copy;
}

void CheckWireSize(float value, const wchar_t* message) {
    // A NaN fails the comparison and so is rejected along with negatives; +infinity is caught by
    // isinf. For example −1, NaN and infinity throw, while 0 passes.
    if (!(value >= 0) || std::isinf(value))
        throw misc::twException(0, message);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Family visitor

void twToolFamilyVisitor::VisitFamily1(const twTool&) {
    // Every default family slot throws "Not implemented" (code 0) instead of ignoring the tool.
    ThrowNotImplemented();
}
void twToolFamilyVisitor::VisitFamily2(const twTool&) {
    ThrowNotImplemented();
}
void twToolFamilyVisitor::VisitFamily3(const twTool&) {
    ThrowNotImplemented();
}
void twToolFamilyVisitor::VisitFamily4(const twTool&) {
    ThrowNotImplemented();
}
void twToolFamilyVisitor::VisitFamily5(const twTool&) {
    ThrowNotImplemented();
}
void twToolFamilyVisitor::VisitFamily6(const twTool&) {
    ThrowNotImplemented();
}
void twToolFamilyVisitor::VisitFamily7(const twTool&) {
    ThrowNotImplemented();
}
void twToolFamilyVisitor::VisitFamily8(const twTool&) {
    ThrowNotImplemented();
}
void twToolFamilyVisitor::VisitWireTool(const twWireTool&) {
    ThrowNotImplemented();
}
void twToolFamilyVisitor::VisitExtrudedTool(const twExtrudedTool&) {
    ThrowNotImplemented();
}
void twToolFamilyVisitor::VisitRevolvedTool(const twRevolvedTool&) {
    ThrowNotImplemented();
}

// ---------------------------------------------------------------------------------------------------
// Wire tool

twWireTool::twWireTool(float diameter, float length, std::int32_t units, bool wire)
    : twTool(units), diameter_(diameter), length_(length), wire_(wire) {
    // The flag selects wire or laser wording. The diameter is checked before the length, so when
    // both are invalid the diameter is reported.
    CheckWireSize(diameter, wire ? L"Invalid wire diameter: it must be a number >= 0"
                                 : L"Invalid laser diameter: it must be a number >= 0");
    CheckWireSize(length, wire ? L"Invalid wire length: it must be a number >= 0"
                               : L"Invalid laser length: it must be a number >= 0");
}

// The units argument is ignored; both sizes are multiplied in double precision and narrowed back
// to float.
void twWireTool::Scale(std::int32_t, const double& factor) {
    diameter_ = static_cast<float>(diameter_ * factor);
    length_ = static_cast<float>(length_ * factor);
}

const twHolderDefinition<double>& twWireTool::GetHolder() const {
    // A wire tool never has a holder or arbor, so these accessors always throw.
    throw misc::twException(0, L"WireTool has no holder!");
}

const twArborDefinition<double>& twWireTool::GetArbor() const {
    throw misc::twException(0, L"WireTool has no arbor!");
}

void twWireTool::AcceptFamily(twToolFamilyVisitor& visitor) const {
    visitor.VisitWireTool(*this);
}
void twWireTool::Accept(twToolVisitor& visitor) const {
    visitor.Visit(*this);
}

// ---------------------------------------------------------------------------------------------------
// Extruded tools

twExtrudedTool::twExtrudedTool(const twHolderDefinition<double>& holder,
                               const twArborDefinition<double>& arbor, std::int32_t units)
    : twTool(units), arbor_(arbor), holder_(holder) {}

void twExtrudedTool::Scale(std::int32_t units, const double& factor) {
    // Both parts are converted before either is stored, so a failure in either conversion leaves
    // the tool unchanged.
    twArborDefinition<double> arbor = ConvertedCopy(arbor_, units, factor);
    twHolderDefinition<double> holder = ConvertedCopy(holder_, units, factor);
    SetParts(std::move(arbor), std::move(holder));
}

void twExtrudedTool::SetParts(twArborDefinition<double>&& arbor, twHolderDefinition<double>&& holder) {
    arbor_ = std::move(arbor);
    holder_ = std::move(holder);
}

void twExtrudedTool::AcceptFamily(twToolFamilyVisitor& visitor) const {
    visitor.VisitExtrudedTool(*this);
}
void twExtrudedTool::Accept(twToolVisitor& visitor) const {
    // Dispatched as a plain twTool, so the visitor's generic overload receives it unless a
    // subclass overrides Accept.
    visitor.Visit(static_cast<const twTool&>(*this));
}

twGenericExtrudedTool::twGenericExtrudedTool(const twCuttingPartDefinition<double>& cutting,
                                             const twHolderDefinition<double>& holder, std::int32_t units)
    : twExtrudedTool(holder, MakeCylindricalArbor(0, 0, measures::Metric), units), cutting_(cutting) {}

void twGenericExtrudedTool::Scale(std::int32_t units, const double& factor) {
    twArborDefinition<double> arbor = ConvertedCopy(GetArbor(), units, factor);
    twHolderDefinition<double> holder = ConvertedCopy(GetHolder(), units, factor);
    // All three parts are converted before any is stored, keeping the tool unchanged if one
    // conversion throws.
    twCuttingPartDefinition<double> cutting = ConvertedCopy(cutting_, units, factor);
    SetParts(std::move(arbor), std::move(holder));
    cutting_ = std::move(cutting);
}

double twGenericExtrudedTool::GetOverallLength() const {
    // The holder is tried first. If its height is nonzero and its planar box is initialized, the
    // result is the box's Y extent minus the height: Y 0..120 with height 80 gives 40.
    const twSolidDefinition<double>& holder = *GetHolder().GetSolid();
    const double holderHeight = holder.GetHeight();
    if (holderHeight != 0) {
        const tw2dBoundingBox<double> box = holder.GetPlanarBoundingBox();
        if (!IsEmptyBox(box))
            return (box.maxY - box.minY) - holderHeight;
    }
    const twSolidDefinition<double>& cutting = *cutting_.GetSolid();
    // Otherwise the cutting part's full planar Y extent is used under the same conditions, and 0
    // is returned when neither part qualifies.
    if (cutting.GetHeight() != 0) {
        const tw2dBoundingBox<double> box = cutting.GetPlanarBoundingBox();
        if (!IsEmptyBox(box))
            return box.maxY - box.minY;
    }
    return 0;
}

void twGenericExtrudedTool::Accept(twToolVisitor& visitor) const {
    visitor.Visit(*this);
}

// ---------------------------------------------------------------------------------------------------
// Revolved tools

twRevolvedTool::twRevolvedTool(const twHolderDefinition<double>& holder,
                               const twArborDefinition<double>& arbor, std::int32_t units)
    : twTool(units), arbor_(arbor), holder_(holder) {
    // Both parts are already stored when they are checked; a failure from either validator is
    // rethrown as 2106 with the original as its cause.
    try {
        ValidateHolder(holder_);
        ValidateArbor(arbor_);
    } catch (const misc::twException& e) {
        throw twcadcamException(2106, &e);
    }
}

void twRevolvedTool::ValidateHolder(const twHolderDefinition<double>& holder) const {
    HolderValidator validator;
    // The validator checks the part through the visit overload for its solid class.
    holder.GetSolid()->Accept(validator);
}

void twRevolvedTool::ValidateArbor(const twArborDefinition<double>& arbor) const {
    ArborValidator validator;
    arbor.GetSolid()->Accept(validator);
}

void twRevolvedTool::ArborValidator::Visit(const twRevolvedSolidDefinition<double>& solid) {
    // The stored closed profile is validated, not the profile as it was given.
    twArborValidation().Validate(solid.GetProfile());
}

void twRevolvedTool::HolderValidator::Visit(const twRevolvedSolidDefinition<double>& solid) {
    twHolderValidation().Validate(solid.GetProfile());
}

void twRevolvedTool::ScaleParts(std::int32_t units, const double& factor) {
    // Both conversions run before either member is replaced.
    twArborDefinition<double> arbor = ConvertedCopy(arbor_, units, factor);
    twHolderDefinition<double> holder = ConvertedCopy(holder_, units, factor);
    arbor_ = std::move(arbor);
    holder_ = std::move(holder);
}

void twRevolvedTool::Scale(std::int32_t units, const double& factor) {
    ScaleParts(units, factor);
}

void twRevolvedTool::AcceptFamily(twToolFamilyVisitor& visitor) const {
    visitor.VisitRevolvedTool(*this);
}
void twRevolvedTool::Accept(twToolVisitor& visitor) const {
    visitor.Visit(static_cast<const twTool&>(*this));
}

namespace {

twToolShaft::PartList DeepCopyParts(const twToolShaft::PartList& parts) {
    twToolShaft::PartList copies;
    // Each part is cloned through ClonePart, so the new list shares no part with the input.
    copies.reserve(parts.size());
    for (const auto& part : parts)
        copies.push_back(ClonePart(*part));
    return copies;
}

} // namespace

twGenericRevolvedTool::twGenericRevolvedTool(const twHolderDefinition<double>& holder,
                                             const twArborDefinition<double>& arbor,
                                             const twToolShaft::PartList& parts, std::int32_t units)
    : twRevolvedTool(holder, arbor, units) {
    try {
        // The shaft is built only after the base constructor has validated the holder and arbor.
        // Failures while cloning or building the shaft are rethrown as 2106.
        shaft_ = misc::twAutoPointer<twToolShaft>(new twToolShaft(DeepCopyParts(parts)));
    } catch (const misc::twException& e) {
        throw twcadcamException(2106, &e);
    }
}

twGenericRevolvedTool::twGenericRevolvedTool(const twGenericRevolvedTool& other) : twRevolvedTool(other) {
    // A copy reuses parts that were already accepted, so it builds its shaft with the Unchecked
    // tag on deep copies of the source's parts.
    shaft_ = misc::twAutoPointer<twToolShaft>(
        new twToolShaft(DeepCopyParts(other.shaft_->GetParts()), twToolShaft::Unchecked{}));
}

void twGenericRevolvedTool::Scale(std::int32_t units, const double& factor) {
    // Every shaft part follows the tool: rescaled by the tool's factor, or only relabelled when the
    // tool changes its units without rescaling. Copies are converted first so that a failure leaves
    // the tool as it was.
    twToolShaft::PartList scaled = DeepCopyParts(shaft_->GetParts());
    for (const auto& part : scaled)
        part->ChangeUnits(units, factor == 1.0);
    // Holder and arbor are converted after the shaft copies, and the shaft pointer is replaced
    // last.
    ScaleParts(units, factor);
    shaft_ = misc::twAutoPointer<twToolShaft>(new twToolShaft(scaled, twToolShaft::Unchecked{}));
}

double twGenericRevolvedTool::GetShoulderLength() const {
    return shaft_->GetLength();
}
double twGenericRevolvedTool::GetFluteLength() const {
    return shaft_->GetFluteLength();
}
double twGenericRevolvedTool::GetDiameter() const {
    return shaft_->GetMaxDiameter();
}

double twGenericRevolvedTool::GetOverallLength() const {
    const twSolidDefinition<double>& arbor = *GetArbor().GetSolid();
    const tw2dBoundingBox<double> box = arbor.GetPlanarBoundingBox();
    // Shaft length plus arbor height, plus the arbor's planar minimum Y when its box is
    // initialized. For example a shaft of 50, an arbor height of 30 and a minY of 5 give 85.
    return shaft_->GetLength() + arbor.GetHeight() + (IsEmptyBox(box) ? 0.0 : box.minY);
}

void twGenericRevolvedTool::Accept(twToolVisitor& visitor) const {
    visitor.Visit(*this);
}

// ---------------------------------------------------------------------------------------------------
// Typed revolved tools

twTypedRevolvedTool::twShoulderDefinitionExtender::twShoulderDefinitionExtender(
    const double& shoulderDiameter, const double& shoulderBaseLength, const std::int32_t& units)
    : measures::twMeasurable(units), shoulderDiameter_(0), shoulderBaseLength_(0) {
    // Both fields start at 0 and are set through the validating setters, so a value at or below
    // 1e-12 throws 2185 for the diameter or 2186 for the base length.
    SetShoulderDiameter(shoulderDiameter);
    SetShoulderBaseLength(shoulderBaseLength);
}

void twTypedRevolvedTool::twShoulderDefinitionExtender::SetShoulderDiameter(double diameter) {
    // The negated comparison also rejects NaN.
    if (!(diameter > 1e-12))
        throw twcadcamException(2185, nullptr);
    shoulderDiameter_ = diameter;
}

void twTypedRevolvedTool::twShoulderDefinitionExtender::SetShoulderBaseLength(double length) {
    if (!(length > 1e-12))
        throw twcadcamException(2186, nullptr);
    shoulderBaseLength_ = length;
}

// The units argument is ignored; both lengths are multiplied by the factor.
void twTypedRevolvedTool::twShoulderDefinitionExtender::Scale(std::int32_t, const double& factor) {
    shoulderDiameter_ *= factor;
    shoulderBaseLength_ *= factor;
}

twTypedRevolvedTool::twTypedRevolvedTool(const double& diameter, const twHolderDefinition<double>& holder,
                                         const double& fluteLength, const twArborDefinition<double>& arbor,
                                         const double& shoulderLength, std::int32_t units)
    : twRevolvedTool(holder, arbor, units), diameter_(0), fluteLength_(0), shoulderLength_(0),
      shoulder_(1, 1, units) {
    // The placeholder shoulder (1, 1) is then set to the flute length and the tool diameter, so by
    // default HasShoulder is false. A zero diameter passes SetDimensions but makes
    // SetShoulderDiameter throw 2185 here.
    SetDimensions(diameter, fluteLength, shoulderLength);
    shoulder_.SetShoulderBaseLength(fluteLength_);
    shoulder_.SetShoulderDiameter(diameter_);
    // The shoulder base length must lie between the flute length and the shoulder length, within
    // 1e-12.
    CheckShoulderBaseLength();
}

twTypedRevolvedTool::twTypedRevolvedTool(const double& diameter, const twHolderDefinition<double>& holder,
                                         const double& fluteLength, const twArborDefinition<double>& arbor,
                                         const double& shoulderLength,
                                         const twShoulderDefinitionExtender& shoulder, std::int32_t units)
    : twRevolvedTool(holder, arbor, units), diameter_(0), fluteLength_(0), shoulderLength_(0),
      shoulder_(shoulder) {
    SetDimensions(diameter, fluteLength, shoulderLength);
    CheckShoulderBaseLength();
}

void twTypedRevolvedTool::SetDimensions(const double& diameter, const double& fluteLength,
                                        const double& shoulderLength) {
    // All three members are assigned before any check runs, because CheckFluteLength reads
    // shoulderLength_ and CheckShoulderLength reads fluteLength_. For example, flute 30 with
    // shoulder 25 fails 30 − 1e-6 > 25 and throws 2103, which is wrapped as 2158.
    diameter_ = diameter;
    fluteLength_ = fluteLength;
    shoulderLength_ = shoulderLength;
    try {
        CheckDiameterNotNegative(diameter_);
        CheckFluteLength(fluteLength_);
        CheckShoulderLength(shoulderLength_);
    } catch (const misc::twException& e) {
        throw twcadcamException(2158, &e);
    }
}

void twTypedRevolvedTool::CheckShoulderBaseLength() const {
    const double base = shoulder_.GetShoulderBaseLength();
    // For example, flute 20, shoulder 40 and a base of 45 throw 2187.
    if (base < fluteLength_ - 1e-12 || base > shoulderLength_ + 1e-12)
        throw twcadcamException(2187, nullptr);
}

void twTypedRevolvedTool::CheckDiameterNotZero(double diameter) const {
    // A zero and a negative diameter both report 2105; each check covers only its own case.
    if (diameter == 0)
        throw twcadcamException(2105, nullptr);
}

void twTypedRevolvedTool::CheckDiameterNotNegative(double diameter) const {
    if (diameter < 0)
        throw twcadcamException(2105, nullptr);
}

void twTypedRevolvedTool::CheckFluteLength(double fluteLength) const {
    // The flute must be positive and may exceed the shoulder length by at most 1e-6.
    if (fluteLength <= 0 || fluteLength - 1e-6 > shoulderLength_)
        throw twcadcamException(2103, nullptr);
}

void twTypedRevolvedTool::CheckShoulderLength(double shoulderLength) const {
    if (shoulderLength < fluteLength_ - 1e-6)
        throw twcadcamException(2107, nullptr);
}

void twTypedRevolvedTool::CheckDiameterNotZeroAs(int code) const {
    try {
        // Rethrows the zero-diameter failure under the caller's code, keeping 2105 as the cause.
        CheckDiameterNotZero(diameter_);
    } catch (const misc::twException& e) {
        throw twcadcamException(code, &e);
    }
}

bool twTypedRevolvedTool::HasShoulder() const {
    // A shoulder exists only when its base length differs from the flute length and its diameter
    // differs from the tool diameter, each by more than 1e-12; a match on either one means there
    // is no shoulder.
    return !(std::abs(shoulder_.GetShoulderBaseLength() - fluteLength_) <= 1e-12 ||
             std::abs(shoulder_.GetShoulderDiameter() - diameter_) <= 1e-12);
}

double twTypedRevolvedTool::GetOverallLength() const {
    // The arbor's solid height plus the shoulder length.
    return GetArbor().GetSolid()->GetHeight() + shoulderLength_;
}

void twTypedRevolvedTool::Scale(std::int32_t units, const double& factor) {
    // The shoulder is converted on a copy first. It replaces the member only after the parts have
    // also been converted.
    twShoulderDefinitionExtender shoulder(shoulder_);
    shoulder.ChangeUnits(units, factor == 1.0);
    ScaleParts(units, factor);
    diameter_ *= factor;
    fluteLength_ *= factor;
    shoulderLength_ *= factor;
    shoulder_ = shoulder;
}

void twTypedRevolvedTool::Accept(twToolVisitor& visitor) const {
    visitor.Visit(static_cast<const twTool&>(*this));
}

twEndMill::twEndMill(const double& diameter, const twHolderDefinition<double>& holder,
                     const double& shoulderLength, const double& fluteLength,
                     const twArborDefinition<double>& arbor, std::int32_t units)
    : twTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units) {
    // A zero diameter is reported as 2158 with 2105 as its cause.
    CheckDiameterNotZeroAs(2158);
}

void twEndMill::Accept(twToolVisitor& visitor) const {
    visitor.Visit(*this);
}

twSpherMill::twSpherMill(const double& diameter, const twHolderDefinition<double>& holder,
                         const double& shoulderLength, const double& fluteLength,
                         const twArborDefinition<double>& arbor, std::int32_t units)
    : twTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units) {
    CheckDiameterNotZeroAs(2158);
}

void twSpherMill::Accept(twToolVisitor& visitor) const {
    visitor.Visit(*this);
}

twBullMill::twBullMill(const double& diameter, const twHolderDefinition<double>& holder,
                       const double& shoulderLength, const double& fluteLength,
                       const twArborDefinition<double>& arbor, const double& cornerRadius, std::int32_t units)
    : twTypedRevolvedTool(diameter, holder, fluteLength, arbor, shoulderLength, units),
      cornerRadius_(cornerRadius) {
    try {
        // The checks run in this order: a corner radius below −1e-6 throws 2163, a zero diameter
        // throws 2105, and a radius above half the diameter throws 2117. Each is wrapped in 2116.
        // For example, diameter 10 with radius 5.1 fails 10.2 − 1e-6 > 10.
        if (cornerRadius_ < -1e-6)
            throw twcadcamException(2163, nullptr);
        CheckDiameterNotZero(GetDiameter());
        if (2 * cornerRadius_ - 1e-6 > GetDiameter())
            throw twcadcamException(2117, nullptr);
    } catch (const misc::twException& e) {
        throw twcadcamException(2116, &e);
    }
}

void twBullMill::Scale(std::int32_t units, const double& factor) {
    twTypedRevolvedTool::Scale(units, factor);
    // The corner radius is scaled only after the base Scale succeeds.
    cornerRadius_ *= factor;
}

void twBullMill::Accept(twToolVisitor& visitor) const {
    visitor.Visit(*this);
}

namespace {

double EffectiveCornerRadius(const double& diameter, const double& cornerRadius, std::int32_t kind) {
    // Kind 0 gives a radius of 0, kind 1 the given radius, and kind 2 half the diameter; any other
    // kind throws 2109.
    switch (kind) {
    case 0:
        return 0;
    case 1:
        return cornerRadius;
    case 2:
        return diameter / 2;
    default:
        throw twcadcamException(2109, nullptr);
    }
}

// The shoulder of a taper mill: twice the radius of the tapered flank at the shoulder length, the
// flank starting where it is tangent to the corner arc.
twTypedRevolvedTool::twShoulderDefinitionExtender
TaperShoulder(const double& diameter, const double& shoulderLength, const double& cornerRadius,
              const double& taperAngle, std::int32_t kind, std::int32_t units) {
    // This runs while the base-class arguments are evaluated, so an unknown kind throws 2109
    // without the 2126 wrapping.
    const double r = EffectiveCornerRadius(diameter, cornerRadius, kind);
    const double a = taperAngle * measures::kDegreeToRadian;
    double c = diameter / 2 - r;
    double h = 0;
    if (std::abs(r) > 1e-12) {
        // With diameter 10, r 2 and 30°, c = 3 + 2·cos30° ≈ 4.732 and h = 2 − 2·sin30° = 1.
        c = diameter / 2 - r + r * std::cos(a);
        h = r - r * std::sin(a);
    }
    // Continuing the example with shoulder length 20: 2·(4.732 + 19·tan30°) ≈ 31.40. With r 0,
    // diameter 10, 45° and length 20, the result is 2·(5 + 20) = 50.
    const double shoulderDiameter = 2 * (c + (shoulderLength - h) * std::tan(a));
    return twTypedRevolvedTool::twShoulderDefinitionExtender(shoulderDiameter, shoulderLength, units);
}

} // namespace

twTaperMill::twTaperMill(const double& diameter, const twHolderDefinition<double>& holder,
                         const double& shoulderLength, const double& fluteLength,
                         const twArborDefinition<double>& arbor, const double& cornerRadius,
                         const double& taperAngle, const std::int32_t& cornerRadiusKind, std::int32_t units)
    : twTypedRevolvedTool(
          diameter, holder, fluteLength, arbor, shoulderLength,
          TaperShoulder(diameter, shoulderLength, cornerRadius, taperAngle, cornerRadiusKind, units), units),
      cornerRadius_(cornerRadius), taperAngle_(taperAngle), cornerRadiusKind_(cornerRadiusKind) {
    // Kind 1 with a radius within 1e-6 of zero is treated as kind 0.
    if (std::abs(cornerRadius_) <= 1e-6 && cornerRadiusKind_ == 1)
        cornerRadiusKind_ = 0;
    try {
        if (cornerRadius_ < -1e-6)
            throw twcadcamException(2163, nullptr);
        // The effective radius is computed from the constructor's kind argument, not from the
        // possibly adjusted member; kind 2 replaces the given radius with half the diameter.
        cornerRadius_ = EffectiveCornerRadius(diameter, cornerRadius, cornerRadiusKind);
        if (std::abs(cornerRadius_) <= 1e-6 && cornerRadiusKind_ == 1)
            cornerRadiusKind_ = 0;
        if (2 * cornerRadius_ - 1e-6 > GetDiameter())
            throw twcadcamException(2117, nullptr);
        // The taper angle is in degrees and must lie within 0.1 to 89; otherwise 2122 is thrown.
        if (taperAngle_ < 0.1 || taperAngle_ > 89)
            throw twcadcamException(2122, nullptr);
        CheckDiameterNotZero(GetDiameter());
    } catch (const misc::twException& e) {
        // Every failure in the body is rethrown as 2126 with its cause attached.
        throw twcadcamException(2126, &e);
    }
}

void twTaperMill::Scale(std::int32_t units, const double& factor) {
    twTypedRevolvedTool::Scale(units, factor);
    // The taper angle is not scaled; only the corner radius follows the factor.
    cornerRadius_ *= factor;
}

bool twTaperMill::HasShoulder() const {
    // Unlike the base check, only the shoulder base length is compared, against the shoulder
    // length; the shoulder diameter is ignored.
    return std::abs(GetShoulder().GetShoulderBaseLength() - GetShoulderLength()) > 1e-12;
}

void twTaperMill::Accept(twToolVisitor& visitor) const {
    visitor.Visit(*this);
}

} // namespace cadcam
