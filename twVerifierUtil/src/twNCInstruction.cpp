/*
 * Implements the out-of-line members of the instruction classes: the validity checks that treat
 * NaN as unset, the table of readable type names, appending profile elements, the part-order
 * bookkeeping of the generic tool, and one Accept per concrete class. Each Accept passes the
 * visitor *this, so overload resolution on the concrete class picks the matching Visit, and the
 * instruction keeps no visitor state. SetPart is the only member here that changes more than one
 * field, and it keeps partCount and partOrder in step with the parts array.
 */
#include "twNCInstruction.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

namespace VerifierUtil {

namespace {

// Returns true when no value in the list is NaN, and an empty list also gives true. Only NaN
// counts as unset, so zeros and infinities pass: {0, INFINITY} is accepted, while {1, NAN} is
// rejected.
bool NoneUnset(std::initializer_list<float> values) {
    return std::none_of(values.begin(), values.end(), [](float v) { return std::isnan(v); });
}

} // namespace

std::string_view GetInstructionTypeName(twNCInstructionType type) {
    // Entry n names the type with value n, so this list must follow the order of
    // twNCInstructionType. The array is sized by twNCInstructionTypeCount. With fewer initialisers
    // the code still compiles, and the missing last names are empty string_views.
    static constexpr std::string_view names[twNCInstructionTypeCount] = {"cube stock",
                                                                         "cylinder stock",
                                                                         "profile stock",
                                                                         "file stock",
                                                                         "basic tool",
                                                                         "cylinder lathe tool",
                                                                         "diamond lathe tool",
                                                                         "drill lathe tool",
                                                                         "trapezoid lathe tool",
                                                                         "generic lathe tool",
                                                                         "generic tool",
                                                                         "wire tool",
                                                                         "turning rotary axis",
                                                                         "target file",
                                                                         "combine file",
                                                                         "subtract file",
                                                                         "collision file",
                                                                         "engagement output file",
                                                                         "engagement precision",
                                                                         "move",
                                                                         "arc move",
                                                                         "turning spindle mode",
                                                                         "maximum move length",
                                                                         "add collision mesh",
                                                                         "collision mesh safety",
                                                                         "wire planes",
                                                                         "eccentric tool spindle mode",
                                                                         "additive box"};
    // A negative type value converts to a huge size_t. For example, -1 becomes SIZE_MAX, so it
    // takes the "unknown instruction" branch, as any value of 28 or more does.
    const auto index = static_cast<std::size_t>(type);
    return index < twNCInstructionTypeCount ? names[index] : std::string_view("unknown instruction");
}

bool twCubeStockDefInstruction::IsValid() const {
    // All six corner values must be set. Zero is a valid coordinate, and only the NaN the fields
    // start with fails. The corners are not compared, so they pass in either order.
    return NoneUnset({bottomLeftX, bottomLeftY, bottomLeftZ, upperRightX, upperRightY, upperRightZ});
}

bool twCylinderStockDefInstruction::IsValid() const {
    // Checks only that the values are present. A zero radius, a zero height or a zero axis vector
    // still counts as valid.
    return NoneUnset({height, radius, positionX, positionY, positionZ, axisX, axisY, axisZ});
}

bool twWirePlanesInstruction::IsValid() const {
    // Unlike the stock fields, these start at 0, so a fresh instruction is valid. It fails only
    // when NaN values were stored explicitly.
    return NoneUnset({normalX, normalY, normalZ, position1, position2});
}

// push_back may reallocate the vector, which is why the returned reference lasts only until the
// next append.
twNCProfileElement& twProfileStockDefInstruction::AddElement(const twNCProfileElement& element) {
    elements.push_back(element);
    return elements.back();
}

twNCToolPartId twGenericToolDefInstruction::GetPartIdAt(std::uint32_t index) const {
    // partCount bounds the index, not the array size. With two declared parts, index 2 throws even
    // though partOrder has five slots.
    if (index >= partCount)
        throw std::out_of_range("generic tool part index beyond the declared parts");
    // Every entry below partCount was written by SetPart from a twNCToolPartId value, so this cast
    // back gives the same id.
    return static_cast<twNCToolPartId>(partOrder[index]);
}

twNCToolPart& twGenericToolDefInstruction::SetPart(twNCToolPartId id, const twNCToolPart& part) {
    // Taking this reference first makes parts.at throw std::out_of_range for an id of 5 or more
    // while partCount and partOrder are still unchanged.
    twNCToolPart& stored = GetPart(id); // rejects an unknown id before anything changes
    const auto cutting = static_cast<std::uint32_t>(twNCToolPartId::Cutting);
    const twNCToolPart& cuttingPart = GetPart(twNCToolPartId::Cutting);
    // Drops a cutting part that is the only declared part and is still inline with no elements;
    // the check reads the part before the new one is stored. Example: SetCuttingPart with an empty
    // part gives order [Cutting] and count 1. A later SetHolderPart resets the count to 0 and
    // records Holder, giving [Holder] and count 1. If id is Cutting itself, it is written back
    // into slot 0. A file-sourced cutting part, or one with elements, is kept.
    if (partCount == 1 && partOrder[0] == cutting && cuttingPart.source != twNCToolPart::File &&
        cuttingPart.elements.empty())
        partCount = 0;
    const auto idValue = static_cast<std::uint32_t>(id);
    const auto declared = partOrder.begin() + partCount;
    // Only the declared prefix is searched, so an id that is already declared keeps its first
    // position and only its part is replaced. For example, the order [Holder, Cutting] stays the
    // same when Holder is set again.
    if (std::find(partOrder.begin(), declared, idValue) == declared && partCount < twNCToolPartCount)
        partOrder[partCount++] = idValue;
    // Copy-assigns into the array slot and returns that slot, so a caller appends elements to the
    // stored part and not to its own argument.
    return stored = part;
}

// Inside each Accept, *this has the concrete type, so the call binds to that class's Visit
// overload at compile time. This is why every concrete class repeats the same one-line body.
void twCubeStockDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twCylinderStockDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twProfileStockDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twFileStockDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twBasicToolDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twCylinderLatheToolDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twDiamondLatheToolDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twDrillLatheToolDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twTrapezLatheToolDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twGenericLatheToolDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twGenericToolDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twWireToolDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twTurningRotaryAxisInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twFileTargetDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twFileCombineStockInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twFileSubstractStockInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twFileCollisionDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twEngagementOutputFileDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twEngagementPrecisionDefInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twMoveInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twArcMoveInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twTurningSpindleModeInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twMaxMoveLengthInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twAddCollisionMeshInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twCollisionMeshSafetyInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twWirePlanesInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twEccentricToolSpindleModeInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}
void twAdditiveBoxInstruction::Accept(twNCInstructionVisitor& visitor) const {
    visitor.Visit(*this);
}

} // namespace VerifierUtil
