#pragma once

#include "document/twVariant.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

// Type and value of a variant for failure messages; floats by their bits.
inline std::string Describe(const twVariant& value) {
    std::string text(TypeName(value.GetType()));
    switch (value.GetType()) {
    case twVariant::Type::Empty:
        break;
    case twVariant::Type::Error:
        text += " " + std::to_string(value.GetErrorCode());
        break;
    case twVariant::Type::Float: {
        char bits[16];
        std::snprintf(bits, sizeof bits, "%08X", std::bit_cast<std::uint32_t>(value.ToFloat()));
        text += " bits 0x" + std::string(bits);
        break;
    }
    default:
        text += " '" + misc::ToUtf8(value.ToText()) + "'";
    }
    return text;
}

// Same type and, for floats, the same bits: a value one unit off is a wrong value.
inline void ExpectIdentical(const twVariant& actual, const twVariant& expected) {
    EXPECT_EQ(actual.GetType(), expected.GetType()) << Describe(actual) << " vs " << Describe(expected);
    if (actual.GetType() != expected.GetType())
        return;
    if (actual.GetType() == twVariant::Type::Float)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.ToFloat()),
                  std::bit_cast<std::uint32_t>(expected.ToFloat()))
            << Describe(actual) << " vs " << Describe(expected);
    else
        EXPECT_TRUE(actual == expected) << Describe(actual) << " vs " << Describe(expected);
}
