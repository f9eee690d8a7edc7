#pragma once

#include <array>
#include <cstdint>

// The bitmap font of the view's texts: characters 32..127 of a monospaced font rendered without
// anti-aliasing into a cell 8 pixels wide (the advance) and 12 high. The table is generated at build
// time from the font file, so every machine draws the same pixels.
struct twGlyphBitmap {
    static constexpr int Width = 16; // the glyph may reach into the next cell
    static constexpr int Height = 12;
    static constexpr int BytesPerRow = Width / 8;
    // Rows bottom-up, the leftmost pixel in the top bit of a row's first byte: the layout glBitmap
    // unpacks with an alignment of 1. Column 0 is the pen position.
    std::array<std::uint8_t, Height * BytesPerRow> bits;

    bool IsSet(int column, int row) const {
        return (bits[row * BytesPerRow + column / 8] >> (7 - column % 8)) & 1;
    }
};

struct twGlyphFont {
    static constexpr int FirstCharacter = 32;
    static constexpr int GlyphCount = 96;
    static constexpr int Advance = 8;
    static constexpr int CellHeight = twGlyphBitmap::Height;
    int descent; // rows of the cell below the baseline
    std::array<twGlyphBitmap, GlyphCount> glyphs;
};

extern const twGlyphFont twGLTextGlyphFont;
