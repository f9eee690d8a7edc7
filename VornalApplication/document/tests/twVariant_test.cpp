/*
 * Checks twVariant's conversions, whole-number test, typed readers, equality, error messages and
 * independence from the process locale. The Conversions table drives ChangeType: a row either
 * names the value the conversion must give, compared with ExpectIdentical, or expects a
 * twVariantError carrying a given Reason. Other tests feed small case tables through
 * IsWholeNumber, operator== and QuotedText. The CommaLocale fixture switches the whole process to
 * a locale with a decimal comma once per suite, building that locale with localedef when none is
 * installed. It restores the locale and LOCPATH afterwards, and it skips its tests when no such
 * locale can be set.
 */
#include "document/twVariant.h"

#include "VariantExpect.h"

#include "misc/twException.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

using Type = twVariant::Type;
using Reason = twVariantError::Reason;

// One table row: input is turned into target; when expected is empty the conversion must throw,
// and the error must then carry reason.
struct Conversion {
    const char* what;
    twVariant input;
    Type target;
    std::optional<twVariant> expected; // none: the conversion fails
    // Only read when expected is empty; rows that fail by range name Overflow, so every row left
    // at the default fails by type.
    Reason reason = Reason::TypeMismatch;
};

// The float edge values the tables use for Bool, Int, UInt and whole-number checks.
constexpr float MaxFloat = std::numeric_limits<float>::max();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

// The literal's own type picks the source type through twVariant's constructors: 0 is Int, 0u
// UInt, 0.5f Float, true Bool and L"..." Text. Worked numbers: floats between 2^30 and 2^31 lie
// 128 apart, so 2147483520 = 2^31 - 128 is the last one that fits an int. Between 2^31 and 2^32
// they lie 256 apart, so 4294967040 = 2^32 - 256 is the last one that fits a uint. 16777217 = 2^24
// + 1 has no float and rounds to 16777216.
const Conversion Conversions[] = {
    // A number read as Boolean is "not zero".
    {"int 0", 0, Type::Bool, false},
    {"int 5", 5, Type::Bool, true},
    {"int -1", -1, Type::Bool, true},
    {"uint 0", 0u, Type::Bool, false},
    {"uint colour", 0x00877543u, Type::Bool, true},
    {"float 0.5", 0.5f, Type::Bool, true},
    {"float -0", -0.0f, Type::Bool, false},
    {"float NaN", NaN, Type::Bool, true},
    {"text True", L"True", Type::Bool, true},
    {"text false", L" false ", Type::Bool, false},
    {"text 0", L"0", Type::Bool, false},
    {"text 0.25", L"0.25", Type::Bool, true},
    {"text yes", L"yes", Type::Bool, std::nullopt},
    // True is stored with all bits set.
    {"true as int", true, Type::Int, -1},
    {"false as int", false, Type::Int, 0},
    {"true as float", true, Type::Float, -1.0f},
    {"true as uint", true, Type::UInt, 0xFFFFFFFFu},
    {"true as text", true, Type::Text, L"-1"},
    {"false as text", false, Type::Text, L"0"},
    // Floats become integers rounding half to even; what does not fit overflows.
    {"2.5", 2.5f, Type::Int, 2},
    {"3.5", 3.5f, Type::Int, 4},
    {"-2.5", -2.5f, Type::Int, -2},
    {"-0.5", -0.5f, Type::Int, 0},
    {"2.4999998", 2.4999998f, Type::Int, 2},
    {"2.5000002", 2.5000002f, Type::Int, 3},
    {"largest float below 2^31", 2147483520.0f, Type::Int, 2147483520},
    {"2^31", 2147483648.0f, Type::Int, std::nullopt, Reason::Overflow},
    {"-2^31", -2147483648.0f, Type::Int, std::numeric_limits<int>::min()},
    {"float max", MaxFloat, Type::Int, std::nullopt, Reason::Overflow},
    {"float NaN as int", NaN, Type::Int, std::nullopt, Reason::Overflow},
    {"float infinity as int", -Infinity, Type::Int, std::nullopt, Reason::Overflow},
    {"-0.5 as uint", -0.5f, Type::UInt, 0u},
    {"-1 as uint", -1.0f, Type::UInt, std::nullopt, Reason::Overflow},
    {"largest float below 2^32", 4294967040.0f, Type::UInt, 4294967040u},
    {"2^32", 4294967296.0f, Type::UInt, std::nullopt, Reason::Overflow},
    // Between the integer types only the values both hold pass.
    {"int -1 as uint", -1, Type::UInt, std::nullopt, Reason::Overflow},
    {"int max as uint", std::numeric_limits<int>::max(), Type::UInt, 2147483647u},
    {"uint 2^31 as int", 0x80000000u, Type::Int, std::nullopt, Reason::Overflow},
    {"uint colour as int", 0x00877543u, Type::Int, 0x00877543},
    // Integers become the nearest float.
    {"2^24 + 1", 16777217, Type::Float, 16777216.0f},
    {"uint max", 0xFFFFFFFFu, Type::Float, 4294967296.0f},
    // Text is plain decimal notation, blanks around it allowed.
    {"text 0.1", L"0.1", Type::Float, 0.1f},
    {"text with blanks", L"  2.5\t", Type::Float, 2.5f},
    {"text exponent", L"-1e3", Type::Float, -1000.0f},
    {"text leading point", L".5", Type::Float, 0.5f},
    {"text trailing point", L"+5.", Type::Float, 5.0f},
    {"text too large for float", L"1e39", Type::Float, std::nullopt, Reason::Overflow},
    {"text too large for double", L"1e400", Type::Float, std::nullopt, Reason::Overflow},
    {"text too small", L"1e-400", Type::Float, 0.0f},
    {"text comma", L"2,5", Type::Float, std::nullopt},
    {"text word", L"abc", Type::Float, std::nullopt},
    {"text empty", L"", Type::Float, std::nullopt},
    {"text blank", L"  ", Type::Float, std::nullopt},
    {"text inf", L"inf", Type::Float, std::nullopt},
    {"text nan", L"nan", Type::Float, std::nullopt},
    {"text hex", L"0x10", Type::Float, std::nullopt},
    {"text bare exponent", L"1e", Type::Float, std::nullopt},
    {"text trailing garbage", L"12abc", Type::Float, std::nullopt},
    {"text 2.5 as int", L"2.5", Type::Int, 2},
    {"text 3.5 as int", L"3.5", Type::Int, 4},
    {"text -7 as int", L"-7", Type::Int, -7},
    {"text 2^31 as int", L"2147483648", Type::Int, std::nullopt, Reason::Overflow},
    {"text uint max", L"4294967295", Type::UInt, 0xFFFFFFFFu},
    {"text negative as uint", L"-1", Type::UInt, std::nullopt, Reason::Overflow},
    {"text non-number as int", L"five", Type::Int, std::nullopt},
    // Numbers as text, never with the locale's separator.
    {"float 0.1 as text", 0.1f, Type::Text, L"0.1"},
    {"float 100 as text", 100.0f, Type::Text, L"100"},
    {"float -2.5 as text", -2.5f, Type::Text, L"-2.5"},
    {"float 1e20 as text", 1e20f, Type::Text, L"1E+20"},
    {"float 1/3 as text", 1.0f / 3.0f, Type::Text, L"0.3333333"},
    {"int as text", -7, Type::Text, L"-7"},
    {"uint as text", 0xFFFFFFFFu, Type::Text, L"4294967295"},
    // Empty and error values read as nothing.
    {"empty as bool", twVariant(), Type::Bool, std::nullopt},
    {"empty as float", twVariant(), Type::Float, std::nullopt},
    {"empty as int", twVariant(), Type::Int, std::nullopt},
    {"empty as uint", twVariant(), Type::UInt, std::nullopt},
    {"empty as text", twVariant(), Type::Text, std::nullopt},
    {"error as bool", twVariant::Error(0), Type::Bool, std::nullopt},
    {"error as float", twVariant::Error(0), Type::Float, std::nullopt},
    {"error as int", twVariant::Error(0), Type::Int, std::nullopt},
    {"error as uint", twVariant::Error(0), Type::UInt, std::nullopt},
    {"error as text", twVariant::Error(0), Type::Text, std::nullopt},
    {"text as error", L"x", Type::Error, std::nullopt},
    {"error stays error", twVariant::Error(7), Type::Error, twVariant::Error(7)},
    {"anything as empty", L"x", Type::Empty, twVariant()},
};

// Each row runs on its own; a wrong throw or a missing one is recorded as a failure rather than
// ending the loop, so every later row is still checked.
TEST(twVariant, ConvertsByTheSettingsRules) {
    for (const Conversion& c : Conversions) {
        // Gives each failure the row's name, since all rows share these few lines.
        SCOPED_TRACE(c.what);
        if (c.expected) {
            try {
                // A row that expects a value reports an unexpected throw here with the error's
                // message.
                ExpectIdentical(c.input.ChangeType(c.target), *c.expected);
            } catch (const twVariantError& error) {
                ADD_FAILURE() << "threw " << error.what();
            }
            // The value was checked, so the failure branch below must not run for this row.
            continue;
        }
        try {
            // Reaching the next line means no throw, so the value given is described in the
            // failure.
            const twVariant result = c.input.ChangeType(c.target);
            ADD_FAILURE() << "gave " << Describe(result);
        } catch (const twVariantError& error) {
            // Only the kind of failure is compared; the message text is printed to help when the
            // reason differs.
            EXPECT_EQ(error.GetReason(), c.reason) << error.what();
        }
    }
}

// A whole-number setting takes no fraction, however small, and reading it as an integer would round
// it away: the text's own number decides, not the float or integer it reads as.
TEST(twVariant, WholeNumbersHaveNoFraction) {
    // The text rows are judged by their own digits: "1.5e3" is 1500 and whole, while "1e-30" is
    // not, though it is close to zero.
    const struct {
        const char* what;
        twVariant value;
        bool whole;
    } cases[] = {
        {"int", -7, true},
        {"uint", 0xFFFFFFFFu, true},
        {"whole float", 2.0f, true},
        {"negative zero", -0.0f, true},
        {"float max", MaxFloat, true},
        {"half", 2.5f, false},
        {"tiny", 1e-30f, false},
        {"NaN", NaN, false},
        {"infinity", -Infinity, false},
        {"whole text", L" 12 ", true},
        {"whole text with exponent", L"1.5e3", true},
        {"text with fraction", L"2.5", false},
        {"tiny text", L"1e-30", false},
        // A float would round the half away: the text's own number keeps it.
        {"half beyond a float's fraction", L"8388608.5", false},
        {"word", L"five", false},
        {"Boolean", true, false},
        {"empty", twVariant(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The Boolean and empty rows are not whole, so IsWholeNumber answers only for numbers and
        // number texts.
        EXPECT_EQ(c.value.IsWholeNumber(), c.whole);
    }
    // A text beyond a double's range gives no answer at all; it throws instead of returning false.
    EXPECT_THROW((void)twVariant(L"1e400").IsWholeNumber(), twVariantError);
}

// "3.5" read as an int is 4, the half-to-even rule that the "text 3.5 as int" row of the table
// also expects, while the float keeps 3.5 exactly.
TEST(twVariant, TypedReadersAgreeWithChangeType) {
    const twVariant text(L"3.5");
    EXPECT_TRUE(text.ToBool());
    EXPECT_EQ(text.ToFloat(), 3.5f);
    EXPECT_EQ(text.ToInt(), 4);
    EXPECT_EQ(text.ToUInt(), 4u);
    EXPECT_EQ(text.ToText(), L"3.5");
}

// The inner catch takes only misc::twException, so a twVariantError gets past it and reaches catch
// (...). That proves the two types are not related by inheritance.
TEST(twVariant, FailuresAreNotLibraryExceptions) {
    // The document's handler for library exceptions must not take these for one of its own.
    bool caughtAsLibraryException = false;
    // Set only if the error got past the twException handler.
    bool caughtOtherwise = false;
    try {
        try {
            (void)twVariant::Error(0).ToFloat();
        } catch (const misc::twException&) {
            caughtAsLibraryException = true;
        }
    } catch (...) {
        caughtOtherwise = true;
    }
    EXPECT_FALSE(caughtAsLibraryException);
    EXPECT_TRUE(caughtOtherwise);
}

// A message quotes a value the user typed or a file held by its beginning only: a text of any length
// gives a message a box can show, cut between whole characters.
TEST(twVariant, MessagesQuoteABoundedBeginningOfAText) {
    // A text of exactly QuotedLength characters, the longest one quoted whole; the cases build on
    // it.
    const std::wstring sixty(QuotedLength, L'a');
    // A text longer than QuotedLength keeps its first QuotedLength characters and gains "..."
    // inside the quotes. In the surrogate case the pair would sit across the cut: QuotedLength - 1
    // letters and then two code units. The whole pair is dropped, so only QuotedLength - 1 letters
    // are kept.
    const struct {
        const char* what;
        std::wstring text;
        std::wstring quoted;
    } cases[] = {
        {"short", L"fast", L"'fast'"},
        {"empty", L"", L"''"},
        {"just short enough", sixty, L"'" + sixty + L"'"},
        {"one too long", sixty + L"b", L"'" + sixty + L"...'"},
        {"very long", std::wstring(120000, L'x'), L"'" + std::wstring(QuotedLength, L'x') + L"...'"},
        {"two-byte characters", std::wstring(200, L'\u00e4'),
         L"'" + std::wstring(QuotedLength, L'\u00e4') + L"...'"},
        {"four-byte characters", std::wstring(200, L'\U0001D11E'),
         L"'" + std::wstring(QuotedLength, L'\U0001D11E') + L"...'"},
        {"surrogate pair at the cut", sixty.substr(1) + L"\xD834\xDD1E" + sixty,
         L"'" + sixty.substr(1) + L"...'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const misc::twstring quoted = QuotedText(c.text);
        EXPECT_EQ(quoted, c.quoted);
        // A UTF-8 round trip that gives back the same text shows that the cut left no half
        // character behind.
        EXPECT_EQ(misc::FromUtf8(misc::ToUtf8(quoted)), quoted);
    }

    // The conversion's own failure quotes the same way.
    try {
        (void)twVariant(std::wstring(120000, L'x')).ToFloat();
        ADD_FAILURE() << "a text of letters read as a number";
    } catch (const twVariantError& e) {
        // The failing conversion of a 120000-letter text still gives a message shorter than twice
        // QuotedLength bytes, so only its start is quoted.
        EXPECT_LT(std::string(e.what()).size(), 2 * QuotedLength);
    }
}

// Values of different types never compare equal, even when they hold the same number; NaN differs
// from itself, as in float comparison.
TEST(twVariant, EqualMeansSameTypeAndValue) {
    const struct {
        const char* what;
        twVariant a;
        twVariant b;
        bool equal;
    } cases[] = {
        {"same int", 1, 1, true},
        {"int and uint", 1, 1u, false},
        {"int and float", 1, 1.0f, false},
        {"true and -1", true, -1, false},
        {"true and true", true, true, true},
        {"true and false", true, false, false},
        {"same text", L"cut", L"cut", true},
        {"text case", L"cut", L"Cut", false},
        {"text and number", L"1", 1, false},
        {"floats", 0.1f, 0.1f, true},
        {"float neighbours", 0.1f, std::nextafter(0.1f, 1.0f), false},
        {"NaN", NaN, NaN, false},
        {"empty", twVariant(), twVariant(), true},
        {"empty and error", twVariant(), twVariant::Error(0), false},
        {"error codes", twVariant::Error(0), twVariant::Error(1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Both orders are checked, so the comparison must be symmetric.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

// A process locale whose decimal separator is a comma, as a desktop toolkit may set it. Built with
// localedef into a private folder when the machine has none installed.
class CommaLocale : public ::testing::Test {
protected:
    // Runs once for the suite. It tries an installed de_DE.UTF-8 first. If that fails, it compiles
    // the locale into a temporary folder and points LOCPATH at it before trying again. If that
    // also fails, active_ stays false and SetUp skips every test.
    static void SetUpTestSuite() {
        const char* current = std::setlocale(LC_ALL, nullptr);
        // The string from setlocale may be overwritten by the next setlocale call, so it is
        // copied; a null answer is treated as "C".
        saved_ = current ? current : "C";
        if (TrySet())
            return;
        // The process id in the folder name keeps parallel runs of the suite apart.
        folder_ = std::filesystem::temp_directory_path() / ("vornal-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        // The -c option asks localedef to write the locale even when it warns; its output is
        // discarded.
        const std::string command =
            "localedef -c -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == -1)
            return;
        // The earlier LOCPATH, or its absence, is kept so that teardown can put it back as it was.
        const char* previous = std::getenv("LOCPATH");
        savedLocPath_ = previous ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv("LOCPATH", folder_.c_str(), 1);
        TrySet();
    }
    // Puts the saved locale back; LOCPATH and the folder are touched only when SetUpTestSuite made
    // the folder.
    static void TearDownTestSuite() {
        std::setlocale(LC_ALL, saved_.c_str());
        if (!folder_.empty()) {
            if (savedLocPath_)
                ::setenv("LOCPATH", savedLocPath_->c_str(), 1);
            else
                ::unsetenv("LOCPATH");
            // The error_code overload keeps a failed removal from throwing during teardown.
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    void SetUp() override {
        if (!active_)
            GTEST_SKIP() << "no locale with a decimal comma could be made";
    }

private:
    // Setting the locale is not enough: strtod must also read "2,5" as 2.5, which proves the comma
    // really is the separator now in use.
    static bool TrySet() {
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && std::strtod("2,5", nullptr) == 2.5;
        return active_;
    }

    // Static members, shared by every test of the suite, between the suite's setup and teardown.
    static inline std::string saved_;
    static inline std::filesystem::path folder_;
    static inline std::optional<std::string> savedLocPath_;
    static inline bool active_ = false;
};

// Under the comma locale, text still reads and writes with a point, and "2,5" is rejected as it is
// in the C locale.
TEST_F(CommaLocale, TextStaysInTheCLocale) {
    EXPECT_EQ(twVariant(L"2.5").ToFloat(), 2.5f);
    EXPECT_EQ(twVariant(L"2.5").ToInt(), 2);
    EXPECT_THROW((void)twVariant(L"2,5").ToFloat(), twVariantError);
    EXPECT_EQ(twVariant(0.1f).ToText(), L"0.1");
    EXPECT_EQ(twVariant(1e20f).ToText(), L"1E+20");
}

} // namespace
