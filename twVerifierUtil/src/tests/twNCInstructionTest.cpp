/*
 * Tests the NC instruction classes and the interpreter's handler interface. A table with one row
 * per concrete instruction class checks each class's type, category, stock kind or tool family,
 * lathe insert kind, filename mix-in and visitor dispatch. Other tests check when IsValid turns
 * true, the default values, the given-flag bits each setter sets, the part order a generic tool
 * keeps, and that copies hold their own elements. The last test reads the interpreter's vtable
 * slots. Tests share only the static case table and the GenericTool fixture, which installs a
 * default cutting part before each of its tests.
 */
#include "twNCInstruction.h"
#include "twNCInterpreter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace VerifierUtil;

namespace {

// Which Visit overload ran, numbered in the visitor's declaration order.
class RecordingVisitor : public twNCInstructionVisitor {
public:
    // Stays -1 if no overload ran. Each override writes its own value, so a dispatch to the wrong
    // overload shows up as a wrong number rather than passing silently.
    int visited = -1;
    void Visit(const twAdditiveBoxInstruction&) override { visited = 0; }
    void Visit(const twEccentricToolSpindleModeInstruction&) override { visited = 1; }
    void Visit(const twWirePlanesInstruction&) override { visited = 2; }
    void Visit(const twCollisionMeshSafetyInstruction&) override { visited = 3; }
    void Visit(const twAddCollisionMeshInstruction&) override { visited = 4; }
    void Visit(const twMaxMoveLengthInstruction&) override { visited = 5; }
    void Visit(const twTurningSpindleModeInstruction&) override { visited = 6; }
    void Visit(const twArcMoveInstruction&) override { visited = 7; }
    void Visit(const twMoveInstruction&) override { visited = 8; }
    void Visit(const twTurningRotaryAxisInstruction&) override { visited = 9; }
    void Visit(const twEngagementPrecisionDefInstruction&) override { visited = 10; }
    void Visit(const twEngagementOutputFileDefInstruction&) override { visited = 11; }
    void Visit(const twFileCombineStockInstruction&) override { visited = 12; }
    void Visit(const twFileSubstractStockInstruction&) override { visited = 13; }
    void Visit(const twFileCollisionDefInstruction&) override { visited = 14; }
    void Visit(const twFileTargetDefInstruction&) override { visited = 15; }
    void Visit(const twWireToolDefInstruction&) override { visited = 16; }
    void Visit(const twGenericToolDefInstruction&) override { visited = 17; }
    void Visit(const twGenericLatheToolDefInstruction&) override { visited = 18; }
    void Visit(const twTrapezLatheToolDefInstruction&) override { visited = 19; }
    void Visit(const twDrillLatheToolDefInstruction&) override { visited = 20; }
    void Visit(const twDiamondLatheToolDefInstruction&) override { visited = 21; }
    void Visit(const twCylinderLatheToolDefInstruction&) override { visited = 22; }
    void Visit(const twBasicToolDefInstruction&) override { visited = 23; }
    void Visit(const twFileStockDefInstruction&) override { visited = 24; }
    void Visit(const twProfileStockDefInstruction&) override { visited = 25; }
    void Visit(const twCylinderStockDefInstruction&) override { visited = 26; }
    void Visit(const twCubeStockDefInstruction&) override { visited = 27; }
};

// Each field except make is compared against an enum value the instruction returns, cast to int,
// so the numbers follow the enumerators' order.
struct ClassCase {
    // Builds a fresh default-constructed instance each time it is called, so no check sees state
    // left over from another.
    std::function<std::unique_ptr<twNCInstruction>()> make;
    int type;
    int category;
    int kind; // stock kind, tool family, or -1
    // Lathe insert kind. It is -1 for every class that does not derive from
    // twLatheToolDefInstruction.
    int insertKind;
    // The value RecordingVisitor::visited must hold after Accept. This is the visitor's
    // declaration order, which runs opposite to the type order.
    int visitorSlot;
};

// Captureless lambda that hides the concrete type behind the common base pointer.
template <class T>
std::function<std::unique_ptr<twNCInstruction>()> Make() {
    return [] { return std::make_unique<T>(); };
}

// Built once on first call. Rows are listed by type value 0 to 27, and the size check below makes
// the table cover every type.
const std::vector<ClassCase>& ClassCases() {
    static const std::vector<ClassCase> cases = {
        {Make<twCubeStockDefInstruction>(), 0, 0, 0, -1, 27},
        {Make<twCylinderStockDefInstruction>(), 1, 0, 1, -1, 26},
        {Make<twProfileStockDefInstruction>(), 2, 0, 3, -1, 25},
        {Make<twFileStockDefInstruction>(), 3, 0, 2, -1, 24},
        {Make<twBasicToolDefInstruction>(), 4, 4, 0, -1, 23},
        {Make<twCylinderLatheToolDefInstruction>(), 5, 4, 1, 0, 22},
        {Make<twDiamondLatheToolDefInstruction>(), 6, 4, 1, 1, 21},
        {Make<twDrillLatheToolDefInstruction>(), 7, 4, 1, 2, 20},
        {Make<twTrapezLatheToolDefInstruction>(), 8, 4, 1, 3, 19},
        {Make<twGenericLatheToolDefInstruction>(), 9, 4, 1, 4, 18},
        {Make<twGenericToolDefInstruction>(), 10, 4, 2, -1, 17},
        {Make<twWireToolDefInstruction>(), 11, 4, 3, -1, 16},
        {Make<twTurningRotaryAxisInstruction>(), 12, 5, -1, -1, 9},
        {Make<twFileTargetDefInstruction>(), 13, 2, -1, -1, 15},
        {Make<twFileCombineStockInstruction>(), 14, 1, -1, -1, 12},
        {Make<twFileSubstractStockInstruction>(), 15, 1, -1, -1, 13},
        {Make<twFileCollisionDefInstruction>(), 16, 3, -1, -1, 14},
        {Make<twEngagementOutputFileDefInstruction>(), 17, 6, -1, -1, 11},
        {Make<twEngagementPrecisionDefInstruction>(), 18, 6, -1, -1, 10},
        {Make<twMoveInstruction>(), 19, 7, -1, -1, 8},
        {Make<twArcMoveInstruction>(), 20, 7, -1, -1, 7},
        {Make<twTurningSpindleModeInstruction>(), 21, 5, -1, -1, 6},
        {Make<twMaxMoveLengthInstruction>(), 22, 8, -1, -1, 5},
        {Make<twAddCollisionMeshInstruction>(), 23, 3, -1, -1, 4},
        {Make<twCollisionMeshSafetyInstruction>(), 24, 8, -1, -1, 3},
        {Make<twWirePlanesInstruction>(), 25, 5, -1, -1, 2},
        {Make<twEccentricToolSpindleModeInstruction>(), 26, 5, -1, -1, 1},
        {Make<twAdditiveBoxInstruction>(), 27, 8, -1, -1, 0},
    };
    return cases;
}

} // namespace

TEST(twNCInstruction, TypeCategoryKindsAndVisitorOfEveryClass) {
    // Stops the test when a class is added to the enum without a row here, so the loop never runs
    // on an incomplete table.
    ASSERT_EQ(ClassCases().size(), twNCInstructionTypeCount);
    for (const ClassCase& c : ClassCases()) {
        const std::unique_ptr<twNCInstruction> instruction = c.make();
        // Adds the row's type value to every failure message from this iteration.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(static_cast<int>(instruction->GetType()), c.type);
        EXPECT_EQ(static_cast<int>(instruction->GetCategory()), c.category);
        // Stock classes report a stock kind and tool classes a tool family. Lathe tools also
        // report an insert kind; for example, the cylinder lathe row expects family 1 and insert
        // 0. Every other class must carry kind -1 in the table.
        if (auto* stock = dynamic_cast<twStockDefInstruction*>(instruction.get())) {
            EXPECT_EQ(static_cast<int>(stock->GetStockKind()), c.kind);
        } else if (auto* tool = dynamic_cast<twToolDefInstruction*>(instruction.get())) {
            EXPECT_EQ(static_cast<int>(tool->GetToolFamily()), c.kind);
            auto* lathe = dynamic_cast<twLatheToolDefInstruction*>(tool);
            EXPECT_EQ(lathe ? static_cast<int>(lathe->GetInsertKind()) : -1, c.insertKind);
        } else {
            EXPECT_EQ(c.kind, -1);
        }
        // Exactly the category-7 rows, types 19 and 20, derive from twMoveDefInstruction.
        const bool moveDef = dynamic_cast<twMoveDefInstruction*>(instruction.get()) != nullptr;
        EXPECT_EQ(moveDef, c.category == 7);
        const bool hasFilename = dynamic_cast<twFilenameData*>(instruction.get()) != nullptr;
        // The filename mix-in is expected on file stock (3), types 13 to 17 (file target, combine,
        // subtract, collision, engagement output file) and add-collision-mesh (23).
        EXPECT_EQ(hasFilename, c.type == 3 || (c.type >= 13 && c.type <= 17) || c.type == 23);
        RecordingVisitor visitor;
        // Double dispatch: Accept calls the Visit overload for the instruction's dynamic type.
        instruction->Accept(visitor);
        EXPECT_EQ(visitor.visited, c.visitorSlot);
    }
}

TEST(twNCInstruction, StockValidity) {
    twCubeStockDefInstruction cube;
    // A default cube has every coordinate unset (NaN, as the next check shows), and it stays
    // invalid until all six are set.
    EXPECT_FALSE(cube.IsValid());
    EXPECT_TRUE(std::isnan(cube.GetUpperRightZ()));
    cube.SetBottomLeftX(0);
    cube.SetBottomLeftY(0);
    cube.SetBottomLeftZ(0);
    cube.SetUpperRightX(1);
    cube.SetUpperRightY(1);
    EXPECT_FALSE(cube.IsValid()) << "one value still unset";
    cube.SetUpperRightZ(1);
    EXPECT_TRUE(cube.IsValid());

    twCylinderStockDefInstruction cylinder;
    EXPECT_FALSE(cylinder.IsValid());
    // Before each setter runs, the stock is checked to be invalid, so dropping any one of the
    // eight would leave it invalid. Only after the last setter does IsValid turn true.
    const std::vector<void (twCylinderStockDefInstruction::*)(float)> setters = {
        &twCylinderStockDefInstruction::SetHeight,    &twCylinderStockDefInstruction::SetRadius,
        &twCylinderStockDefInstruction::SetPositionX, &twCylinderStockDefInstruction::SetPositionY,
        &twCylinderStockDefInstruction::SetPositionZ, &twCylinderStockDefInstruction::SetAxisX,
        &twCylinderStockDefInstruction::SetAxisY,     &twCylinderStockDefInstruction::SetAxisZ};
    for (std::size_t i = 0; i < setters.size(); ++i) {
        EXPECT_FALSE(cylinder.IsValid()) << i;
        (cylinder.*setters[i])(1.0f);
    }
    EXPECT_TRUE(cylinder.IsValid());

    twFileStockDefInstruction file;
    EXPECT_FALSE(file.IsValid());
    // Setting a filename is all a file stock needs to become valid.
    file.SetFilename(U"a.stl");
    EXPECT_TRUE(file.IsValid());

    // A profile stock is valid as constructed, with no elements.
    EXPECT_TRUE(twProfileStockDefInstruction().IsValid());

    twWirePlanesInstruction planes;
    EXPECT_TRUE(planes.IsValid());
    // Writing UnsetFloat back into one field is enough to make the planes invalid, so IsValid
    // tests each field against that marker.
    planes.SetWirePlanesPosition2(UnsetFloat);
    EXPECT_FALSE(planes.IsValid());
}

TEST(twNCInstruction, Defaults) {
    const twFileTargetDefInstruction target;
    // The thresholds have working defaults while their Given flags stay false, which lets callers
    // tell a defaulted value from one that was supplied.
    EXPECT_FLOAT_EQ(target.GetGougeThreshold(), -0.1f);
    EXPECT_FLOAT_EQ(target.GetExcessThreshold(), 0.1f);
    EXPECT_FALSE(target.IsGougeThresholdGiven());
    EXPECT_FALSE(target.IsExcessThresholdGiven());
    // Exact equality works here because 1.0 and 0.5 are exactly representable as floats.
    EXPECT_EQ(target.GetRedColorComponent(), 1.0f);
    EXPECT_EQ(target.GetGreenColorComponent(), 0.5f);
    EXPECT_EQ(target.GetBlueColorComponent(), 0.5f);
    EXPECT_EQ(target.GetAlphaColorComponent(), 1.0f);

    const twMoveInstruction move;
    EXPECT_EQ(move.GetGivenFlags(), 0u);
    EXPECT_FALSE(move.IsRapid());
    EXPECT_EQ(twArcMoveInstruction().GetGivenFlags(), 0u);
    EXPECT_EQ(twTurningSpindleModeInstruction().GetMode(), twTurningSpindleModeInstruction::Automatic);
    EXPECT_EQ(twTurningRotaryAxisInstruction().GetAxis(), twNCAxis::X);
    EXPECT_EQ(twProfileStockDefInstruction().GetRotationAxis(), twNCAxis::X);
    EXPECT_FALSE(twBasicToolDefInstruction().IsShoulderHeightGiven());
    EXPECT_FALSE(twBasicToolDefInstruction().IsDiameterTopGiven());
    EXPECT_TRUE(twWireToolDefInstruction().IsWire());
    // The constructor's bool argument sets the wire flag, and it defaults to true.
    EXPECT_FALSE(twWireToolDefInstruction(false).IsWire());
    EXPECT_EQ(twGenericToolDefInstruction().GetPartCount(), 0u);
    // A generic tool with no parts returns a default cutting part that compares equal to a fresh
    // twNCToolPart.
    EXPECT_EQ(twGenericToolDefInstruction().GetCuttingPart(), twNCToolPart());
    EXPECT_EQ(twNCToolPart().source, twNCToolPart::Inline);
}

TEST(twNCInstruction, GivenFlagsFollowTheirSetters) {
    // Ties each setter to its getter, its Given predicate and the bit it must set in
    // GetGivenFlags.
    struct Case {
        void (twMoveInstruction::*set)(float);
        float (twMoveInstruction::*get)() const;
        bool (twMoveInstruction::*given)() const;
        unsigned bit;
    };
    using M = twMoveInstruction;
    const Case cases[] = {
        {&M::SetToolTipPosX, &M::GetToolTipPosX, &M::IsToolTipPosXGiven, 0},
        {&M::SetToolTipPosY, &M::GetToolTipPosY, &M::IsToolTipPosYGiven, 1},
        {&M::SetToolTipPosZ, &M::GetToolTipPosZ, &M::IsToolTipPosZGiven, 2},
        {&M::SetToolOrientationX, &M::GetToolOrientationX, &M::IsToolOrientationXGiven, 3},
        {&M::SetToolOrientationY, &M::GetToolOrientationY, &M::IsToolOrientationYGiven, 4},
        {&M::SetToolOrientationZ, &M::GetToolOrientationZ, &M::IsToolOrientationZGiven, 5},
        {&M::SetArcCenterX, &M::GetArcCenterX, &M::IsArcCenterXGiven, 6},
        {&M::SetArcCenterY, &M::GetArcCenterY, &M::IsArcCenterYGiven, 7},
        {&M::SetArcCenterZ, &M::GetArcCenterZ, &M::IsArcCenterZGiven, 8},
        {&M::SetArcNormalX, &M::GetArcNormalX, &M::IsArcNormalXGiven, 9},
        {&M::SetArcNormalY, &M::GetArcNormalY, &M::IsArcNormalYGiven, 10},
        {&M::SetArcNormalZ, &M::GetArcNormalZ, &M::IsArcNormalZGiven, 11},
        {&M::SetWireUpperPosX, &M::GetWireUpperPosX, &M::IsWireUpperPosXGiven, 12},
        {&M::SetWireUpperPosY, &M::GetWireUpperPosY, &M::IsWireUpperPosYGiven, 13},
        {&M::SetRollAngle, &M::GetRollAngle, &M::IsRollAngleGiven, 14},
        {&M::SetThreadPitch, &M::GetThreadPitch, &M::IsThreadPitchGiven, 15},
        {&M::SetThreadOffset, &M::GetThreadOffset, &M::IsThreadOffsetGiven, 16},
        {&M::SetSpindle, &M::GetSpindle, &M::IsSpindleGiven, 17},
    };
    for (const Case& c : cases) {
        // A fresh move on each pass means only one bit can be set. For example, SetSpindle at bit
        // 17 must leave the mask at exactly 131072. The move kind passed to the constructor must
        // survive every setter.
        twMoveInstruction move(twMoveInstruction::ToolMove);
        (move.*c.set)(2.5f);
        EXPECT_EQ((move.*c.get)(), 2.5f) << c.bit;
        EXPECT_TRUE((move.*c.given)()) << c.bit;
        EXPECT_EQ(move.GetGivenFlags(), 1u << c.bit);
        EXPECT_EQ(move.GetMoveKind(), twMoveInstruction::ToolMove);
    }
    twMoveInstruction move;
    // Rapid is a plain flag with no given bit, so setting it leaves the mask at 0.
    move.SetRapid(true);
    EXPECT_EQ(move.GetGivenFlags(), 0u) << "rapid has no given flag";

    using A = twArcMoveInstruction;
    // An arc move numbers its own bits from 0, so arc center X is bit 0 here but bit 6 on a plain
    // move.
    const std::vector<void (A::*)(float)> arcSetters = {&A::SetArcCenterX, &A::SetArcCenterY,
                                                        &A::SetArcCenterZ, &A::SetArcNormalX,
                                                        &A::SetArcNormalY, &A::SetArcNormalZ};
    for (unsigned bit = 0; bit < arcSetters.size(); ++bit) {
        A arc;
        (arc.*arcSetters[bit])(1.0f);
        EXPECT_EQ(arc.GetGivenFlags(), 1u << bit);
    }
    A arc;
    // None of these four setters is tracked in the given mask.
    arc.SetSweepAngle(90);
    arc.SetHeightChange(1);
    arc.SetRadiusChange(1);
    arc.SetClockwise(true);
    EXPECT_EQ(arc.GetGivenFlags(), 0u) << "sweep and changes have no given flags";

    twBasicToolDefInstruction tool;
    // The two optional tool dimensions have independent flags; setting one leaves the other false.
    tool.SetShoulderHeight(40);
    EXPECT_TRUE(tool.IsShoulderHeightGiven());
    EXPECT_FALSE(tool.IsDiameterTopGiven());
    tool.SetDiameterTop(12);
    EXPECT_TRUE(tool.IsDiameterTopGiven());

    twFileTargetDefInstruction target;
    // Setting only the excess threshold must not mark the gouge threshold as given.
    target.SetExcessThreshold(0.3f);
    EXPECT_FALSE(target.IsGougeThresholdGiven());
    EXPECT_TRUE(target.IsExcessThresholdGiven());
}

namespace {

// A default part with source Inline and no elements. This is how these tests declare a part
// without content.
twNCToolPart InlinePart() {
    return twNCToolPart();
}

twNCProfileElement Line(double x0, double y0, double x1, double y1) {
    twNCProfileElement e;
    // Four coordinates followed by a fifth value, left at 0 for a straight line.
    e.values = {x0, y0, x1, y1, 0};
    e.kind = twNCProfileElement::Line;
    return e;
}

// Copies the first GetPartCount ids from the order array. In these tests, 1 is the cutting part, 3
// the holder, 4 the shaft, 0 the arbor and 2 the non-cutting part.
std::vector<std::uint32_t> Order(const twGenericToolDefInstruction& tool) {
    return {tool.GetPartOrder().begin(), tool.GetPartOrder().begin() + tool.GetPartCount()};
}

// A generic tool as its keyword leaves it: the default cutting part installed.
class GenericTool : public ::testing::Test {
protected:
    // Runs before every GenericTool test, so each test starts with the cutting part declared and
    // empty.
    void SetUp() override { tool.SetCuttingPart(InlinePart()); }
    twGenericToolDefInstruction tool;
};

} // namespace

TEST_F(GenericTool, DefaultCuttingPartIsDeclared) {
    EXPECT_EQ(Order(tool), (std::vector<std::uint32_t>{1}));
}

TEST_F(GenericTool, AnotherPartFirstDropsTheUntouchedCuttingPart) {
    // SetHolderPart returns a reference to the stored part. Declaring the holder while the cutting
    // part is still inline and empty drops the cutting part, leaving only the holder (3) in the
    // order.
    tool.SetHolderPart(InlinePart()).elements.push_back(Line(0, 0, 1, 1));
    EXPECT_EQ(Order(tool), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(tool.GetPartIdAt(0), twNCToolPartId::Holder);
    EXPECT_EQ(tool.GetHolderPart().elements.size(), 1u);
}

TEST_F(GenericTool, CuttingPartWithAnElementStaysFirst) {
    // GetPart gives mutable access. Once the cutting part holds an element it is kept, and the
    // holder is appended after it.
    tool.GetPart(twNCToolPartId::Cutting).elements.push_back(Line(0, 0, 1, 0));
    tool.SetHolderPart(InlinePart());
    EXPECT_EQ(Order(tool), (std::vector<std::uint32_t>{1, 3}));
}

TEST_F(GenericTool, CuttingPartFromAFileStaysFirst) {
    twNCToolPart file;
    file.source = twNCToolPart::File;
    file.fileName = U"c.stl";
    // A cutting part read from a file is kept even though it has no elements, and later parts are
    // appended behind it.
    tool.SetCuttingPart(file);
    EXPECT_EQ(Order(tool), (std::vector<std::uint32_t>{1}));
    tool.SetShaftPart(InlinePart());
    EXPECT_EQ(Order(tool), (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(tool.GetCuttingPart().fileName, U"c.stl");
}

TEST_F(GenericTool, DeclaringAPartTwiceKeepsOneEntryAndTheSecondContent) {
    tool.SetHolderPart(InlinePart()).elements.push_back(Line(0, 0, 1, 1));
    twNCToolPart second;
    second.elements = {Line(5, 5, 6, 6), Line(6, 6, 7, 7)};
    // Declaring the holder again replaces its content but leaves its single place in the order
    // unchanged.
    tool.SetHolderPart(second);
    EXPECT_EQ(Order(tool), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(tool.GetHolderPart(), second);
}

TEST_F(GenericTool, AllFivePartsEnterOnceEach) {
    tool.GetPart(twNCToolPartId::Cutting).elements.push_back(Line(0, 0, 1, 0));
    // Shaft and Arbor are declared twice. The order records only first declarations, so it ends at
    // five entries, and index 5 throws std::out_of_range.
    for (twNCToolPartId id : {twNCToolPartId::Shaft, twNCToolPartId::Arbor, twNCToolPartId::NonCutting,
                              twNCToolPartId::Holder, twNCToolPartId::Shaft, twNCToolPartId::Arbor})
        tool.SetPart(id, InlinePart());
    EXPECT_EQ(Order(tool), (std::vector<std::uint32_t>{1, 4, 0, 2, 3}));
    EXPECT_THROW(tool.GetPartIdAt(5), std::out_of_range);
}

TEST_F(GenericTool, CopyKeepsPartsOrderAndMode) {
    tool.GetPart(twNCToolPartId::Cutting).elements.push_back(Line(0, 0, 1, 0));
    twNCToolPart arbor;
    arbor.source = twNCToolPart::File;
    // A character outside the 16-bit range checks that the UTF-32 file name copies intact.
    arbor.fileName = U"\U0001F600arbor.stl";
    tool.SetArborPart(arbor);
    tool.SetAddingMode(true);

    // Both the copy constructor and copy assignment must carry the part order {1, 0}, the part
    // contents and the adding mode.
    twGenericToolDefInstruction copy(tool);
    twGenericToolDefInstruction assigned;
    assigned = tool;
    for (const twGenericToolDefInstruction* t : {&copy, &assigned}) {
        EXPECT_EQ(Order(*t), (std::vector<std::uint32_t>{1, 0}));
        EXPECT_EQ(t->GetCuttingPart(), tool.GetCuttingPart());
        EXPECT_EQ(t->GetArborPart(), arbor);
        EXPECT_TRUE(t->GetAddingMode());
    }
    // The copy owns its elements.
    tool.GetPart(twNCToolPartId::Cutting).elements.clear();
    EXPECT_EQ(copy.GetCuttingPart().elements.size(), 1u);
}

TEST(twNCInstruction, ProfileStockElementsAreCopied) {
    twProfileStockDefInstruction stock;
    stock.SetRotationAxis(twNCAxis::Z);
    stock.AddElement(Line(0, 0, 10, 0));
    twNCProfileElement arc;
    arc.kind = twNCProfileElement::Arc;
    // Value is 1-based: Value(5) writes values[4], which the check below reads back as 180.
    arc.Value(1) = 10;
    arc.Value(5) = 180;
    stock.AddElement(arc);
    const twProfileStockDefInstruction copy = stock;
    // GetElements gives mutable access to the original's list. Clearing it must leave the copy's
    // two elements intact.
    stock.GetElements().clear();
    ASSERT_EQ(copy.GetElements().size(), 2u);
    EXPECT_EQ(copy.GetElements()[1].values[4], 180.0);
    EXPECT_EQ(copy.GetRotationAxis(), twNCAxis::Z);
}

// The handler order is part of the sink's interface. Under the Itanium C++ ABI a pointer to a virtual
// member function stores 1 + the byte offset of its vtable slot, which lets the test read the slots.
namespace {
template <class F>
std::ptrdiff_t Slot(F member) {
    // On this ABI a member pointer holds the function pointer or the slot offset plus one,
    // followed by a this-adjustment. Any other layout fails to compile here instead of giving
    // wrong slots.
    static_assert(sizeof(F) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t raw[2];
    std::memcpy(raw, &member, sizeof raw);
    // For example, with 8-byte pointers slot 3 is stored as 25, and (25 - 1) / 8 gives 3. Slot 0
    // is the class's first virtual function.
    return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}
} // namespace

// This order matches the visitor's only for slots 0 to 6, 23, 26 and 27, so neither list can be
// written from the other. Each must be updated on its own.
TEST(twNCInterpreter, HandlerSlotOrder) {
    using I = twNCInterpreter;
    EXPECT_EQ(Slot(&I::ProcessAdditiveBox), 0);
    EXPECT_EQ(Slot(&I::ProcessEccentricToolSpindleMode), 1);
    EXPECT_EQ(Slot(&I::ProcessWirePlanes), 2);
    EXPECT_EQ(Slot(&I::ProcessCollisionMeshSafety), 3);
    EXPECT_EQ(Slot(&I::ProcessAddCollisionMesh), 4);
    EXPECT_EQ(Slot(&I::ProcessMaxMoveLength), 5);
    EXPECT_EQ(Slot(&I::ProcessTurningSpindleMode), 6);
    EXPECT_EQ(Slot(&I::ProcessEngagementPrecisionDef), 7);
    EXPECT_EQ(Slot(&I::ProcessEngagementOutputFileDef), 8);
    EXPECT_EQ(Slot(&I::ProcessTurningRotaryAxis), 9);
    EXPECT_EQ(Slot(&I::ProcessFileTargetDef), 10);
    EXPECT_EQ(Slot(&I::ProcessFileSubstractStock), 11);
    EXPECT_EQ(Slot(&I::ProcessFileCombineStock), 12);
    EXPECT_EQ(Slot(&I::ProcessFileCollisionDef), 13);
    EXPECT_EQ(Slot(&I::ProcessWireToolDef), 14);
    EXPECT_EQ(Slot(&I::ProcessGenericToolDef), 15);
    EXPECT_EQ(Slot(&I::ProcessGenericLatheToolDef), 16);
    EXPECT_EQ(Slot(&I::ProcessTrapezLatheToolDef), 17);
    EXPECT_EQ(Slot(&I::ProcessDrillLatheToolDef), 18);
    EXPECT_EQ(Slot(&I::ProcessDiamondLatheToolDef), 19);
    EXPECT_EQ(Slot(&I::ProcessCylinderLatheToolDef), 20);
    EXPECT_EQ(Slot(&I::ProcessArcMove), 21);
    EXPECT_EQ(Slot(&I::ProcessMove), 22);
    EXPECT_EQ(Slot(&I::ProcessBasicToolDef), 23);
    EXPECT_EQ(Slot(&I::ProcessProfileStockDef), 24);
    EXPECT_EQ(Slot(&I::ProcessFileStockDef), 25);
    EXPECT_EQ(Slot(&I::ProcessCylinderStockDef), 26);
    EXPECT_EQ(Slot(&I::ProcessCubeStockDef), 27);
}
