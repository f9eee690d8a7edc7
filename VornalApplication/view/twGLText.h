#pragma once

#include "cadcam/twPoint.h"

#include <cstdint>
#include <string_view>

// Short 8-bit texts at a point of the scene, drawn with one bitmap font that all instances share:
// 96 display lists, characters 32..127, built in the context that is current when the first
// instance needs them and deleted with the last instance. Failures never reach the user: they are
// traced and the text is not drawn.
class twGLText {
public:
    twGLText();
    ~twGLText();
    twGLText(const twGLText&) = delete;
    twGLText& operator=(const twGLText&) = delete;

    // Colour components and alpha in 0..1. Bytes 128..159 draw the glyph of 127, control characters
    // and bytes from 160 on a space.
    void DrawText(const cadcam::twTPoint3d<float>& position, float red, float green, float blue, float alpha,
                  std::string_view text) const;

    // The list of glyph g is ListBase() + g: the glyph a byte is drawn with.
    static unsigned GlyphOf(unsigned char byte);

    // The shared state, for diagnostics and tests.
    static std::uint32_t GetListBase();
    static std::int32_t GetInstanceCount();
    static bool IsFontBuilt();

private:
    // Both run with the font lock held.
    static void BuildFont();
    static void DeleteFont();
};
