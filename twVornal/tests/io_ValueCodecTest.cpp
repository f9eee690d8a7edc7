// The byte form of the boundary's values: every class comes back as the same class with the same
// data, shared objects keep their identity, and damaged bytes are refused with their offset.
#include "io_TestObjects.h"

#include "twVornal/io/twValueCodec.h"

#include "cadcam/twToolVisitor.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace twtest {
namespace {

using namespace Vornal::io;

template <class T>
std::vector<std::uint8_t> Encode(const T& value, bool strict = true) {
    twObjectTable objects;
    twValueWriter w(objects, strict);
    Put(w, value);
    return w.Take();
}

template <class T>
T Decode(const std::vector<std::uint8_t>& bytes) {
    twObjectTable objects;
    twValueReader r(bytes, 0, objects);
    T value{};
    Get(r, value);
    r.ExpectEnd("value");
    return value;
}

class ToolRoundTrip : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolRoundTrip, ComesBackAsTheSameClassWithTheSameDimensions) {
    const ToolPointer tool = GetParam().make();
    const auto bytes = Encode(tool);
    const ToolPointer back = Decode<ToolPointer>(bytes);
    ASSERT_FALSE(back.IsNull());
    EXPECT_EQ(typeid(*tool), typeid(*back));
    EXPECT_EQ(tool->GetUnits(), back->GetUnits());
    EXPECT_EQ(tool->GetOverallLength(), back->GetOverallLength());
    EXPECT_EQ(tool->GetFluteLength(), back->GetFluteLength());
    EXPECT_EQ(tool->GetShoulderLength(), back->GetShoulderLength());
    if (const auto* revolved = dynamic_cast<const cadcam::twRevolvedTool*>(tool.Get())) {
        EXPECT_EQ(revolved->GetDiameter(), dynamic_cast<const cadcam::twRevolvedTool&>(*back).GetDiameter());
    }
    EXPECT_EQ(cadcam::IsMillingTool(*tool), cadcam::IsMillingTool(*back));
    EXPECT_EQ(cadcam::IsTurningTool(*tool), cadcam::IsTurningTool(*back));
    // Every field that the bytes hold came back: writing the copy gives the same bytes.
    EXPECT_EQ(bytes, Encode(back));
}

INSTANTIATE_TEST_SUITE_P(EveryToolClass, ToolRoundTrip, ::testing::ValuesIn(AllToolClasses()),
                         [](const auto& info) { return std::string(info.param.name); });

// A revolved profile is cut at the axis and oriented when it is given, and doing that again to what
// it made need not give the same elements; a tool read back must still be the same tool and write
// the same bytes, at the first save of what was loaded as at any later one.
struct RevolvedProfileCase {
    const char* name;
    std::vector<std::pair<Point2, Point2>> lines; // the non-cutting part's profile
    friend void PrintTo(const RevolvedProfileCase& c, std::ostream* out) { *out << c.name; }
};

class RevolvedProfileRoundTrip : public ::testing::TestWithParam<RevolvedProfileCase> {};

std::vector<std::pair<Point2, Point2>> StoredProfile(const cadcam::twTool& tool, std::size_t part) {
    const auto& generic = dynamic_cast<const cadcam::twGenericRevolvedTool&>(tool);
    const auto& solid = cadcam::AsRevolvedSolid(*generic.GetShaft()->GetParts().at(part)->GetSolid());
    std::vector<std::pair<Point2, Point2>> lines;
    for (const auto& element : solid.GetProfile().GetElements())
        lines.emplace_back(element->GetStartPoint(), element->GetEndPoint());
    return lines;
}

TEST_P(RevolvedProfileRoundTrip, ReadsBackAsTheSameToolAndWritesTheSameBytes) {
    using namespace cadcam;
    tw2dContour<double> profile;
    for (const auto& [start, end] : GetParam().lines)
        profile.AddGeometry(misc::twAutoPointer<tw2dGeometry<double>>(new tw2dLine<double>(start, end)));
    twToolShaft::PartList parts{
        misc::twAutoPointer<twToolPartDefinition<double>>(new twCuttingPartDefinition<double>(
            twRevolvedSolidDefinition<double>(RoundedProfile(5.0, 0.0, 12.0), 1))),
        misc::twAutoPointer<twToolPartDefinition<double>>(
            new twNonCuttingPartDefinition<double>(twRevolvedSolidDefinition<double>(profile, 1)))};
    const ToolPointer tool(new twGenericRevolvedTool(MakeCylindricalHolder(40.0, 50.0, 1),
                                                     MakeCylindricalArbor(12.0, 10.0, 1), parts, 1));
    const auto bytes = Encode(tool);
    const ToolPointer back = Decode<ToolPointer>(bytes);
    EXPECT_EQ(StoredProfile(*back, 1), StoredProfile(*tool, 1));
    EXPECT_EQ(Encode(back), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, RevolvedProfileRoundTrip,
    ::testing::Values(
        // Its two loops enclose as much as each other: rounding alone orients it, and differently
        // for the profile given and for the one made of it.
        RevolvedProfileCase{
            "CrossingItselfWithoutArea",
            {{{0, 0.3}, {0.1, 3}}, {{0.1, 3}, {0.3, 2.1}}, {{0.3, 2.1}, {0.3, 3.9}}, {{0.3, 3.9}, {0, 0.6}}}},
        // The far part makes the cut so coarse that a line starting just left of the axis is kept
        // whole; cut again without the far part, it is cut.
        RevolvedProfileCase{"CutCoarselyBesideAPartFarAcrossTheAxis",
                            {{{0, 0}, {4, 0}}, {{-1e-4, 0}, {4, 24}}, {{-1e178, 1e151}, {0, 1e151}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueCodec, MovesOfEveryFrameAndNodesOfEveryTypeComeBackAlike) {
    std::vector<misc::twAutoPointer<vnMoveDef>> moves{LinearMove({1, 2, 3}, {4, 5, 6}, true), ArcMove(),
                                                      HelixMove(), WireMove()};
    moves[0]->duration = 3.5f;
    moves[0]->endTime = 7.25f;
    const auto bytes = Encode(moves);
    const auto back = Decode<std::vector<misc::twAutoPointer<vnMoveDef>>>(bytes);
    ASSERT_EQ(back.size(), moves.size());
    for (std::size_t k = 0; k < moves.size(); ++k) {
        EXPECT_EQ(moves[k]->GetTypeName(), back[k]->GetTypeName());
        EXPECT_EQ(moves[k]->GetFrame()->GetTypeName(), back[k]->GetFrame()->GetTypeName());
    }
    EXPECT_EQ(back[0]->endTime, 7.25f);
    EXPECT_TRUE(back[0]->rapid);
    EXPECT_EQ(bytes, Encode(back));

    auto* free = new vnKinematicFreeNode;
    free->origins.AddOrigin(vnSynchronousPosition(2.0f), vnOrigin({1, 2, 3}, 90.0f, {0, 0, 1}));
    free->operation = vnOperationID(4);
    auto* axis = new vnKinematicAxisNode;
    axis->direction = {1, 0, 0};
    axis->position = {0, 5, 0};
    axis->value = 30.0f;
    axis->SetParent(vnNodeID(0));
    axis->SetName(L"A axis");
    std::vector<misc::twAutoPointer<vnKinematicNode>> nodes{
        misc::twAutoPointer<vnKinematicNode>(free), misc::twAutoPointer<vnKinematicNode>(axis),
        misc::twAutoPointer<vnKinematicNode>(new vnKinematicToolNode),
        misc::twAutoPointer<vnKinematicNode>(new vnKinematicProcessNode),
        misc::twAutoPointer<vnKinematicNode>(new vnKinematicMeshChainNode)};
    const auto nodeBytes = Encode(nodes);
    const auto nodesBack = Decode<std::vector<misc::twAutoPointer<vnKinematicNode>>>(nodeBytes);
    for (std::size_t k = 0; k < nodes.size(); ++k)
        EXPECT_EQ(nodes[k]->GetType(), nodesBack[k]->GetType());
    const auto& axisBack = dynamic_cast<const vnKinematicAxisNode&>(*nodesBack[1]);
    EXPECT_EQ(axisBack.GetName(), L"A axis");
    EXPECT_EQ(axisBack.GetParent().GetID(), 0);
    EXPECT_EQ(axisBack.value, 30.0f);
    EXPECT_EQ(dynamic_cast<const vnKinematicFreeNode&>(*nodesBack[0]).origins.GetCount(), 1u);
    EXPECT_EQ(nodeBytes, Encode(nodesBack));
}

TEST(ValueCodec, ASharedObjectComesBackAsOneObject) {
    const auto mesh = Tetrahedron(2.0f);
    std::vector<misc::twAutoPointer<vnGeometrieDef>> shapes{
        misc::twAutoPointer<vnGeometrieDef>(new vnGeometrieDefMesh(mesh)),
        misc::twAutoPointer<vnGeometrieDef>(new vnGeometrieDefMesh(mesh))};
    shapes.push_back(shapes[0]);
    const auto back = Decode<std::vector<misc::twAutoPointer<vnGeometrieDef>>>(Encode(shapes));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_NE(back[0].Get(), back[1].Get());
    EXPECT_EQ(back[0].Get(), back[2].Get());
    const auto& first = dynamic_cast<const vnGeometrieDefMesh&>(*back[0]);
    EXPECT_EQ(first.mesh.Get(), dynamic_cast<const vnGeometrieDefMesh&>(*back[1]).mesh.Get());
    EXPECT_EQ(first.mesh->GetTriangleCount(), 4u);
}

TEST(ValueCodec, AnObjectOfAForeignClassIsRefusedWhenWritingStrictlyAndMarkedOtherwise) {
    class ForeignShape : public vnGeometrieDef {
    public:
        misc::twstring GetTypeName() const override { return L"vnGeometrieDefEmpty"; }
    };
    const misc::twAutoPointer<vnGeometrieDef> shape(new ForeignShape);
    EXPECT_NE(ThrownMessage([&] { Encode(shape, true); }).find("vnGeometrieDefEmpty"), std::string::npos);
    const auto bytes = Encode(shape, false);
    EXPECT_NE(ThrownMessage([&] {
                  Decode<misc::twAutoPointer<vnGeometrieDef>>(bytes);
              }).find("cannot be read back"),
              std::string::npos);
}

// Every way of cutting or spoiling the bytes ends in a refusal with an offset inside the data, or
// in a value; never in a crash, a hang or a foreign exception.
TEST(ValueCodec, DamagedBytesAreRefusedWithTheirOffset) {
    std::vector<ToolPointer> tools;
    for (const auto& tool : AllToolClasses())
        tools.push_back(tool.make());
    const auto bytes = Encode(tools);
    for (std::size_t size = 0; size < bytes.size(); size += 1 + size / 16) {
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        try {
            Decode<std::vector<ToolPointer>>(cut);
            ADD_FAILURE() << "a list cut to " << size << " bytes was read";
        } catch (const twFormatException& e) {
            EXPECT_LE(e.GetOffset(), size);
        }
    }
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
        auto spoiled = bytes;
        spoiled[at] ^= 0xA5;
        try {
            Decode<std::vector<ToolPointer>>(spoiled);
        } catch (const twFormatException& e) {
            EXPECT_LE(e.GetOffset(), bytes.size());
        }
    }
}

TEST(ValueCodec, CountsAndIndicesThatTheDataCannotHoldAreRefusedBeforeAnythingIsMade) {
    struct Case {
        const char* name;
        std::uint64_t offset; // of the refused field in the mesh's bytes
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* reason;
    };
    // Layout: tag (1), units (4), precision (4), point count at 9, points, triangle count, triangles.
    const std::size_t triangleCountAt = 13 + 4 * 12;
    const std::vector<Case> cases{
        {"PointCount", 9, [](auto& b) { b[9] = b[10] = b[11] = b[12] = 0xFF; }, "does not fit"},
        {"TriangleCount", triangleCountAt, [=](auto& b) { b[triangleCountAt + 3] = 0x40; }, "does not fit"},
        {"CornerIndex", triangleCountAt + 4, [=](auto& b) { b[triangleCountAt + 4] = 9; }, "names corner 9"},
    };
    const auto bytes = Encode(Tetrahedron(1.0f));
    for (const auto& c : cases) {
        auto spoiled = bytes;
        c.spoil(spoiled);
        try {
            Decode<misc::twAutoPointer<cadcam::twTMesh<float>>>(spoiled);
            ADD_FAILURE() << c.name << ": read";
        } catch (const twFormatException& e) {
            EXPECT_EQ(e.GetOffset(), c.offset) << c.name;
            EXPECT_NE(misc::ToUtf8(e.GetReason()).find(c.reason), std::string::npos) << c.name;
        }
    }
}

TEST(ValueCodec, ContoursNestedWithoutEndAreRefused) {
    std::vector<std::uint8_t> bytes{1}; // a new object: a contour list
    std::vector<std::uint8_t> nested;
    bytes.insert(bytes.end(), {1, 0, 0, 0, 1}); // one entry, a new curve
    for (int k = 0; k < 10000; ++k)
        bytes.insert(bytes.end(), {5, 1, 0, 0, 0}); // a contour of one element, and again
    EXPECT_NE(ThrownMessage([&] { Decode<vnContourListPointer>(bytes); }).find("nested"), std::string::npos);
}

} // namespace
} // namespace twtest
