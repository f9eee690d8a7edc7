/*
 * Checks twcadcamException. Its message comes from a table keyed by the code, and the code is kept
 * as given, even when the table lacks it. Its causes are stored as previous errors, the direct
 * cause first. Clone followed by Rethrow throws the same type with the same code, message and
 * causes.
 */
#include "cadcam/twcadcamException.h"

#include <gtest/gtest.h>

namespace {

struct MessageCase {
    int code;
    const wchar_t* message;
};

// Codes 2020 and 2022 share one text, so the message alone does not identify the code.
const MessageCase kMessageCases[] = {
    {2019, L"TWGL binary marker not found. Cannot process this file."},
    {2020, L"Visitor's method 'Visit' is not implemented."},
    {2022, L"Visitor's method 'Visit' is not implemented."},
    {2021, L"Error creating arc: start arc radius does not equal end arc radius."},
    {2147, L"Outside diameter must be > 0 "},
    {2189, L"Can't normalize null vector."},
    {2229, L"Empty contour doesn't have start/end points"},
    {2350, L"Cannot create a 0 sized matrix"},
    {3507, L"Found word 'end' but not detected any of \n keywords' : 'end solid', 'end loop' ,'end facet' "},
    {3511, L"Invalid number of triangles found in .stl file!"},
    {6251, L"Unknown keyword!"},
    {9999, L"Memory requirements exceeded available memory."},
    // Codes the table does not hold keep their code and read the default text.
    {0, L"Unknown error."},
    {2230, L"Unknown error."},
    {2018, L"Unknown error."},
    {10000, L"Unknown error."},
    {-2021, L"Unknown error."},
};

TEST(twcadcamException, MessagesComeFromTheTableByCode) {
    for (const auto& c : kMessageCases) {
        // nullptr gives no previous error, so the list stays empty.
        const twcadcamException e(c.code, nullptr);
        EXPECT_EQ(e.GetErrorCode(), c.code);
        EXPECT_EQ(e.GetErrorMessage(), misc::twstring(c.message)) << c.code;
        EXPECT_TRUE(e.GetPreviousErrors().empty());
    }
}

TEST(twcadcamException, KeepsThePreviousErrorInFront) {
    const misc::twException first(7, L"first cause", nullptr);
    const misc::twException second(8, L"second cause", &first);
    // The direct cause sits at index 0 and that cause's own cause after it, so a chain of two
    // yields two entries.
    const twcadcamException e(2189, &second);
    EXPECT_EQ(e.GetErrorMessage(), L"Can't normalize null vector.");
    ASSERT_EQ(e.GetPreviousErrors().size(), 2u);
    EXPECT_EQ(e.GetPreviousErrors()[0].first, 8);
    EXPECT_EQ(e.GetPreviousErrors()[0].second, L"second cause");
    EXPECT_EQ(e.GetPreviousErrors()[1].second, L"first cause");
    // The full message contains both the table text and the cause's text.
    const misc::twstring full = e.GetFullMessage();
    EXPECT_NE(full.find(L"Can't normalize null vector."), misc::twstring::npos);
    EXPECT_NE(full.find(L"second cause"), misc::twstring::npos);
}

TEST(twcadcamException, CloneRethrowsTheSameType) {
    const misc::twException cause(3, L"cause", nullptr);
    const twcadcamException e(2021, &cause);
    const misc::twAutoPointer<misc::twException> clone = e.Clone();
    try {
        clone->Rethrow();
        // Rethrow must not return, so reaching this line fails the test.
        FAIL() << "Rethrow returned";
    } catch (const twcadcamException& thrown) {
        EXPECT_EQ(thrown.GetErrorCode(), 2021);
        EXPECT_EQ(thrown.GetErrorMessage(), e.GetErrorMessage());
        EXPECT_EQ(thrown.GetPreviousErrors(), e.GetPreviousErrors());
    }
}

} // namespace
