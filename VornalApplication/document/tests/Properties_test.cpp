#include "document/Properties.h"

#include "misc/twException.h"
#include "misc/twTrace.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> Keys(const Properties& bag) {
    std::vector<std::wstring> keys;
    for (const auto& [key, value] : bag.GetMap())
        keys.push_back(key);
    return keys;
}

class PropertiesTest : public ::testing::Test {
protected:
    PropertiesTest() {
        bag.Set(L"Show Tool", true);
        bag.Set(L"Update Rate", 100.0f);
        bag.Set(L"Rapid moves", L"cut");
    }

    Properties bag;
};

TEST_F(PropertiesTest, MissingKeyIsTracedAndReadsAsAnError) {
    misc::twTraceCapture trace;
    const twVariant value = bag.Get(L"Show Tool Path");

    EXPECT_EQ(value.GetType(), twVariant::Type::Error);
    EXPECT_EQ(value.GetErrorCode(), 0);
    EXPECT_EQ(Keys(bag), (std::vector<std::wstring>{L"Rapid moves", L"Show Tool", L"Update Rate"}));
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_TRUE(std::regex_match(
        trace.Lines()[0],
        std::regex(R"(VNApp: Properties\.cpp \(\d+\):\t unknwon property : Show Tool Path\n)")))
        << trace.Lines()[0];

    // The error surfaces only where someone reads the value, and not as a library exception.
    const auto readers = {
        +[](const twVariant& v) { (void)v.ToBool(); }, +[](const twVariant& v) { (void)v.ToFloat(); },
        +[](const twVariant& v) { (void)v.ToInt(); }, +[](const twVariant& v) { (void)v.ToUInt(); },
        +[](const twVariant& v) { (void)v.ToText(); }};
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
    bag.Set(L"Animate", twVariant());
    misc::twTraceCapture trace;
    EXPECT_TRUE(bag.Has(L"Animate"));
    EXPECT_TRUE(bag.Get(L"Animate").IsError());
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_NE(trace.Lines()[0].find("unknwon property : Animate\n"), std::string::npos);
}

TEST_F(PropertiesTest, KeysCompareExactly) {
    misc::twTraceCapture trace;
    for (const wchar_t* near : {L"show tool", L"Show Tool ", L" Show Tool", L"ShowTool", L"Show\u00A0Tool"}) {
        EXPECT_FALSE(bag.Has(near));
        EXPECT_TRUE(bag.Get(near).IsError());
    }
    EXPECT_EQ(trace.Lines().size(), 5u);
    EXPECT_TRUE(bag.Get(L"Show Tool").ToBool());
}

TEST_F(PropertiesTest, SetReplacesTheEntryWithItsType) {
    const twVariant stored = bag.Set(L"Update Rate", 5);
    EXPECT_EQ(stored.GetType(), twVariant::Type::Int);
    EXPECT_EQ(bag.Get(L"Update Rate").GetType(), twVariant::Type::Int);
    EXPECT_EQ(bag.Get(L"Update Rate").ToInt(), 5);
    // A reader that wants a float still gets one.
    EXPECT_EQ(bag.Get(L"Update Rate").ToFloat(), 5.0f);
    EXPECT_EQ(bag.GetMap().size(), 3u);
}

TEST_F(PropertiesTest, CopiesAreIndependent) {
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
    for (const wchar_t* key : {L"\uE000", L"\U0001F600", L"b", L"B", L"a b", L"ab", L"\u00E4"})
        bag.Set(key, 1);
    EXPECT_EQ(Keys(bag),
              (std::vector<std::wstring>{L"B", L"a b", L"ab", L"b", L"\u00E4", L"\U0001F600", L"\uE000"}));
}

} // namespace
