/*
 * Tests the Properties key-value bag and the document's per-process collection of such bags. The
 * Properties cases share a fixture bag of a bool, a float and a text entry, and check that a
 * missing or empty key is traced and reads as an error value, that keys compare exactly, that Set
 * replaces an entry with its new type, that copies are independent, and that keys iterate in
 * UTF-16 order. The ProcessProperties cases check numeric ordering of process IDs, that a second
 * Set for one ID is ignored, that Get hands back the stored bag itself, and that Get or Remove of
 * an absent ID throws twException.
 */
#include "document/Properties.h"

#include "document/VornalApplicationDoc.h"

#include "misc/twException.h"
#include "misc/twTrace.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keys follow the map's iteration order, so comparing against a vector checks the order as well as
// which keys are present.
std::vector<std::wstring> Keys(const Properties& bag) {
    std::vector<std::wstring> keys;
    for (const auto& [key, value] : bag.GetMap())
        keys.push_back(key);
    return keys;
}

class PropertiesTest : public ::testing::Test {
protected:
    // The tests below rely on exactly these three keys; sorted, they read "Rapid moves", "Show
    // Tool", "Update Rate", because R (0x52) < S (0x53) < U (0x55).
    PropertiesTest() {
        bag.Set(L"Show Tool", true);
        bag.Set(L"Update Rate", 100.0f);
        bag.Set(L"Rapid moves", L"cut");
    }

    Properties bag;
};

TEST_F(PropertiesTest, MissingKeyIsTracedAndReadsAsAnError) {
    // The capture starts after the constructor's Sets, so only lines from this test's reads are
    // counted.
    misc::twTraceCapture trace;
    const twVariant value = bag.Get(L"Show Tool Path");

    EXPECT_EQ(value.GetType(), twVariant::Type::Error);
    EXPECT_EQ(value.GetErrorCode(), 0);
    // A failed Get adds no entry: the bag still holds the three original keys.
    EXPECT_EQ(Keys(bag), (std::vector<std::wstring>{L"Rapid moves", L"Show Tool", L"Update Rate"}));
    ASSERT_EQ(trace.Lines().size(), 1u);
    // The regex accepts any number inside the parentheses, so the test pins the trace's format and
    // text but not the source position that emitted it.
    EXPECT_TRUE(std::regex_match(
        trace.Lines()[0],
        std::regex(R"(VNApp: Properties\.cpp \(\d+\):\t unknwon property : Show Tool Path\n)")))
        << trace.Lines()[0];

    // The error surfaces only where someone reads the value, and not as a library exception.
    const auto readers = {
        +[](const twVariant& v) { (void)v.ToBool(); }, +[](const twVariant& v) { (void)v.ToFloat(); },
        +[](const twVariant& v) { (void)v.ToInt(); }, +[](const twVariant& v) { (void)v.ToUInt(); },
        +[](const twVariant& v) { (void)v.ToText(); }};
    // Each reader must throw twVariantError; returning normally or throwing twException both
    // record a failure.
    for (const auto read : readers) {
        try {
            read(value);
            ADD_FAILURE() << "read an error value";
        } catch (const misc::twException&) {
            ADD_FAILURE() << "raised as a library exception";
        } catch (const twVariantError&) {
        }
    }
}

TEST_F(PropertiesTest, EmptyValueReadsLikeAMissingKey) {
    // An entry holding a default twVariant is present for Has, yet Get traces and reports it
    // exactly as it would a missing key.
    bag.Set(L"Animate", twVariant());
    misc::twTraceCapture trace;
    EXPECT_TRUE(bag.Has(L"Animate"));
    EXPECT_TRUE(bag.Get(L"Animate").IsError());
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_NE(trace.Lines()[0].find("unknwon property : Animate\n"), std::string::npos);
}

TEST_F(PropertiesTest, KeysCompareExactly) {
    misc::twTraceCapture trace;
    // The five near misses differ by case, a trailing space, a leading space, a missing space or a
    // no-break space U+00A0; each Get traces one line, giving the 5 checked below.
    for (const wchar_t* near : {L"show tool", L"Show Tool ", L" Show Tool", L"ShowTool", L"Show\u00A0Tool"}) {
        EXPECT_FALSE(bag.Has(near));
        EXPECT_TRUE(bag.Get(near).IsError());
    }
    EXPECT_EQ(trace.Lines().size(), 5u);
    EXPECT_TRUE(bag.Get(L"Show Tool").ToBool());
}

TEST_F(PropertiesTest, SetReplacesTheEntryWithItsType) {
    // Set returns the stored value; the Int replaces the Float rather than being converted to the
    // entry's old type.
    const twVariant stored = bag.Set(L"Update Rate", 5);
    EXPECT_EQ(stored.GetType(), twVariant::Type::Int);
    EXPECT_EQ(bag.Get(L"Update Rate").GetType(), twVariant::Type::Int);
    EXPECT_EQ(bag.Get(L"Update Rate").ToInt(), 5);
    // A reader that wants a float still gets one.
    EXPECT_EQ(bag.Get(L"Update Rate").ToFloat(), 5.0f);
    // Still three entries: the key was overwritten, not added a second time.
    EXPECT_EQ(bag.GetMap().size(), 3u);
}

TEST_F(PropertiesTest, CopiesAreIndependent) {
    // Writes to the copy, both a change and a new key, must not reach the fixture bag.
    Properties copy = bag;
    copy.Set(L"Rapid moves", L"disabled");
    copy.Set(L"Animate", true);
    EXPECT_EQ(bag.Get(L"Rapid moves").ToText(), L"cut");
    EXPECT_FALSE(bag.Has(L"Animate"));
    EXPECT_EQ(copy.Get(L"Rapid moves").ToText(), L"disabled");
}

TEST(Properties, IteratesKeysInUtf16Order) {
    // U+1F600 is a surrogate pair in UTF-16, which sorts below U+E000 although its code point is higher.
    Properties bag;
    // "a b" precedes "ab" because a space (0x20) is below 'b' (0x62), and "B" (0x42) precedes
    // every lower-case key.
    for (const wchar_t* key : {L"\uE000", L"\U0001F600", L"b", L"B", L"a b", L"ab", L"\u00E4"})
        bag.Set(key, 1);
    EXPECT_EQ(Keys(bag),
              (std::vector<std::wstring>{L"B", L"a b", L"ab", L"b", L"\u00E4", L"\U0001F600", L"\uE000"}));
}

using ProcessProperties = CVornalApplicationDoc::ProcessProperties;

Properties BagWith(const wchar_t* key, int value) {
    Properties bag;
    bag.Set(key, value);
    return bag;
}

// Converts IDs to plain ints via GetID so vectors of them can be compared directly.
std::vector<int> Numbers(const std::vector<Vornal::vnProcessID>& ids) {
    std::vector<int> numbers;
    for (const Vornal::vnProcessID& id : ids)
        numbers.push_back(id.GetID());
    return numbers;
}

TEST(ProcessProperties, KeepsProcessesInNumericOrder) {
    ProcessProperties bags;
    // Inserted out of order with a negative and a zero ID; GetIDs must still return -1, 0, 2, 10,
    // 33.
    for (int process : {10, 2, -1, 0, 33})
        bags.Set(Vornal::vnProcessID(process), BagWith(L"n", process));
    EXPECT_EQ(Numbers(bags.GetIDs()), (std::vector<int>{-1, 0, 2, 10, 33}));
    EXPECT_EQ(bags.Get(Vornal::vnProcessID(10)).Get(L"n").ToInt(), 10);
}

TEST(ProcessProperties, SetKeepsAnExistingBag) {
    ProcessProperties bags;
    bags.Set(Vornal::vnProcessID(2), BagWith(L"first", 1));
    // The second Set for ID 2 is ignored, so the bag with "first" stays.
    bags.Set(Vornal::vnProcessID(2), BagWith(L"second", 2));
    EXPECT_TRUE(bags.Get(Vornal::vnProcessID(2)).Has(L"first"));
    EXPECT_FALSE(bags.Get(Vornal::vnProcessID(2)).Has(L"second"));
}

TEST(ProcessProperties, GetReachesTheStoredBag) {
    ProcessProperties bags;
    Properties bag = BagWith(L"IsValid", 0);
    bags.Set(Vornal::vnProcessID(4), bag);
    bag.Set(L"IsValid", 1); // the caller's bag was copied
    EXPECT_EQ(bags.Get(Vornal::vnProcessID(4)).Get(L"IsValid").ToInt(), 0);
    // Get returns a reference into the collection, so this Set replaces the stored int 0 with a
    // bool.
    bags.Get(Vornal::vnProcessID(4)).Set(L"IsValid", true);
    EXPECT_TRUE(bags.Get(Vornal::vnProcessID(4)).Get(L"IsValid").ToBool());
}

TEST(ProcessProperties, ProcessWithoutABagIsRefused) {
    ProcessProperties bags;
    bags.Set(Vornal::vnProcessID(1), Properties());
    const ProcessProperties& readOnly = bags;
    const struct {
        const char* what;
        int process;
        void (*call)(ProcessProperties&, const Vornal::vnProcessID&);
    } cases[] = {
        {"Get", 7, [](ProcessProperties& b, const Vornal::vnProcessID& p) { (void)b.Get(p); }},
        {"Get of none", -1, [](ProcessProperties& b, const Vornal::vnProcessID& p) { (void)b.Get(p); }},
        {"const Get", 7,
         [](ProcessProperties& b, const Vornal::vnProcessID& p) { (void)std::as_const(b).Get(p); }},
        {"Remove", 12, [](ProcessProperties& b, const Vornal::vnProcessID& p) { b.Remove(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Each absent ID must throw twException with code 0 and a message naming it, e.g. 7
            // gives "PropertyList ID (7) not valid!".
            c.call(bags, Vornal::vnProcessID(c.process));
            ADD_FAILURE() << "no exception";
        } catch (const misc::twException& e) {
            EXPECT_EQ(e.GetErrorCode(), 0);
            EXPECT_EQ(e.GetErrorMessage(),
                      L"PropertyList ID (" + std::to_wstring(c.process) + L") not valid!");
        }
    }
    // None of the refused calls created or removed a bag; only process 1 remains.
    EXPECT_EQ(Numbers(readOnly.GetIDs()), std::vector<int>{1});
}

TEST(ProcessProperties, RemoveDropsOnlyThatProcess) {
    ProcessProperties bags;
    bags.Set(Vornal::vnProcessID(1), BagWith(L"n", 1));
    bags.Set(Vornal::vnProcessID(2), BagWith(L"n", 2));
    bags.Remove(Vornal::vnProcessID(1));
    EXPECT_FALSE(bags.Has(Vornal::vnProcessID(1)));
    EXPECT_TRUE(bags.Has(Vornal::vnProcessID(2)));
    // Removing an ID that is already gone throws just as it does for one that was never set.
    EXPECT_THROW(bags.Remove(Vornal::vnProcessID(1)), misc::twException);
    // A new bag after removal is stored, not dropped as a duplicate.
    bags.Set(Vornal::vnProcessID(1), BagWith(L"n", 11));
    EXPECT_EQ(bags.Get(Vornal::vnProcessID(1)).Get(L"n").ToInt(), 11);
}

} // namespace
