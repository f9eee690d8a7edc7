/*
 * Builds a tool shaft by running one visitor over the parts to reject unsupported kinds and
 * invalid profiles. A second visitor then stacks the parts in order to measure the shaft's length,
 * flute length and largest diameter. Nothing is cached: each getter builds a fresh analyser and
 * visits every part again.
 */
#include "cadcam/twToolShaft.h"

#include "cadcam/twToolProfileValidation.h"
#include "cadcam/twcadcamException.h"

#include <algorithm>

namespace cadcam {

namespace {

// A box that was never initialized means the solid has no planar extent, and the analyser skips
// such parts rather than stacking them.
bool IsEmptyBox(const tw2dBoundingBox<double>& box) {
    return !box.IsInitialized();
}

} // namespace

// Every part is checked before parts_ is assigned. The first part that fails throws out of the
// constructor, and no shaft is made.
twToolShaft::twToolShaft(const PartList& parts) {
    twToolShaftPartsValidator validator;
    for (const auto& part : parts)
        part->Accept(validator);
    parts_ = parts;
}

twToolShaft::twBasicToolShaftAnalyser twToolShaft::Analyse() const {
    // With no parts, lowestY_ starts at 0 instead of 1e308, and all three getters return 0.
    twBasicToolShaftAnalyser analyser(!parts_.empty());
    for (const auto& part : parts_)
        part->Accept(analyser);
    return analyser;
}

double twToolShaft::GetLength() const {
    return Analyse().GetLength();
}
double twToolShaft::GetFluteLength() const {
    return Analyse().GetFluteLength();
}
double twToolShaft::GetMaxDiameter() const {
    return Analyse().GetMaxDiameter();
}

void twToolShaft::twToolShaftPartsValidator::Visit(const twHolderDefinition<double>&) {
    throw twcadcamException(2232, nullptr);
}

void twToolShaft::twToolShaftPartsValidator::Visit(const twArborDefinition<double>&) {
    throw twcadcamException(2231, nullptr);
}

void twToolShaft::twToolShaftPartsValidator::Visit(const twToolPartDefinition<double>&) {
    throw twcadcamException(2184, nullptr);
}

void twToolShaft::twToolShaftPartsValidator::Visit(const twNonCuttingPartDefinition<double>& part) {
    twRevolvedSolidExtractor<double> extractor;
    part.GetSolid()->Accept(extractor);
    twNonCuttingPartValidation().Validate(extractor.GetSolid().GetProfile());
}

void twToolShaft::twToolShaftPartsValidator::Visit(const twCuttingPartDefinition<double>& part) {
    twRevolvedSolidExtractor<double> extractor;
    part.GetSolid()->Accept(extractor);
    twCuttingPartValidation().Validate(extractor.GetSolid().GetProfile());
}

void twToolShaft::twBasicToolShaftAnalyser::Visit(const twHolderDefinition<double>&) {
    throw twcadcamException(2232, nullptr);
}

void twToolShaft::twBasicToolShaftAnalyser::Visit(const twArborDefinition<double>&) {
    throw twcadcamException(2231, nullptr);
}

void twToolShaft::twBasicToolShaftAnalyser::Visit(const twToolPartDefinition<double>&) {
    throw twcadcamException(2184, nullptr);
}

bool twToolShaft::twBasicToolShaftAnalyser::Stack(const twSolidDefinition<double>& solid) {
    const tw2dBoundingBox<double> box = solid.GetPlanarBoundingBox();
    if (IsEmptyBox(box))
        return false;
    // Example: a first part with box minY -2 and height 10 gives lowestY_ -2, top_ 0+10-2 = 8 and
    // length_ 8-(-2) = 10. A second part with minY 0 and height 5 then gives top_ 13 and length_
    // 15.
    lowestY_ = std::min(lowestY_, box.minY);
    top_ = top_ + solid.GetHeight() + box.minY;
    length_ = top_ - lowestY_;
    return true;
}

void twToolShaft::twBasicToolShaftAnalyser::Visit(const twNonCuttingPartDefinition<double>& part) {
    Stack(*part.GetSolid());
}

void twToolShaft::twBasicToolShaftAnalyser::Visit(const twCuttingPartDefinition<double>& part) {
    const twSolidDefinition<double>& solid = *part.GetSolid();
    // Empty cutting parts return here, before fluteStart_ is set, so they neither start the flute
    // nor affect the diameter.
    if (IsEmptyBox(solid.GetPlanarBoundingBox()))
        return;
    // 1e308 marks that no cutting part has been stacked yet. The flute starts at top_ as it stands
    // before the first non-empty cutting part.
    if (fluteStart_ == 1e308)
        fluteStart_ = top_;
    Stack(solid);
    // Example: a non-cutting part with minY 0 and height 8 leaves top_ 8 and lowestY_ 0. A cutting
    // part with minY 0 and height 5 then gives fluteStart_ 8, top_ 13 and fluteLength_ 13-0-8 = 5.
    fluteLength_ = top_ - lowestY_ - fluteStart_;
    const double diameter = 2 * AsRevolvedSolid(solid).GetMaxRadius();
    // The stored diameter is replaced only by one that exceeds it by more than 1e-12.
    if (diameter > maxDiameter_ + 1e-12)
        maxDiameter_ = diameter;
}

} // namespace cadcam
