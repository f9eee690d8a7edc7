#pragma once

#include "misc/twString.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

// A setting's value: one of a handful of types, read back with the conversion rules that the
// settings code has always relied on. A number read as Boolean is "not zero", true is stored as -1
// (all bits set), floats round half to even when read as integers, and text is parsed in the "C"
// locale whatever the process locale is. A value that cannot be read as the asked type throws
// twVariantError, deliberately not a misc::twException: callers report it as an unknown failure.
class twVariantError : public std::runtime_error {
public:
    enum class Reason { TypeMismatch, Overflow };

    twVariantError(Reason reason, const std::string& message)
        : std::runtime_error(message), reason_(reason) {}
    Reason GetReason() const { return reason_; }

private:
    Reason reason_;
};

class twVariant {
public:
    enum class Type { Empty, Error, Bool, Float, Int, UInt, Text };

    twVariant() = default;
    twVariant(bool value) : value_(BoolValue{static_cast<std::int16_t>(value ? -1 : 0)}) {}
    twVariant(float value) : value_(value) {}
    twVariant(int value) : value_(static_cast<std::int32_t>(value)) {}
    twVariant(unsigned value) : value_(static_cast<std::uint32_t>(value)) {}
    twVariant(const wchar_t* text) : value_(misc::twstring(text)) {}
    twVariant(std::wstring_view text) : value_(misc::twstring(text)) {}
    twVariant(const std::wstring& text) : value_(misc::twstring(text)) {}
    twVariant(const misc::twstring& text) : value_(text) {}
    // A narrow text would silently become a Boolean, a double would be ambiguous: say what is meant.
    twVariant(const char*) = delete;
    twVariant(double) = delete;

    static twVariant Error(std::int32_t code = 0);

    Type GetType() const { return static_cast<Type>(value_.index()); }
    bool IsEmpty() const { return GetType() == Type::Empty; }
    bool IsError() const { return GetType() == Type::Error; }
    // The code of an error value; throws for every other type.
    std::int32_t GetErrorCode() const;

    bool ToBool() const;
    float ToFloat() const;
    int ToInt() const;
    unsigned ToUInt() const;
    misc::twstring ToText() const;

    // Whether the value is a number without a fraction: an integer, a whole float, or a text whose
    // number is whole. A Boolean, a text that holds no number and a number that is not finite are
    // not; a text too large for a double throws as reading it does.
    bool IsWholeNumber() const;

    // The same value as another type. Empty is always reachable; Error only from an error.
    twVariant ChangeType(Type type) const;

    // Same type and same value; a float NaN equals nothing.
    friend bool operator==(const twVariant& a, const twVariant& b);

private:
    struct ErrorValue {
        std::int32_t code;
        bool operator==(const ErrorValue&) const = default;
    };
    struct BoolValue {
        std::int16_t bits;
        bool operator==(const BoolValue&) const = default;
    };

    // The alternatives are in the order of Type.
    std::variant<std::monostate, ErrorValue, BoolValue, float, std::int32_t, std::uint32_t, misc::twstring>
        value_;
};

// "Bool", "Float", ... for messages and test output.
std::string_view TypeName(twVariant::Type type);

// A text as a message or a label shows what the user typed or a file held: a long one cut after
// its first QuotedLength characters and marked "...", so that it stays readable whatever it was.
// The cut never falls inside a character.
inline constexpr std::size_t QuotedLength = 60;
misc::twstring ShortenedText(std::wstring_view text);
// The same in single quotes, as a message quotes a value.
misc::twstring QuotedText(std::wstring_view text);
