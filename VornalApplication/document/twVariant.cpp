/*
 * Converts a setting value held in twVariant between its types and turns text into numbers. Each
 * To... method switches on the stored alternative. Text goes through Trimmed, a plain-decimal
 * check and strtod_l in a "C" locale made once, and numbers reach integers through half-to-even
 * rounding with a range check. Every failure leaves through Fail as a twVariantError with a
 * TypeMismatch or an Overflow reason, and its message quotes at most QuotedLength characters of
 * the text. ChangeType is built from the To... methods, so it fails wherever they fail.
 */
#include "document/twVariant.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>

namespace {

using Type = twVariant::Type;
using Reason = twVariantError::Reason;

// The one place that throws, so that every failure carries a reason that callers can test with
// GetReason.
[[noreturn]] void Fail(Reason reason, const std::string& message) {
    throw twVariantError(reason, message);
}

// Used when the stored alternative has no conversion at all, for example Empty read as Int, as
// opposed to a text that holds no number.
[[noreturn]] void Mismatch(Type from, Type to) {
    Fail(Reason::TypeMismatch, "Type mismatch: a " + std::string(TypeName(from)) +
                                   " value cannot be read as " + std::string(TypeName(to)));
}

// Messages are narrow std::string, so the shortened, quoted wide text is converted to UTF-8.
std::string Quoted(std::wstring_view text) {
    return misc::ToUtf8(QuotedText(text));
}

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Only the four ASCII blanks are stripped, from both ends; an all-blank text becomes empty and
// then fails the number check.
std::wstring_view Trimmed(std::wstring_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Only plain decimal notation counts as a number: strtod alone would also take "inf", "nan" and hex.
bool IsDecimalNumber(std::wstring_view text) {
    // Accepts an optional sign, digits with an optional fraction that has at least one digit in
    // all, and an optional exponent with at least one digit. For example "-.5", "5." and "1.5E+3"
    // pass, while "e3", "1e" and "1.2.3" fail.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == L'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        ++i;
        if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

locale_t CLocale() {
    // Made once on first use and kept for the life of the process, so that the parse ignores the
    // process locale's decimal separator.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The text's number, or nothing when it is not one. A magnitude beyond double overflows; one too
// small for double quietly becomes its nearest value.
std::optional<double> ParseNumber(std::wstring_view text) {
    const std::wstring_view number = Trimmed(text);
    if (!IsDecimalNumber(number))
        return std::nullopt;
    // Each character is ASCII after the check, so copying the code units one by one gives the same
    // text as a narrow string.
    const std::string narrow(number.begin(), number.end()); // plain ASCII, checked above
    errno = 0;
    char* end = nullptr;
    // errno is cleared first because strtod_l reports range errors only by setting it.
    const double value = strtod_l(narrow.c_str(), &end, CLocale());
    // Only an overflow to infinity throws; an underflow also sets ERANGE but returns a tiny value
    // or zero, which is kept.
    if (errno == ERANGE && std::isinf(value))
        Fail(Reason::Overflow, "Overflow: " + Quoted(text) + " is out of range");
    return value;
}

// A text that is not a number throws a mismatch naming the requested type, whereas ParseNumber
// returns nothing for it.
double NumberOrMismatch(std::wstring_view text, Type to) {
    const std::optional<double> value = ParseNumber(text);
    if (!value)
        Fail(Reason::TypeMismatch,
             "Type mismatch: " + Quoted(text) + " cannot be read as " + std::string(TypeName(to)));
    return *value;
}

// Ties go to the even neighbour: 2.5 gives floor 2, fraction 0.5 and an even 2, so the result is
// 2; 3.5 gives 4; -2.5 has floor -3, which is odd, so the result is -2.
double RoundHalfToEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction < 0.5)
        return below;
    if (fraction > 0.5)
        return below + 1.0;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

// A value whose rounding falls outside [low, high] overflows; NaN overflows too.
template <class Integer>
Integer RoundToInteger(double value) {
    // Both bounds are exact in double for 32-bit types. For int32 the range is [-2147483648.5,
    // 2147483647.5), and 2147483647.5 is left out because it would round to 2147483648. For
    // uint32, -0.5 is let in because it rounds to 0.
    constexpr double low = static_cast<double>(std::numeric_limits<Integer>::min()) - 0.5;
    constexpr double high = static_cast<double>(std::numeric_limits<Integer>::max()) + 0.5;
    if (!(value >= low && value < high))
        Fail(Reason::Overflow, "Overflow: " + std::to_string(value) + " does not fit the integer type");
    return static_cast<Integer>(RoundHalfToEven(value));
}

// Infinity and NaN pass through unchanged; only a finite magnitude above the float maximum throws.
// A value too small for float quietly becomes zero or a subnormal.
float NarrowToFloat(double value) {
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        Fail(Reason::Overflow, "Overflow: " + std::to_string(value) + " does not fit a float");
    return static_cast<float>(value);
}

misc::twstring FloatText(float value) {
    // Seven significant digits, as a float holds, and never the locale's decimal separator.
    char buffer[64];
    // The general format with 7 digits gives "0.1" for 0.1f and "1e+10" for 1e10f. The loop below
    // turns any letter upper case, so the latter becomes "1E+10".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    std::wstring text(buffer, result.ptr);
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    return misc::twstring(std::move(text));
}

// The second argument must already be lower case; only the first is folded, and only for ASCII
// letters.
bool EqualsIgnoringAsciiCase(std::wstring_view text, std::wstring_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

} // namespace

std::string_view TypeName(twVariant::Type type) {
    switch (type) {
    case Type::Empty:
        return "Empty";
    case Type::Error:
        return "Error";
    case Type::Bool:
        return "Bool";
    case Type::Float:
        return "Float";
    case Type::Int:
        return "Int";
    case Type::UInt:
        return "UInt";
    case Type::Text:
        return "Text";
    }
    return "?";
}

// The only way to make an Error value; no constructor takes an ErrorValue.
twVariant twVariant::Error(std::int32_t code) {
    twVariant error;
    error.value_ = ErrorValue{code};
    return error;
}

std::int32_t twVariant::GetErrorCode() const {
    if (const auto* error = std::get_if<ErrorValue>(&value_))
        return error->code;
    Mismatch(GetType(), Type::Error);
}

// A true Boolean is stored as -1, so a test against zero covers both stored states.
bool twVariant::ToBool() const {
    switch (GetType()) {
    case Type::Bool:
        return std::get<BoolValue>(value_).bits != 0;
    case Type::Float:
        return std::get<float>(value_) != 0.0f;
    case Type::Int:
        return std::get<std::int32_t>(value_) != 0;
    case Type::UInt:
        return std::get<std::uint32_t>(value_) != 0;
    case Type::Text: {
        // The words are matched case-insensitively after trimming, so " TRUE " is true. Any other
        // text must be a number, and it is true when that number is not zero: "0.0" is false and
        // "abc" throws.
        const std::wstring_view text = Trimmed(std::get<misc::twstring>(value_));
        if (EqualsIgnoringAsciiCase(text, L"true"))
            return true;
        if (EqualsIgnoringAsciiCase(text, L"false"))
            return false;
        return NumberOrMismatch(std::get<misc::twstring>(value_), Type::Bool) != 0.0;
    }
    default:
        Mismatch(GetType(), Type::Bool);
    }
}

float twVariant::ToFloat() const {
    switch (GetType()) {
    case Type::Bool:
        // A true Boolean gives -1.0, not 1.0.
        return std::get<BoolValue>(value_).bits;
    case Type::Float:
        return std::get<float>(value_);
    case Type::Int:
        return static_cast<float>(std::get<std::int32_t>(value_));
    case Type::UInt:
        return static_cast<float>(std::get<std::uint32_t>(value_));
    case Type::Text:
        return NarrowToFloat(NumberOrMismatch(std::get<misc::twstring>(value_), Type::Float));
    default:
        Mismatch(GetType(), Type::Float);
    }
}

int twVariant::ToInt() const {
    switch (GetType()) {
    case Type::Bool:
        // A true Boolean gives -1.
        return std::get<BoolValue>(value_).bits;
    case Type::Float:
        return RoundToInteger<std::int32_t>(std::get<float>(value_));
    case Type::Int:
        return std::get<std::int32_t>(value_);
    case Type::UInt:
        // A UInt above 2147483647 throws Overflow rather than wrapping to a negative number.
        return RoundToInteger<std::int32_t>(std::get<std::uint32_t>(value_));
    case Type::Text:
        return RoundToInteger<std::int32_t>(NumberOrMismatch(std::get<misc::twstring>(value_), Type::Int));
    default:
        Mismatch(GetType(), Type::Int);
    }
}

unsigned twVariant::ToUInt() const {
    switch (GetType()) {
    case Type::Bool:
        // All bits set, like the stored -1.
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::get<BoolValue>(value_).bits));
    case Type::Float:
        return RoundToInteger<std::uint32_t>(std::get<float>(value_));
    case Type::Int:
        // A negative Int throws Overflow, because the lowest accepted value for uint32 is -0.5.
        return RoundToInteger<std::uint32_t>(std::get<std::int32_t>(value_));
    case Type::UInt:
        return std::get<std::uint32_t>(value_);
    case Type::Text:
        return RoundToInteger<std::uint32_t>(NumberOrMismatch(std::get<misc::twstring>(value_), Type::UInt));
    default:
        Mismatch(GetType(), Type::UInt);
    }
}

misc::twstring twVariant::ToText() const {
    switch (GetType()) {
    case Type::Bool:
        // A Boolean shows as "-1" or "0", not as a word.
        return misc::ToString(static_cast<int>(std::get<BoolValue>(value_).bits));
    case Type::Float:
        return FloatText(std::get<float>(value_));
    case Type::Int:
        return misc::ToString(static_cast<int>(std::get<std::int32_t>(value_)));
    case Type::UInt:
        return misc::ToString(static_cast<unsigned>(std::get<std::uint32_t>(value_)));
    case Type::Text:
        return std::get<misc::twstring>(value_);
    default:
        Mismatch(GetType(), Type::Text);
    }
}

// A Boolean is not counted as whole even though it reads as -1 or 0.
bool twVariant::IsWholeNumber() const {
    const auto whole = [](double value) { return std::isfinite(value) && std::trunc(value) == value; };
    switch (GetType()) {
    case Type::Int:
    case Type::UInt:
        return true;
    case Type::Float:
        return whole(std::get<float>(value_));
    case Type::Text: {
        // Can throw Overflow for a text whose number exceeds double, as ToFloat would.
        const std::optional<double> number = ParseNumber(std::get<misc::twstring>(value_));
        return number && whole(*number);
    }
    default:
        return false;
    }
}

// A Bool variant read as Bool keeps its value; a change to Error throws for any value other than
// an error.
twVariant twVariant::ChangeType(Type type) const {
    switch (type) {
    case Type::Empty:
        return twVariant();
    case Type::Error:
        return Error(GetErrorCode());
    case Type::Bool:
        return twVariant(ToBool());
    case Type::Float:
        return twVariant(ToFloat());
    case Type::Int:
        return twVariant(ToInt());
    case Type::UInt:
        return twVariant(ToUInt());
    case Type::Text:
        return twVariant(ToText());
    }
    // Reached only for a Type value outside the enumerators.
    Mismatch(GetType(), type);
}

misc::twstring ShortenedText(std::wstring_view text) {
    if (text.size() <= QuotedLength)
        return misc::twstring(text);
    // A text of 61 units whose 60th unit is a high surrogate keeps only 59 units before "...", so
    // the pair is never split.
    std::wstring_view beginning = text.substr(0, QuotedLength);
    // A text that came as UTF-16 keeps a surrogate pair whole.
    if (beginning.back() >= 0xD800 && beginning.back() <= 0xDBFF)
        beginning.remove_suffix(1);
    return misc::twstring(beginning) + L"...";
}

misc::twstring QuotedText(std::wstring_view text) {
    return L"'" + ShortenedText(text) + L"'";
}

// Compares the alternative index first and then the value, so Int 1 and UInt 1 differ, and a float
// NaN differs even from itself.
bool operator==(const twVariant& a, const twVariant& b) {
    return a.value_ == b.value_;
}
