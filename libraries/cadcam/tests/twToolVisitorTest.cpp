/*
 * Tests the tool visitors. For each tool class it checks the type, family and flag that
 * twToolFinder writes and the IsMillingTool, IsTurningTool and IsWireTool results. It also covers
 * the turning check on generic tools with placed parts, the exceptions of the base visitors, the
 * Default fallback, the generic-tool caster, family dispatch and the solid kind finder. Local tool
 * classes fill in the abstract members so each dispatch slot can be reached: PlacedPartsTool for
 * the generic slot, ExternalTool for a numbered external slot, and two anonymous tools for the
 * abstract-class slot. The parameterized suites name each instance after the case's name field.
 */
#include "cadcam/twToolVisitor.h"
#include "cadcam/twcadcamException.h"
#include "twToolTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace cadcam;
using namespace tooltest;

// Metric holder and arbor shared by every built-in tool constructed below.
twHolderDefinition<double> StdHolder() {
    return MakeCylindricalHolder(40, 50, measures::Metric);
}
twArborDefinition<double> StdArbor() {
    return MakeCylindricalArbor(20, 30, measures::Metric);
}

// An 8 by 3 rectangle, closed by repeating its first point, given the point (0, 0, 2) and units 1.
// It serves wherever an extruded solid is needed.
twExtrudedSolidDefinition<double> Plate() {
    twPlanarProfileSet<double> set;
    set.profiles.push_back(PolyLine({{0, 0}, {8, 0}, {8, 3}, {0, 3}, {0, 0}}));
    return twExtrudedSolidDefinition<double>(set, tw3dPoint<double>({0, 0, 2}), 1);
}

// The smallest generic tool: a list of placed parts.
class PlacedPartsTool : public twGenericTool {
public:
    PlacedPartsTool() : twGenericTool(measures::Metric) {}
    void Scale(std::int32_t, const double&) override {}
    // This tool has no holder or arbor, so asking for either throws code 0.
    const twHolderDefinition<double>& GetHolder() const override { throw misc::twException(0, L"no holder"); }
    const twArborDefinition<double>& GetArbor() const override { throw misc::twException(0, L"no arbor"); }
    double GetShoulderLength() const override { return 0; }
    double GetOverallLength() const override { return 0; }
    double GetFluteLength() const override { return 0; }
    // Calls VisitFamily1, while ExternalTool calls VisitFamily2.
    void AcceptFamily(twToolFamilyVisitor& visitor) const override { visitor.VisitFamily1(*this); }
    void AddPart(const twPlacedToolPart& part) override { parts_.push_back(part); }
    void RemoveParts() override { parts_.clear(); }
    const std::vector<twPlacedToolPart>& GetParts() const override { return parts_; }

    // Wraps solid in a cutting part and copies placement into a newly allocated matrix, and both
    // pointers go into the new placed part.
    void Add(const twSolidDefinition<double>& solid, const tw3dMatrix<double>& placement) {
        AddPart({PartPointer(new twCuttingPartDefinition<double>(solid)),
                 misc::twAutoPointer<tw3dMatrix<double>>(new tw3dMatrix<double>(placement))});
    }

private:
    std::vector<twPlacedToolPart> parts_;
};

// A tool class of the wider library, visited in its own slot.
template <int Slot>
class ExternalTool : public twExternalTool<Slot> {
public:
    // Slot is passed on as twExternalTool's template argument. The classification table maps each
    // slot to its codes, for example slot 2 to type 23, family 1.
    ExternalTool() : twExternalTool<Slot>(measures::Metric) {}
    void Scale(std::int32_t, const double&) override {}
    const twHolderDefinition<double>& GetHolder() const override { throw misc::twException(0, L"no holder"); }
    const twArborDefinition<double>& GetArbor() const override { throw misc::twException(0, L"no arbor"); }
    double GetShoulderLength() const override { return 0; }
    double GetOverallLength() const override { return 0; }
    double GetFluteLength() const override { return 0; }
    void AcceptFamily(twToolFamilyVisitor& visitor) const override { visitor.VisitFamily2(*this); }
};

// A revolved tool that does not say which class it is: it reaches the abstract-class slot.
class AnonymousRevolvedTool : public twRevolvedTool {
public:
    AnonymousRevolvedTool() : twRevolvedTool(StdHolder(), StdArbor(), measures::Metric) {}
    double GetShoulderLength() const override { return 0; }
    double GetOverallLength() const override { return 0; }
    double GetFluteLength() const override { return 0; }
    double GetDiameter() const override { return 1; }
};

class AnonymousExtrudedTool : public twExtrudedTool {
public:
    AnonymousExtrudedTool() : twExtrudedTool(StdHolder(), StdArbor(), measures::Metric) {}
    double GetShoulderLength() const override { return 0; }
    double GetOverallLength() const override { return 0; }
    double GetFluteLength() const override { return 0; }
};

// ---------------------------------------------------------------------------------------------------
// Classification of every tool class

struct ClassificationCase {
    // name labels the instance, and make builds a fresh tool for each run. toolType, family and
    // flag are the values twToolFinder must write. milling, turning and wire are the expected
    // Is...Tool results.
    const char* name;
    std::function<std::unique_ptr<twTool>()> make;
    int toolType;
    int family;
    int flag;
    bool milling;
    bool turning;
    bool wire;
};

class ToolClassification : public ::testing::TestWithParam<ClassificationCase> {};

TEST_P(ToolClassification, FinderAndClassificationFunctions) {
    const ClassificationCase& c = GetParam();
    const std::unique_ptr<twTool> tool = c.make();
    // Every expected value is 0 or more, so an output the finder leaves unwritten at -1 fails its
    // check.
    std::int32_t toolType = -1;
    std::int32_t family = -1;
    std::int32_t flag = -1;
    // The finder writes through these three pointers when the tool accepts it.
    twToolFinder finder(&toolType, &family, &flag);
    tool->Accept(finder);
    EXPECT_EQ(toolType, c.toolType);
    EXPECT_EQ(family, c.family);
    EXPECT_EQ(flag, c.flag);
    EXPECT_EQ(IsMillingTool(*tool), c.milling);
    EXPECT_EQ(IsTurningTool(*tool), c.turning);
    EXPECT_EQ(IsWireTool(*tool), c.wire);
}

// Captures args by copy, so the returned factory can build a new tool each time it is called.
template <class Tool, class... Args>
std::function<std::unique_ptr<twTool>()> Make(Args... args) {
    return [=] { return std::unique_ptr<twTool>(new Tool(args...)); };
}

std::unique_ptr<twTool> EndMill() {
    return std::make_unique<twEndMill>(10, StdHolder(), 30, 20, StdArbor(), 1);
}

// Each case lists type, family and flag, then milling, turning and wire. External slots 32 and 34
// share type 8. Slot 12 differs from slot 11 in type and flag. The empty PlacedPartsTool reads
// family 20 and counts as none of the three kinds.
INSTANTIATE_TEST_SUITE_P(
    Tools, ToolClassification,
    ::testing::Values(
        ClassificationCase{"EndMill", EndMill, 10, 0, 1, true, false, false},
        ClassificationCase{
            "SpherMill", [] { return std::make_unique<twSpherMill>(10, StdHolder(), 30, 20, StdArbor(), 1); },
            11, 0, 1, true, false, false},
        ClassificationCase{
            "BullMill",
            [] { return std::make_unique<twBullMill>(10, StdHolder(), 30, 20, StdArbor(), 2, 1); }, 19, 0, 1,
            true, false, false},
        ClassificationCase{
            "TaperMill",
            [] { return std::make_unique<twTaperMill>(10, StdHolder(), 30, 20, StdArbor(), 1, 10, 1, 1); },
            17, 0, 1, true, false, false},
        ClassificationCase{"GenericRevolved",
                           [] {
                               // A generic revolved tool of one cutting part, a cylinder of radius
                               // 4 from y 0 to 10.
                               return std::make_unique<twGenericRevolvedTool>(
                                   StdHolder(), StdArbor(),
                                   twToolShaft::PartList{CuttingPart(Cylinder(4, 0, 10))}, 1);
                           },
                           30, 0, 0, true, false, false},
        ClassificationCase{"GenericExtruded",
                           [] {
                               // The only built-in tool here classed as turning, in family 1.
                               return std::make_unique<twGenericExtrudedTool>(
                                   twCuttingPartDefinition<double>(Plate()), StdHolder(), 1);
                           },
                           40, 1, 0, false, true, false},
        ClassificationCase{"Wire", Make<twWireTool>(0.25f, 100.0f, 1, true), 41, 2, 1, false, false, true},
        ClassificationCase{"Laser", Make<twWireTool>(0.1f, 10.0f, 1, false), 44, 2, 1, false, false, true},
        ClassificationCase{"ExternalTurning", Make<ExternalTool<2>>(), 23, 1, 1, false, true, false},
        ClassificationCase{"ExternalSlot10", Make<ExternalTool<10>>(), 22, 1, 1, false, true, false},
        ClassificationCase{"ExternalFamily3", Make<ExternalTool<11>>(), 43, 3, 1, false, false, false},
        ClassificationCase{"ExternalFamily3Flag0", Make<ExternalTool<12>>(), 42, 3, 0, false, false, false},
        ClassificationCase{"ExternalMilling16", Make<ExternalTool<16>>(), 21, 0, 1, true, false, false},
        ClassificationCase{"ExternalMilling32", Make<ExternalTool<32>>(), 8, 0, 1, true, false, false},
        ClassificationCase{"ExternalMilling34", Make<ExternalTool<34>>(), 8, 0, 1, true, false, false},
        ClassificationCase{"ExternalMilling37", Make<ExternalTool<37>>(), 7, 0, 1, true, false, false},
        ClassificationCase{"EmptyGenericTool", Make<PlacedPartsTool>(), 45, 20, 0, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Generic tools

struct PlacementCase {
    const char* name;
    // extruded chooses the second part, a plate when true and a revolved cylinder otherwise.
    // placement positions that second part, and turning is the expected IsTurningTool result.
    bool extruded;
    tw3dMatrix<double> placement;
    bool turning;
};

class GenericToolPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(GenericToolPlacement, TurningOnlyWithUnrotatedExtrudedParts) {
    const PlacementCase& c = GetParam();
    PlacedPartsTool tool;
    // The first part is always a plate placed by a pure translation, so only the second part's
    // kind and placement decide the result.
    tool.Add(Plate(), TranslationMatrix3d({1, 2, 3}));
    if (c.extruded)
        tool.Add(Plate(), c.placement);
    else
        tool.Add(Revolved(Cylinder(4, 0, 10)), c.placement);
    EXPECT_EQ(IsTurningTool(tool), c.turning);
    EXPECT_FALSE(IsMillingTool(tool));
    EXPECT_FALSE(IsWireTool(tool));
}

// Translations keep the tool a turning tool. A rotation by 90 about z and one by only 1e-6 about x
// both rule it out, and so does a revolved part even at identity.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenericToolPlacement,
    ::testing::Values(PlacementCase{"Identity", true, tw3dMatrix<double>(), true},
                      PlacementCase{"Translated", true, TranslationMatrix3d({5, -7, 9}), true},
                      PlacementCase{"RotatedAboutZ", true, RotationMatrix3d({0, 0, 1}, 90), false},
                      PlacementCase{"RotatedByAFraction", true, RotationMatrix3d({1, 0, 0}, 1e-6), false},
                      PlacementCase{"RevolvedPart", false, tw3dMatrix<double>(), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsTurningTool, MissingPlacementOrPartIsANullPointerError) {
    PlacedPartsTool tool;
    // This part has an empty placement pointer. The second case keeps a placement but leaves the
    // part pointer empty, and both throw the same null-pointer message.
    tool.AddPart({PartPointer(new twCuttingPartDefinition<double>(Plate())), {}});
    EXPECT_EQ(Catch([&] { IsTurningTool(tool); }).message, "Accessing TW_NULL pointer");
    // Cleared so that the second check sees only the part with the empty definition.
    tool.RemoveParts();
    tool.AddPart({PartPointer(), misc::twAutoPointer<tw3dMatrix<double>>(new tw3dMatrix<double>())});
    EXPECT_EQ(Catch([&] { IsTurningTool(tool); }).message, "Accessing TW_NULL pointer");
}

// ---------------------------------------------------------------------------------------------------
// Visitors

TEST(twToolFinder, AbstractClassesCannotBeClassified) {
    const AnonymousRevolvedTool tool;
    std::int32_t toolType = 0, family = 0, flag = 0;
    twToolFinder finder(&toolType, &family, &flag);
    // The anonymous tool reaches the abstract-class slot, which throws code 0 with no previous
    // errors.
    const Thrown thrown = Catch([&] { tool.Accept(finder); });
    EXPECT_EQ(thrown.codes, std::vector<int>{0});
    EXPECT_EQ(thrown.message, "Unable to visit abstract class");
    EXPECT_EQ(Catch([&] { IsMillingTool(tool); }).message, "Unable to visit abstract class");
    EXPECT_EQ(Catch([&] { IsTurningTool(tool); }).message, "Unable to visit abstract class");

    // A typed revolved tool built directly is of an abstract class of the tool library too.
    const twTypedRevolvedTool typed(10, StdHolder(), 20, StdArbor(), 30, 1);
    // The classifiers share the same failure, so the wire check throws just as the milling and
    // turning checks do.
    EXPECT_EQ(Catch([&] { IsWireTool(typed); }).message, "Unable to visit abstract class");
    // The extruded tool is a temporary built inside the lambda, so nothing needs capturing.
    EXPECT_EQ(Catch([] { IsTurningTool(AnonymousExtrudedTool()); }).message,
              "Unable to visit abstract class");
}

TEST(twToolVisitor, BaseVisitorThrowsNotImplemented) {
    twToolVisitor visitor;
    // The plain twToolVisitor implements no Visit, so accepting an end mill throws code 2020,
    // whose table text is the message.
    const Thrown thrown = Catch([&] { EndMill()->Accept(visitor); });
    EXPECT_EQ(thrown.codes, std::vector<int>{2020});
    EXPECT_EQ(thrown.message, "Visitor's method 'Visit' is not implemented.");
}

class DefaultOnly : public twToolVisitor {
public:
    // Records each tool's address so the test can check both visit order and identity.
    void Default(const twTool& tool) override { seen.push_back(&tool); }
    std::vector<const twTool*> seen;
};

// Covers a built-in tool, both abstract-slot tools, a wire tool, a generic tool and an external
// one. When only Default is overridden, each tool reaches it once and in order, including the ones
// twToolFinder rejects.
TEST(twToolVisitor, DefaultReceivesEveryToolIncludingAbstractOnes) {
    std::vector<std::unique_ptr<twTool>> tools;
    tools.push_back(EndMill());
    tools.push_back(std::make_unique<AnonymousRevolvedTool>());
    tools.push_back(std::make_unique<AnonymousExtrudedTool>());
    tools.push_back(std::make_unique<twWireTool>(1.0f, 2.0f, 1, true));
    tools.push_back(std::make_unique<PlacedPartsTool>());
    tools.push_back(std::make_unique<ExternalTool<25>>());
    DefaultOnly visitor;
    for (const auto& tool : tools)
        tool->Accept(visitor);
    ASSERT_EQ(visitor.seen.size(), tools.size());
    for (std::size_t i = 0; i < tools.size(); ++i)
        EXPECT_EQ(visitor.seen[i], tools[i].get());
}

TEST(twCastingToGenericToolChecker, AdmitsOnlyTheGenericTool) {
    const PlacedPartsTool generic;
    // The caster returns the very object it was given, compared by address.
    EXPECT_EQ(&twToolCaster::AsGenericTool(generic), &generic);
    // Any other tool reaches the checker's Default, which throws code 0 with its qualified name in
    // front of the message.
    const Thrown thrown = Catch([] { twToolCaster::AsGenericTool(*EndMill()); });
    EXPECT_EQ(thrown.codes, std::vector<int>{0});
    EXPECT_EQ(thrown.message, "cadcam::twToolCaster::twCastingToGenericToolChecker::Default: "
                              "twCastingToGenericToolChecker: Illegal casting");
}

class FamilyRecorder : public twToolFamilyVisitor {
public:
    // Each family slot writes its own number, and family reads 0 before any visit.
    void VisitWireTool(const twWireTool&) override { family = 9; }
    void VisitExtrudedTool(const twExtrudedTool&) override { family = 10; }
    void VisitRevolvedTool(const twRevolvedTool&) override { family = 11; }
    int family = 0;
};

TEST(twTool, AcceptFamilyReachesTheFamilySlot) {
    FamilyRecorder recorder;
    // Each call overwrites family, so every check reads only the latest visit.
    twWireTool(1.0f, 2.0f, 1, false).AcceptFamily(recorder);
    EXPECT_EQ(recorder.family, 9);
    twGenericExtrudedTool(twCuttingPartDefinition<double>(Plate()), StdHolder(), 1).AcceptFamily(recorder);
    EXPECT_EQ(recorder.family, 10);
    EndMill()->AcceptFamily(recorder);
    EXPECT_EQ(recorder.family, 11);
    // The base family visitor implements no slot, so a revolved tool makes it throw "Not
    // implemented".
    twToolFamilyVisitor base;
    EXPECT_EQ(Catch([&] { EndMill()->AcceptFamily(base); }).message, "Not implemented");
}

TEST(SolidDefinitionTypeFinder, TellsTheSolidKind) {
    std::int32_t kind = -1;
    // In these cases the finder writes 5 for wire, 2 for extruded, 1 for revolved and 4 for
    // turning solids.
    SolidDefinitionTypeFinder finder(&kind);
    twWireSolidDefinition<double>(1, 2, false, 1).Accept(finder);
    EXPECT_EQ(kind, 5);
    Plate().Accept(finder);
    EXPECT_EQ(kind, 2);
    Revolved(Cylinder(1, 0, 1)).Accept(finder);
    EXPECT_EQ(kind, 1);
    // Default-constructed turning parameters are enough to build a turning solid.
    twTurningParameters parameters;
    twTurningSolidDefinition<double>(parameters, 1).Accept(finder);
    EXPECT_EQ(kind, 4);
}

} // namespace
