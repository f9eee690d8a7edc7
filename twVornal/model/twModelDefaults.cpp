/*
 * Builds the library's default draw settings and two colour lists, turning 0..255 channel values
 * into 0..1 floats. The operation colours cycle an eight-entry palette over whole-number keys. The
 * deviation colours run two linear blends over evenly spaced keys: red to yellow below a single
 * green entry, and cyan to blue above it.
 */
#include "twVornal/model/twModelDefaults.h"

#include <array>

namespace Vornal {

namespace {

// Divides each channel by 255, so 178 gives about 0.698; alpha is passed through unchanged.
vnColor Rgb(int red, int green, int blue, float alpha) {
    return {static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f,
            static_cast<float>(blue) / 255.0f, alpha};
}

struct Rgb8 {
    int red;
    int green;
    int blue;
};

// From begin to end by t, each channel scaled to 0..1 as the application does.
vnColor Blend(const Rgb8& begin, const Rgb8& end, float t) {
    // Weights each channel linearly: t of 0 gives begin, 1 gives end, and 0.5 lands halfway, so
    // 240 and 10 blend to 125/255. Alpha is always 0.5.
    auto channel = [t](int a, int b) {
        return (1.0f - t) * static_cast<float>(a) / 255.0f + t * static_cast<float>(b) / 255.0f;
    };
    return {channel(begin.red, end.red), channel(begin.green, end.green), channel(begin.blue, end.blue),
            0.5f};
}

} // namespace

vnDrawSettings DefaultDrawSettings() {
    constexpr float kToolAlpha = 0.2f;
    vnDrawSettings settings;
    settings.drawMode = vnDrawSettings::ModeOperation;
    settings.showTool = true;
    settings.showTargetShape = false;
    settings.showWorkpiece = true;
    settings.stockColor = Rgb(178, 178, 178, 0.8f);
    settings.targetColor = Rgb(255, 127, 127, 1.0f);
    settings.toolEdgeColor = Rgb(255, 255, 128, kToolAlpha);
    settings.toolNonCuttingEdgeColor = Rgb(255, 255, 200, kToolAlpha);
    settings.arborColor = Rgb(111, 111, 111, kToolAlpha);
    settings.holderColor = Rgb(240, 240, 240, kToolAlpha);
    return settings;
}

vnColorList DefaultOperationColors() {
    constexpr std::array<Rgb8, 8> kPalette = {{{247, 202, 98},
                                               {98, 247, 127},
                                               {98, 143, 247},
                                               {247, 98, 218},
                                               {179, 247, 98},
                                               {98, 247, 240},
                                               {165, 98, 247},
                                               {247, 98, 105}}};
    vnColorList colors;
    // Key k takes palette entry k % 8, so keys 8 and 16 repeat the colour of key 0.
    for (int k = 0; k < 24; ++k) {
        const Rgb8& c = kPalette[k % kPalette.size()];
        colors.AddColor(static_cast<float>(k), Rgb(c.red, c.green, c.blue, 1.0f));
    }
    return colors;
}

vnColorList DefaultDeviationColors() {
    constexpr int kGradients = 7;
    constexpr float kLow = -0.2f;
    constexpr float kCentre = 0.0f;
    constexpr float kHigh = 0.2f;
    constexpr Rgb8 kMinBegin{240, 10, 10};
    constexpr Rgb8 kMinEnd{240, 240, 10};
    constexpr Rgb8 kCentreColor{10, 240, 10};
    constexpr Rgb8 kMaxBegin{20, 240, 240};
    constexpr Rgb8 kMaxEnd{10, 10, 240};
    // n splits each 0.2 half into steps of 0.025; g lets the eight blend steps 0..7 reach t = 1
    // exactly at the last one.
    const float n = static_cast<float>(kGradients + 1);
    const float g = static_cast<float>(kGradients);

    vnColorList colors;
    for (int i = 0; i <= kGradients; ++i)
        colors.AddColor(kLow + (kCentre - kLow) * static_cast<float>(i) / n,
                        Blend(kMinBegin, kMinEnd, static_cast<float>(i) / g));
    // A single green entry at key 0.025, between the last red-to-yellow key -0.025 and the first
    // cyan key 0.05; no entry sits at 0 itself.
    colors.AddColor(kCentre + (kHigh - kCentre) * 1.0f / n, Blend(kCentreColor, kCentreColor, 0.0f));
    // k runs from 2 to 9, giving keys 0.05 to 0.225, while k - 2 restarts the blend at t = 0; the
    // list ends with 17 entries.
    for (int k = 2; k <= kGradients + 2; ++k)
        colors.AddColor(kCentre + (kHigh - kCentre) * static_cast<float>(k) / n,
                        Blend(kMaxBegin, kMaxEnd, static_cast<float>(k - 2) / g));
    return colors;
}

} // namespace Vornal
