/*
 * Implements double dispatch over tools: each tool's Accept calls the Visit overload for its
 * class. The base visitor sends every overload to Default, which throws, and derived visitors
 * override the slots they handle. The finder answers each slot by copying one row of a fixed table
 * into three integers owned by the caller, and the classification functions read the family from
 * it. The generic tool checker lets only the generic tool through before it is cast down. Turning
 * classification of a generic tool also inspects each placed part's solid kind and rotation.
 */
#include "cadcam/twToolVisitor.h"

#include "cadcam/twcadcamException.h"

#include <array>

namespace cadcam {

namespace {

// One row of the finder table; Set copies its three values as they stand into the finder's
// outputs.
struct FinderEntry {
    std::int32_t toolType;
    std::int32_t family;
    std::int32_t flag;
};

// Indexed by visitor slot; slot 13 (wire tools) is decided by the tool's wire flag.
constexpr std::array<FinderEntry, 38> kFinderTable{{
    {0, 0, 0},  {45, 20, 0}, {23, 1, 1}, {31, 1, 1}, {29, 1, 1}, {28, 1, 1}, {27, 1, 1}, {26, 1, 1},
    {25, 1, 1}, {24, 1, 1},  {22, 1, 1}, {43, 3, 1}, {42, 3, 0}, {41, 2, 1}, {40, 1, 0}, {30, 0, 0},
    {21, 0, 1}, {46, 0, 1},  {20, 0, 1}, {4, 0, 1},  {5, 0, 1},  {17, 0, 1}, {2, 0, 1},  {11, 0, 1},
    {14, 0, 1}, {6, 0, 1},   {15, 0, 1}, {18, 0, 1}, {13, 0, 1}, {10, 0, 1}, {3, 0, 1},  {16, 0, 1},
    {8, 0, 1},  {9, 0, 1},   {8, 0, 1},  {12, 0, 1}, {19, 0, 1}, {7, 0, 1},
}};

// Replaces the table's tool type for slot 13: kWireType when IsWire is true, kLaserType otherwise.
constexpr std::int32_t kWireType = 41;
constexpr std::int32_t kLaserType = 44;
// Family values compared against what the finder writes. kGenericFamily matches only the row for
// the generic tool, slot 1.
constexpr std::int32_t kMillingFamily = 0;
constexpr std::int32_t kTurningFamily = 1;
constexpr std::int32_t kWireFamily = 2;
constexpr std::int32_t kGenericFamily = 20;
// The kind SolidDefinitionTypeFinder writes for an extruded solid.
constexpr std::int32_t kExtrudedSolid = 2;

// Runs a finder and keeps only the family. The locals start at 0, but each concrete slot
// overwrites all three, and a tool of abstract dynamic class throws instead of returning.
std::int32_t FamilyOf(const twTool& tool) {
    std::int32_t toolType = 0;
    std::int32_t family = 0;
    std::int32_t flag = 0;
    twToolFinder finder(&toolType, &family, &flag);
    tool.Accept(finder);
    return family;
}

// Compares the upper-left 3x3 of the placement exactly, with no tolerance, so a rotation carrying
// any rounding counts as rotated. Entries outside that block are not looked at.
bool IsIdentityRotation(const tw3dMatrix<double>& m) {
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            if (m(row, column) != (row == column ? 1.0 : 0.0))
                return false;
        }
    }
    return true;
}

} // namespace

// The static type of *this selects the twGenericTool overload, which the finder maps to slot 1.
void twGenericTool::Accept(twToolVisitor& visitor) const {
    visitor.Visit(*this);
}

// ---------------------------------------------------------------------------------------------------
// Base visitor: every slot falls back to Default.

void twToolVisitor::Visit(const twGenericTool& tool) {
    // Each base overload forwards to the virtual Default. A visitor can therefore change the
    // reaction to every slot it leaves unhandled by overriding Default once.
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<2>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<3>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<4>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<5>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<6>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<7>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<8>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<9>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<10>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<11>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<12>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twWireTool& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twGenericExtrudedTool& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twGenericRevolvedTool& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<16>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<17>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<18>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<19>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<20>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twTaperMill& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<22>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twSpherMill& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<24>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<25>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<26>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<27>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<28>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twEndMill& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<30>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<31>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<32>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<33>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<34>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<35>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twBullMill& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twExternalTool<37>& tool) {
    Default(tool);
}
void twToolVisitor::Visit(const twTool& tool) {
    Default(tool);
}
// Reached by every slot a derived visitor does not override, unless that visitor overrides Default
// as the generic tool checker does.
void twToolVisitor::Default(const twTool&) {
    throw twcadcamException(2020, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Finder

twToolFinder::twToolFinder(std::int32_t* toolType, std::int32_t* family, std::int32_t* flag)
    : toolType_(toolType), family_(family), flag_(flag) {}

// Every Visit passes a constant slot from 1 to 37, inside the table's 38 rows, so row 0 is never
// read. The outputs go through the caller's pointers, which must stay valid during the visit.
void twToolFinder::Set(int slot) {
    const FinderEntry& entry = kFinderTable[static_cast<std::size_t>(slot)];
    *toolType_ = entry.toolType;
    *family_ = entry.family;
    *flag_ = entry.flag;
}

void twToolFinder::Visit(const twGenericTool&) {
    Set(1);
}
void twToolFinder::Visit(const twExternalTool<2>&) {
    Set(2);
}
void twToolFinder::Visit(const twExternalTool<3>&) {
    Set(3);
}
void twToolFinder::Visit(const twExternalTool<4>&) {
    Set(4);
}
void twToolFinder::Visit(const twExternalTool<5>&) {
    Set(5);
}
void twToolFinder::Visit(const twExternalTool<6>&) {
    Set(6);
}
void twToolFinder::Visit(const twExternalTool<7>&) {
    Set(7);
}
void twToolFinder::Visit(const twExternalTool<8>&) {
    Set(8);
}
void twToolFinder::Visit(const twExternalTool<9>&) {
    Set(9);
}
void twToolFinder::Visit(const twExternalTool<10>&) {
    Set(10);
}
void twToolFinder::Visit(const twExternalTool<11>&) {
    Set(11);
}
void twToolFinder::Visit(const twExternalTool<12>&) {
    Set(12);
}
// Row 13 supplies family and flag, and the type it sets is overwritten at once.
void twToolFinder::Visit(const twWireTool& tool) {
    Set(13);
    *toolType_ = tool.IsWire() ? kWireType : kLaserType;
}
void twToolFinder::Visit(const twGenericExtrudedTool&) {
    Set(14);
}
void twToolFinder::Visit(const twGenericRevolvedTool&) {
    Set(15);
}
void twToolFinder::Visit(const twExternalTool<16>&) {
    Set(16);
}
void twToolFinder::Visit(const twExternalTool<17>&) {
    Set(17);
}
void twToolFinder::Visit(const twExternalTool<18>&) {
    Set(18);
}
void twToolFinder::Visit(const twExternalTool<19>&) {
    Set(19);
}
void twToolFinder::Visit(const twExternalTool<20>&) {
    Set(20);
}
void twToolFinder::Visit(const twTaperMill&) {
    Set(21);
}
void twToolFinder::Visit(const twExternalTool<22>&) {
    Set(22);
}
void twToolFinder::Visit(const twSpherMill&) {
    Set(23);
}
void twToolFinder::Visit(const twExternalTool<24>&) {
    Set(24);
}
void twToolFinder::Visit(const twExternalTool<25>&) {
    Set(25);
}
void twToolFinder::Visit(const twExternalTool<26>&) {
    Set(26);
}
void twToolFinder::Visit(const twExternalTool<27>&) {
    Set(27);
}
void twToolFinder::Visit(const twExternalTool<28>&) {
    Set(28);
}
void twToolFinder::Visit(const twEndMill&) {
    Set(29);
}
void twToolFinder::Visit(const twExternalTool<30>&) {
    Set(30);
}
void twToolFinder::Visit(const twExternalTool<31>&) {
    Set(31);
}
void twToolFinder::Visit(const twExternalTool<32>&) {
    Set(32);
}
void twToolFinder::Visit(const twExternalTool<33>&) {
    Set(33);
}
void twToolFinder::Visit(const twExternalTool<34>&) {
    Set(34);
}
void twToolFinder::Visit(const twExternalTool<35>&) {
    Set(35);
}
void twToolFinder::Visit(const twBullMill&) {
    Set(36);
}
void twToolFinder::Visit(const twExternalTool<37>&) {
    Set(37);
}
// Tools of abstract dynamic class arrive here. This overload throws a plain misc exception with
// code 0 rather than the 2020 that Default would give.
void twToolFinder::Visit(const twTool&) {
    throw misc::twException(0, L"Unable to visit abstract class");
}

// ---------------------------------------------------------------------------------------------------
// Generic tool checker

void twToolCaster::twCastingToGenericToolChecker::Visit(const twGenericTool&) {}

// Every tool other than the generic tool ends up here, including one of abstract class through the
// inherited twTool overload.
void twToolCaster::twCastingToGenericToolChecker::Default(const twTool&) {
    throw misc::twException(0, L"cadcam::twToolCaster::twCastingToGenericToolChecker::Default: "
                               L"twCastingToGenericToolChecker: Illegal casting");
}

// The checker throws for every other dispatch, so the static_cast is reached only when Accept
// chose the generic tool overload.
const twGenericTool& twToolCaster::AsGenericTool(const twTool& tool) {
    twCastingToGenericToolChecker checker;
    tool.Accept(checker);
    return static_cast<const twGenericTool&>(tool);
}

// ---------------------------------------------------------------------------------------------------
// Classification

bool IsMillingTool(const twTool& tool) {
    // True for each tool whose finder row has family 0.
    return FamilyOf(tool) == kMillingFamily;
}

// In the table only row 13 has family 2, so this is true for wire tools whatever IsWire returns.
bool IsWireTool(const twTool& tool) {
    return FamilyOf(tool) == kWireFamily;
}

// Families other than turning and generic return false at once. A generic tool counts as turning
// only if it has at least one part and every part is an extruded solid placed without rotation.
bool IsTurningTool(const twTool& tool) {
    const std::int32_t family = FamilyOf(tool);
    if (family == kTurningFamily)
        return true;
    if (family != kGenericFamily)
        return false;
    const std::vector<twPlacedToolPart>& parts = twToolCaster::AsGenericTool(tool).GetParts();
    // Without this check, a generic tool with no parts would pass the loop vacuously and count as
    // turning.
    if (parts.empty())
        return false;
    for (const twPlacedToolPart& entry : parts) {
        std::int32_t kind = 0;
        SolidDefinitionTypeFinder finder(&kind);
        // kind starts at 0, so any solid not dispatched to the extruded overload fails the next
        // test.
        entry.part->GetSolid()->Accept(finder);
        if (kind != kExtrudedSolid)
            return false;
        if (!IsIdentityRotation(*entry.placement))
            return false;
    }
    return true;
}

} // namespace cadcam
