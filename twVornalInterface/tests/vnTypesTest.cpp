/*
 * Tests the interface's value types: identifiers, the colour list, origins, synchronous positions,
 * the origin list and the default records. Identifiers start at -1 and sort below every valid one.
 * The colour list answers a key with the first entry whose key is not below it. It wraps keys
 * beyond the last entry back by the period last key + 1, and throws code 13 when it cannot. The
 * origin list maps synchronous positions to origins and falls back to one shared default origin
 * when no entry applies.
 */
#include "twVornalInterface/vnTypes.h"

#include "misc/twException.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

using Vornal::vnColor;
using Vornal::vnColorList;
using Vornal::vnOrigin;
using Vornal::vnOriginListWrapper;
using Vornal::vnSynchronousPosition;
using Point = cadcam::twTPoint3d<float>;

TEST(Identifiers, NewOnesAreNoneAndSortBeforeEveryValidOne) {
    Vornal::vnProcessID process;
    // Binding the temporary to a const reference keeps it alive to the end of the test and selects
    // the const overloads.
    const Vornal::vnOperationID& constant = Vornal::vnOperationID();
    EXPECT_EQ(process.GetID(), -1);
    EXPECT_EQ(GetIntValue(process), -1);
    // Both slots of every pair, the second through a const identifier.
    EXPECT_TRUE(process.IsLess(0));
    EXPECT_TRUE(constant.IsLess(0));
    EXPECT_TRUE(process.IsLessOrEqual(0));
    EXPECT_TRUE(constant.IsLessOrEqual(0));
    EXPECT_FALSE(process.IsGreater(0));
    EXPECT_FALSE(constant.IsGreater(0));
    EXPECT_FALSE(process.IsGreaterOrEqual(0));
    EXPECT_FALSE(constant.IsGreaterOrEqual(0));
    EXPECT_TRUE(process.IsLess(Vornal::vnProcessID(0)));
    EXPECT_FALSE(process.IsGreaterOrEqual(Vornal::vnProcessID(0)));
    EXPECT_TRUE(process.IsNotEqual(0));
    // A process identifier compared with an operation identifier; both hold -1.
    EXPECT_TRUE(process.IsEqual(constant));
}

TEST(Identifiers, AssignCopiesAndKeepsItselfUnchanged) {
    Vornal::vnToolID tool(7);
    // Assign returns the identifier itself, and assigning it to itself leaves 7.
    EXPECT_EQ(&tool.Assign(tool), &tool);
    EXPECT_EQ(tool.GetID(), 7);
    Vornal::vnToolID other;
    other.Assign(tool);
    EXPECT_EQ(GetIntValue(other), 7);
    // SetID takes values below -1 too, and they compare as plain numbers.
    other.SetID(-5);
    EXPECT_TRUE(other.IsLess(-1));
}

// Keys 0 to 23, each entry a distinct red, so wrapping goes by a period of 24.
vnColorList DocumentColors() {
    vnColorList list;
    for (int key = 0; key < 24; ++key)
        list.AddColor(static_cast<float>(key), vnColor(key / 24.0f, 0.0f, 0.0f));
    return list;
}

// Maps the reference GetColor returns back to an index by address, so it relies on that reference
// pointing into the list's own entries; -1 otherwise.
int EntryOf(const vnColorList& list, float key) {
    const vnColor& found = list.GetColor(key);
    for (std::size_t i = 0; i < list.GetEntries().size(); ++i) {
        if (&list.GetEntries()[i].color == &found)
            return static_cast<int>(i);
    }
    return -1;
}

struct ColorKey {
    float key;
    int entry;
    friend void PrintTo(const ColorKey& c, std::ostream* os) { *os << "key " << c.key; }
};

class ColorKeyTest : public ::testing::TestWithParam<ColorKey> {};

TEST_P(ColorKeyTest, WrapsToTheDocumentsEntry) {
    EXPECT_EQ(EntryOf(DocumentColors(), GetParam().key), GetParam().entry);
}

// Worked keys: 30 - 24 = 6. 30.5 - 24 = 6.5, whose first key not below is 7. 23.5 and 47.5 lie
// above 23 and come down to -0.5, below key 0. -5 and 0 take entry 0 with no wrap.
INSTANTIATE_TEST_SUITE_P(DocumentKeys, ColorKeyTest,
                         ::testing::Values(ColorKey{30.0f, 6}, ColorKey{2.5f, 3}, ColorKey{-5.0f, 0},
                                           ColorKey{0.0f, 0}, ColorKey{23.0f, 23}, ColorKey{24.0f, 0},
                                           ColorKey{23.5f, 0}, ColorKey{47.5f, 0}, ColorKey{30.5f, 7},
                                           // Far beyond where subtracting 24 from a float still
                                           // changes it: 2^31 = 89478485 * 24 + 8.
                                           ColorKey{2147483648.0f, 8}));

TEST(ColorList, OneStepWrapGivesTheEntryOfRepeatedSubtraction) {
    const vnColorList list = DocumentColors();
    // 24 * 4 * 40 quarters cover keys 0 to 959.75, forty periods in quarter steps, all exact in
    // float, so repeated subtraction gives an exact reference.
    for (int quarter = 0; quarter < 24 * 4 * 40; ++quarter) {
        float key = quarter / 4.0f;
        // The reference: subtract the period while the key lies above the last key, 23.
        while (key > 23.0f)
            key -= 24.0f;
        ASSERT_EQ(EntryOf(list, quarter / 4.0f), EntryOf(list, key)) << quarter / 4.0f;
    }
}

// Keys too large for repeated subtraction must still give an index; +infinity throws instead
// (below), while -infinity gives an entry.
TEST(ColorList, HugeKeysGiveAnEntryWithoutHanging) {
    const vnColorList list = DocumentColors();
    EXPECT_GE(EntryOf(list, 3.0e38f), 0);
    EXPECT_GE(EntryOf(list, -std::numeric_limits<float>::infinity()), 0);
}

TEST(ColorList, KeysThatCannotBeWrappedThrow) {
    // The exception's error code, or -1 when GetColor does not throw.
    const auto code = [](const vnColorList& list, float key) {
        try {
            list.GetColor(key);
        } catch (const misc::twException& e) {
            return e.GetErrorCode();
        }
        return -1;
    };
    vnColorList empty;
    try {
        empty.GetColor(0.0f);
        FAIL();
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorCode(), 13);
        EXPECT_EQ(e.GetErrorMessage(), L"Colorlist empty.");
    }
    EXPECT_EQ(code(DocumentColors(), std::nanf("")), 13);
    EXPECT_EQ(code(DocumentColors(), std::numeric_limits<float>::infinity()), 13);
    vnColorList negative;
    negative.AddColor(-3.0f, vnColor());
    negative.AddColor(-1.0f, vnColor()); // last key + 1 is 0: subtracting it never ends
    // 5 lies above the last key, -1, so it would need wrapping by a zero period and throws; -2 is
    // found directly and does not throw.
    EXPECT_EQ(code(negative, 5.0f), 13);
    EXPECT_EQ(code(negative, -2.0f), -1);
}

TEST(ColorList, AddReturnsTheIndexAndKeepsTheOrderGiven) {
    vnColorList list;
    // AddColor returns the new entry's index and keeps the order of adding, unsorted.
    EXPECT_EQ(list.AddColor(5.0f, vnColor(1, 0, 0)), 0);
    EXPECT_EQ(list.AddColor(1.0f, vnColor(0, 1, 0)), 1);
    // The first entry whose key is not below: entry 0, though entry 1 fits more closely.
    EXPECT_EQ(list.GetColor(0.5f), vnColor(1, 0, 0));
}

struct OriginAngle {
    Quaternion rotation;
    float degrees;
    friend void PrintTo(const OriginAngle& c, std::ostream* os) { *os << c.degrees << " degrees"; }
};

class OriginAngleTest : public ::testing::TestWithParam<OriginAngle> {};

TEST_P(OriginAngleTest, FollowsThePolarAngleOfTheQuaternion) {
    vnOrigin origin;
    origin.rotation = GetParam().rotation;
    EXPECT_FLOAT_EQ(origin.GetRotationAngle(), GetParam().degrees);
}

// The first component is the scalar part: (0.707, 0, 0, 0.707) gives 90 degrees about z. The
// identity and its negation give 0 and 360, so the angle is not brought into one range.
INSTANTIATE_TEST_SUITE_P(Quaternions, OriginAngleTest,
                         ::testing::Values(OriginAngle{{0.0f, 1.0f, 0.0f, 0.0f}, 180.0f},
                                           OriginAngle{{0.0f, 0.0f, 0.0f, 0.0f}, 540.0f},
                                           OriginAngle{{1.0f, 0.0f, 0.0f, 0.0f}, 0.0f},
                                           OriginAngle{{-1.0f, 0.0f, 0.0f, 0.0f}, 360.0f},
                                           OriginAngle{{0.70710678f, 0.0f, 0.0f, 0.70710678f}, 90.0f}));

TEST(Origin, IdentityGivesZAxisAndAMatrixOfItsPosition) {
    // Quaternion{} yields no rotation here: the axis read back is z, and Values lists the matrix
    // row by row with the position in the fourth column.
    const vnOrigin origin(Vornal::vnOriginRecord{{1.0f, 2.0f, 3.0f}, Quaternion{}});
    EXPECT_EQ(origin.GetRotationAxis(), Point(0, 0, 1));
    EXPECT_EQ(origin.GetZAxis(), Point(0, 0, 1));
    const auto m = origin.GetMatrix();
    EXPECT_EQ(m.Values(), (std::array<float, 16>{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}));
}

TEST(Origin, MatrixColumnsAreTheRotatedAxes) {
    // A quarter turn about z from position, angle and axis.
    const vnOrigin origin(Point(0, 0, 0), 90.0f, Point(0, 0, 2));
    const auto m = origin.GetMatrix();
    EXPECT_NEAR(m(0, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(m(1, 0), 1.0f, 1e-6f); // x turns onto y
    // The second column, the image of y, is (-1, 0, 0).
    EXPECT_NEAR(m(0, 1), -1.0f, 1e-6f);
    EXPECT_NEAR(m(2, 2), 1.0f, 1e-6f);
    EXPECT_NEAR(origin.GetRotationAngle(), 90.0f, 1e-4f);
    EXPECT_NEAR(origin.GetRotationAxis().z, 1.0f, 1e-6f);
}

TEST(SynchronousPosition, NegativeTimesBecomeZero) {
    // The constructor clamps a negative time to 0 as SetPosition does; flag1 starts set, flag2 and
    // flag3 clear.
    vnSynchronousPosition position(-0.5f);
    EXPECT_EQ(position.GetPosition(), 0.0f);
    EXPECT_TRUE(position.GetFlag1());
    EXPECT_FALSE(position.flag2);
    EXPECT_FALSE(position.GetFlag3());
    position.SetPosition(-3.0f);
    EXPECT_EQ(position.GetPosition(), 0.0f);
    position.SetPosition(2.5); // the second slot
    const vnSynchronousPosition& constant = position;
    EXPECT_EQ(constant.GetPosition(), 2.5f);
}

TEST(SynchronousPosition, CopiesKeepFlagsAndOperations) {
    vnSynchronousPosition position(4.0f);
    position.flag2 = true;
    position.SetFlag3(true);
    position.SetOperationIDs({Vornal::vnOperationID(3), Vornal::vnOperationID(8)});
    const vnSynchronousPosition copy = position;
    EXPECT_TRUE(copy.flag2);
    EXPECT_TRUE(copy.GetFlag3());
    ASSERT_EQ(copy.GetOperationIDs().size(), 2u);
    EXPECT_EQ(copy.GetOperationIDs()[1].GetID(), 8);
}

vnOrigin At(float x) {
    vnOrigin origin;
    origin.position = Point(x, 0, 0);
    return origin;
}

struct OriginLookup {
    const char* name;
    bool previous; // GetPreviousOrigin instead of GetOrigin
    float time;
    float x; // of the origin found
    friend void PrintTo(const OriginLookup& c, std::ostream* os) { *os << c.name; }
};

class OriginListTest : public ::testing::TestWithParam<OriginLookup> {};

TEST_P(OriginListTest, EntriesAtZeroAndTen) {
    vnOriginListWrapper list;
    list.AddOrigin(vnSynchronousPosition(10.0f), At(10.0f));
    // Added out of time order; the lookups below go by time.
    list.AddOrigin(vnSynchronousPosition(0.0f), At(0.5f));
    const OriginLookup& c = GetParam();
    const vnOrigin& found = c.previous ? list.GetPreviousOrigin(c.time) : list.GetOrigin(c.time);
    EXPECT_EQ(found.position.x, c.x);
}

// GetOrigin takes the entry at the latest time not after the one asked, a negative time looking at
// 0. GetPreviousOrigin takes the latest strictly before, except that the entry at 0 serves a time
// of 0. The lambda names each test after its row.
INSTANTIATE_TEST_SUITE_P(Lookups, OriginListTest,
                         ::testing::Values(OriginLookup{"ExactAtTen", false, 10.0f, 10.0f},
                                           OriginLookup{"BetweenGivesZero", false, 5.0f, 0.5f},
                                           OriginLookup{"AfterGivesTen", false, 50.0f, 10.0f},
                                           OriginLookup{"NegativeLooksAtZero", false, -1.0f, 0.5f},
                                           OriginLookup{"PreviousOfTenIsZero", true, 10.0f, 0.5f},
                                           // The fallback key has time 0, so the entry there counts.
                                           OriginLookup{"PreviousOfZeroIsZero", true, 0.0f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OriginList, EmptyListGivesTheSharedDefault) {
    const vnOriginListWrapper list;
    // One shared default object, compared by address, serves both lookups.
    EXPECT_EQ(&list.GetOrigin(3.0f), &Vornal::DefaultOrigin());
    EXPECT_EQ(&list.GetPreviousOrigin(3.0f), &Vornal::DefaultOrigin());
    EXPECT_EQ(Vornal::DefaultOrigin().rotation, Quaternion{});
    // On an empty list FindLastBefore gives a position at time 0.
    EXPECT_EQ(list.FindLastBefore(3.0f).GetPosition(), 0.0f);
}

TEST(OriginList, WithoutEntryAtZeroEarlyTimesGetTheDefault) {
    vnOriginListWrapper list;
    list.AddOrigin(vnSynchronousPosition(10.0f), At(10.0f));
    // With no entry at 0, both lookups before the first entry fall back to the default.
    EXPECT_EQ(&list.GetOrigin(5.0f), &Vornal::DefaultOrigin());
    EXPECT_EQ(&list.GetPreviousOrigin(10.0f), &Vornal::DefaultOrigin());
}

TEST(OriginList, SameTimeReplacesWhateverTheFlags) {
    vnOriginListWrapper list;
    list.AddOrigin(vnSynchronousPosition(2.0f), At(1.0f));
    vnSynchronousPosition other(2.0f);
    other.SetFlag1(false);
    other.SetOperationIDs({Vornal::vnOperationID(1)});
    // Same time, different flag1 and operations: the entry is replaced, its key included, not
    // added.
    list.AddOrigin(other, At(2.0f));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetOrigin(2.0f).position.x, 2.0f);
    EXPECT_FALSE(list.GetEntries().begin()->first.GetFlag1());
    // Removal matches by time alone; the fresh position has flag1 set, unlike the stored one.
    list.RemoveOrigin(vnSynchronousPosition(2.0f));
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST(OriginList, FindOriginOfAMissingTimeThrows) {
    vnOriginListWrapper list;
    list.AddOrigin(vnSynchronousPosition(1.0f), At(1.0f));
    try {
        // FindOrigin wants an entry at exactly that time and throws rather than falling back.
        list.FindOrigin(vnSynchronousPosition(2.0f));
        FAIL();
    } catch (const misc::twException& e) {
        EXPECT_EQ(e.GetErrorMessage(), L"FindOrigin() : The given synchronous position is not in the list.");
    }
}

TEST(Records, DefaultsOfWorkpieceAndDrawSettings) {
    const Vornal::vnWorkpieceSettings workpiece;
    EXPECT_EQ(workpiece.accuracy, 1);
    EXPECT_EQ(workpiece.precision, 1.0f);
    EXPECT_EQ(workpiece.dataModel, 0);
    EXPECT_EQ(workpiece.rotation, Quaternion{});
    const Vornal::vnDrawSettings draw;
    EXPECT_EQ(draw.drawMode, 0);
    EXPECT_FALSE(draw.showTool || draw.showTargetShape || draw.showWorkpiece);
    EXPECT_EQ(draw.GetHolderColor(), vnColor(0, 0, 0, 1));
    // SimulationIndex starts with -1 identifiers and a time of -1.
    const SimulationIndex index;
    EXPECT_EQ(index.process.GetID(), -1);
    EXPECT_EQ(index.node.GetID(), -1);
    EXPECT_EQ(index.time, -1.0f);
}

} // namespace
