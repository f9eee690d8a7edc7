/*
 * Checks the exception family. A twException keeps a code, a message and an ordered list of the
 * causes it was built from, and renders them as one indented full message. The derived types
 * choose their message in different ways: twmiscException from a code table, twParserException
 * from a code plus a keyword, and twRangeException and twIdxRangeException from a value compared
 * with bounds. Rethrow and Clone must keep the dynamic type, so code holding only a base reference
 * can throw or copy the concrete kind together with its causes.
 */
#include "misc/twException.h"

#include <gtest/gtest.h>

#include <string>

using misc::twException;
using misc::twstring;

namespace {

// Lets expected strings be written as narrow UTF-8 literals, with the comparison made on the
// converted bytes.
std::string Utf8(const std::wstring& text) {
    return misc::ToUtf8(text);
}

} // namespace

TEST(twException, WithoutPreviousErrorTheFullMessageIsTheMessage) {
    // A null cause pointer means no chain, so the previous-error list stays empty and the full
    // message is just the message.
    const twException e(7, L"plain", nullptr);
    EXPECT_EQ(e.GetErrorCode(), 7);
    EXPECT_TRUE(e.GetPreviousErrors().empty());
    EXPECT_EQ(e.GetFullMessage(), L"plain");
}

TEST(twException, ChainOfThreeKeepsEveryCauseInOrderAndIndentsTheFullMessage) {
    const twException inner(1, L"inner", nullptr);
    // Each exception takes the address of its cause; the list in outer runs from the nearest cause
    // to the deepest, as the two checks below require.
    const twException middle(2, L"middle", &inner);
    const twException outer(3, L"outer", &middle);

    ASSERT_EQ(outer.GetPreviousErrors().size(), 2u);
    EXPECT_EQ(outer.GetPreviousErrors()[0], (twException::PreviousError{2, L"middle"}));
    EXPECT_EQ(outer.GetPreviousErrors()[1], (twException::PreviousError{1, L"inner"}));
    // Each level is indented by one more space than the last, and every message except the last
    // ends with a colon before its line break: "outer:", " middle:", "  inner".
    EXPECT_EQ(Utf8(outer.GetFullMessage()), "outer:\n middle:\n  inner");
}

TEST(twException, SetErrorMessageAndCodeReplaceTheirValues) {
    twException e(1, L"a", nullptr);
    e.SetErrorMessage(L"b");
    e.SetErrorCode(9);
    EXPECT_EQ(e.GetErrorMessage(), L"b");
    EXPECT_EQ(e.GetErrorCode(), 9);
}

TEST(twmiscException, MessagesComeFromTheTable) {
    // Codes missing from the table, such as 0 and 4242, fall back to the generic text, while
    // GetErrorCode still returns the code as given.
    const struct {
        int code;
        const wchar_t* message;
    } cases[] = {
        {2576, L"Conversion from value to string failed"},
        {3601, L"The requested file couldn't be loaded!"},
        {10012, L"Unexpected end of input stream!"},
        {7100, L"Undefined MATH EXCEPTION TYPE!!! Please review twMathException"},
        {6000, L"USER_BREAK"},
        {0, L"Unknown error."},
        {4242, L"Unknown error."},
    };
    for (const auto& c : cases) {
        // Built from a code and no cause; the message is looked up from the code alone.
        const twmiscException e(c.code, nullptr);
        EXPECT_EQ(e.GetErrorCode(), c.code);
        EXPECT_EQ(e.GetErrorMessage(), c.message) << c.code;
    }
}

TEST(twmiscException, KeepsTheCauseItWasBuiltWith) {
    const twException cause(5, L"disk on fire", nullptr);
    const twmiscException e(10012, &cause);
    // The table message heads the full message and the cause's text follows on the next line,
    // indented one space, as in a plain twException chain.
    EXPECT_EQ(Utf8(e.GetFullMessage()), "Unexpected end of input stream!:\n disk on fire");
}

TEST(twParserException, MessagesByCodeAndKeyword) {
    // An empty keyword gives the bare message, and for 6251 a keyword is prefixed with " - ". For
    // 6250 the keyword "x" does not appear. Code 0 and the unknown code 17 give texts that differ
    // only by a trailing period.
    const struct {
        int code;
        const wchar_t* keyword;
        const wchar_t* message;
    } cases[] = {
        {0, L"", L"Unknown exception"},   {6250, L"x", L"Parser not implemented"},
        {6251, L"", L"Unknown keyword!"}, {6251, L"FACET", L"FACET - Unknown keyword!"},
        {17, L"", L"Unknown exception."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(misc::twParserException(c.code, nullptr, c.keyword).GetErrorMessage(), c.message) << c.code;
}

TEST(twRangeException, KindAndTextFollowTheValue) {
    // The bounds are 0 to 10 and the last constructor argument is the number of decimals, so 12
    // prints as "12.00". Kind names the crossed bound. A value between the bounds (5) is Neither
    // and gets the generic out-of-range text. The error code stays 0 in every case.
    const struct {
        double value;
        std::int32_t kind;
        const char* text;
    } cases[] = {
        {12, misc::twBaseRangeException::AboveMaximum,
         "Given value (12.00) is greater than allowed max value (10.00)"},
        {5, misc::twBaseRangeException::Neither, "Given value (5.00) is out of range (0.00 , 10.00)"},
        {-1, misc::twBaseRangeException::BelowMinimum,
         "Given value (-1.00) is less than allowed min value (0.00)"},
    };
    for (const auto& c : cases) {
        const misc::twRangeException<double> e(0.0, 10.0, c.value, 2);
        EXPECT_EQ(e.GetKind(), c.kind);
        EXPECT_EQ(Utf8(e.GetErrorMessage()), c.text);
        EXPECT_EQ(e.GetErrorCode(), 0);
    }
}

TEST(twRangeException, NaNIsNotComparableAndKeepsTheOutOfRangeText) {
    // NaN compares false against both bounds, so it is Neither and takes the generic text. With
    // precision 0, the float bounds print with six decimals and the value prints as "nan".
    const misc::twRangeException<float> e(0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(e.GetKind(), misc::twBaseRangeException::Neither);
    EXPECT_EQ(Utf8(e.GetErrorMessage()), "Given value (nan) is out of range (0.000000 , 1.000000)");
}

TEST(twIdxRangeException, TextNamesBothIndices) {
    // The first argument is the largest accepted index and the second is the index given.
    const misc::twIdxRangeException<std::size_t> e(3, 7);
    EXPECT_EQ(Utf8(e.GetErrorMessage()), "Index out of bounds. Max index accepted: 3, index given: 7.");
}

TEST(twException, RethrowAndCloneKeepTheDynamicType) {
    // Rethrow must throw the most derived type rather than a sliced twException, and Clone must
    // return an object of that same type behind the base pointer; each derived type is checked.
    const twmiscException misc(3601, nullptr);
    EXPECT_THROW(misc.Rethrow(), twmiscException);
    const misc::twAutoPointer<twException> clone = misc.Clone();
    EXPECT_NE(dynamic_cast<twmiscException*>(clone.Get()), nullptr);
    EXPECT_EQ(clone->GetErrorMessage(), misc.GetErrorMessage());

    const misc::twRangeException<double> range(0, 1, 2, 0);
    EXPECT_THROW(range.Rethrow(), misc::twRangeException<double>);
    EXPECT_NE(dynamic_cast<misc::twRangeException<double>*>(range.Clone().Get()), nullptr);

    const misc::twParserException parser(6251, nullptr, L"k");
    EXPECT_THROW(parser.Rethrow(), misc::twParserException);

    const misc::twIdxRangeException<std::size_t> index(1, 2);
    EXPECT_THROW(index.Rethrow(), misc::twIdxRangeException<std::size_t>);
}

TEST(twException, CloneCarriesThePreviousErrors) {
    const twException cause(1, L"cause", nullptr);
    const twException e(2, L"effect", &cause);
    // The clone must carry the cause list, so its full message still contains the indented cause.
    const auto clone = e.Clone();
    EXPECT_EQ(clone->GetFullMessage(), e.GetFullMessage());
}
