#pragma once

#include "twVornalInterface/vnTypes.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

// Conversions between the library's floats and the application's integers. Float to integer
// conversions are written for values that come from the library or the settings and may be
// anything: a plain cast is undefined for NaN and for values beyond the integer's range.

// Truncates toward zero; NaN gives 0, values beyond the range of int give its nearest end.
inline int TruncateToInt(float value) {
    if (std::isnan(value))
        return 0;
    // 2^31 is exact in float; every float below it truncates into range.
    if (value >= 2147483648.0f)
        return std::numeric_limits<int>::max();
    if (value < -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// The slider and timeline position of a time: the time + 0.5, truncated.
inline int TimelinePosition(float time) {
    return TruncateToInt(time + 0.5f);
}

// One channel of a packed colour: the channel times 255, truncated, of which the low byte stays, so
// 1.0 gives 255 and 1.01 wraps to 1.
inline std::uint32_t ColorChannelByte(float channel) {
    return static_cast<std::uint32_t>(TruncateToInt(channel * 255.0f)) & 0xFFu;
}

// Packed colours hold red in bits 0-7, green in 8-15 and blue in 16-23; alpha is not packed.
inline std::uint32_t ColorToPacked(const Vornal::vnColor& color) {
    return ColorChannelByte(color.red) | ColorChannelByte(color.green) << 8 |
           ColorChannelByte(color.blue) << 16;
}

inline Vornal::vnColor PackedToColor(std::uint32_t packed, float alpha = 1.0f) {
    const auto channel = [packed](int shift) {
        return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f;
    };
    return Vornal::vnColor(channel(0), channel(8), channel(16), alpha);
}

// A number as a stream writes it by default: six significant digits, no trailing zeros.
inline misc::twstring StreamText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return misc::twstring(std::wstring(buffer, result.ptr));
}
