/*
 * Maps a float key to a colour for drawing, and keeps the palette of colour lists for the draw
 * modes. A twColorTable either hands the key to the list's own GetColor (Wrapping) or takes the
 * first entry whose key is not below it (Clamped). twDrawPalette starts with two built-in lists
 * and counts each accepted change in revision_.
 */
#include "render/twColorTable.h"

#include "misc/twException.h"

#include <cmath>

namespace Vornal {

twColorTable::twColorTable(const vnColorList& list, Keys keys) : list_(list), keys_(keys) {}

std::optional<twRGB> twColorTable::Lookup(float key) const {
    const auto& entries = list_.GetEntries();
    // An empty list or a NaN key yields no colour.
    if (entries.empty() || std::isnan(key))
        return std::nullopt;
    if (keys_ == Keys::Wrapping) {
        try {
            const vnColor& c = list_.GetColor(key);
            return twRGB{c.red, c.green, c.blue};
        } catch (const misc::twException&) {
            return std::nullopt;
        }
    }
    for (const auto& e : entries)
        if (!(e.key < key))
            return twRGB{e.color.red, e.color.green, e.color.blue};
    const vnColor& last = entries.back().color;
    return twRGB{last.red, last.green, last.blue};
}

twDrawPalette::twDrawPalette()
    : operations_(DefaultOperationColors(), twColorTable::Keys::Wrapping),
      deviations_(DefaultDeviationColors(), twColorTable::Keys::Clamped) {}

bool twDrawPalette::Set(int drawMode, const vnColorList& colors) {
    // Modes 1 and 2 replace the operation colours, and mode 3 replaces the deviation colours. Any
    // other mode is refused without bumping the revision.
    if (drawMode == 1 || drawMode == 2)
        operations_ = twColorTable(colors, twColorTable::Keys::Wrapping);
    else if (drawMode == 3)
        deviations_ = twColorTable(colors, twColorTable::Keys::Clamped);
    else
        return false;
    ++revision_;
    return true;
}

vnColorList twDrawPalette::DefaultOperationColors() {
    static constexpr int kBase[8][3] = {{247, 202, 98}, {98, 247, 127}, {98, 143, 247}, {247, 98, 218},
                                        {179, 247, 98}, {98, 247, 240}, {165, 98, 247}, {247, 98, 105}};
    vnColorList list;
    // Twenty-four entries keyed 0 to 23 cycle through the eight base colours, so key 8 repeats key
    // 0.
    for (int k = 0; k < 24; ++k) {
        const int* c = kBase[k % 8];
        list.AddColor(float(k), vnColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f));
    }
    return list;
}

vnColorList twDrawPalette::DefaultDeviationColors() {
    // The application's gradient with its default settings, in its own single-precision steps.
    constexpr int gradients = 7;
    constexpr float lo = -0.2f;
    constexpr float centre = 0.0f;
    constexpr float hi = 0.2f;
    constexpr float minBegin[3] = {240, 10, 10};
    constexpr float minEnd[3] = {240, 240, 10};
    constexpr float mid[3] = {10, 240, 10};
    constexpr float maxBegin[3] = {20, 240, 240};
    constexpr float maxEnd[3] = {10, 10, 240};
    // With n = 8, the first loop gives keys -0.2, -0.175, ... -0.025, blending t = i/7 from
    // minBegin to minEnd. The middle colour sits at 0.025. The last loop gives keys 0.05 to 0.225,
    // blending from maxBegin to maxEnd. That makes 17 entries in all, each with alpha 0.5.
    const float n = float(gradients + 1);
    auto blend = [](const float* a, const float* b, float t) {
        return vnColor((1 - t) * a[0] / 255 + t * b[0] / 255, (1 - t) * a[1] / 255 + t * b[1] / 255,
                       (1 - t) * a[2] / 255 + t * b[2] / 255, 0.5f);
    };
    vnColorList list;
    for (int i = 0; i <= gradients; ++i)
        list.AddColor(lo + (centre - lo) * float(i) / n,
                      blend(minBegin, minEnd, float(i) / float(gradients)));
    list.AddColor(centre + (hi - centre) * 1.0f / n, vnColor(mid[0] / 255, mid[1] / 255, mid[2] / 255, 0.5f));
    for (int k = 2; k <= gradients + 2; ++k)
        list.AddColor(centre + (hi - centre) * float(k) / n,
                      blend(maxBegin, maxEnd, float(k - 2) / float(gradients)));
    return list;
}

} // namespace Vornal
