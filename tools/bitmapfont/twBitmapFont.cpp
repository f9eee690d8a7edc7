// Renders characters 32..127 of a monospaced TrueType font, without anti-aliasing, into the glyph
// table of the view's bitmap font and writes it as C++ source.
//
//     vornal_bitmap_font <font file> <output .cpp>
//
// The font is scaled on its own in each direction so that its advance is 8 pixels and its ascent plus
// descent 12, the cell the view's texts are laid out in.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int FirstCharacter = 32;
constexpr int GlyphCount = 96;
constexpr int Advance = 8;
constexpr int CellHeight = 12;
constexpr int BitmapWidth = 16;
constexpr int BytesPerRow = BitmapWidth / 8;

struct Glyph {
    std::vector<unsigned char> bits = std::vector<unsigned char>(CellHeight * BytesPerRow, 0);
    int clipped = 0;
};

class FontFile {
public:
    explicit FontFile(const std::string& path) : path_(path) {
        if (FT_Init_FreeType(&library_) != 0) {
            throw std::runtime_error("cannot start FreeType");
        }
        if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
            FT_Done_FreeType(library_);
            throw std::runtime_error(path + ": not a font file FreeType can read");
        }
    }
    ~FontFile() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    // Scales the face to the cell; returns the rows of the cell below the baseline.
    int ScaleToCell() {
        if (!FT_IS_SCALABLE(face_) || !FT_IS_FIXED_WIDTH(face_)) {
            throw std::runtime_error(path_ + ": not a scalable monospaced font");
        }
        Load(FT_Get_Char_Index(face_, '0'), FT_LOAD_NO_SCALE);
        const double advanceUnits = static_cast<double>(face_->glyph->metrics.horiAdvance);
        const double heightUnits = static_cast<double>(face_->ascender) - face_->descender;
        if (advanceUnits <= 0 || heightUnits <= 0) {
            throw std::runtime_error(path_ + ": the font gives no advance or no height");
        }
        const auto emWidth =
            static_cast<FT_F26Dot6>(std::lround(Advance * face_->units_per_EM / advanceUnits * 64));
        const auto emHeight =
            static_cast<FT_F26Dot6>(std::lround(CellHeight * face_->units_per_EM / heightUnits * 64));
        if (FT_Set_Char_Size(face_, emWidth, emHeight, 72, 72) != 0) {
            throw std::runtime_error(path_ + ": cannot scale the font to the cell");
        }
        const int descent = static_cast<int>(std::ceil(-face_->size->metrics.descender / 64.0));
        if (descent < 0 || descent >= CellHeight) {
            throw std::runtime_error(path_ + ": the font's descent does not fit the cell");
        }
        return descent;
    }

    Glyph Render(int character, int descent) {
        // A character the font lacks gets its missing-glyph shape (glyph 0), as a system font would draw it.
        Load(FT_Get_Char_Index(face_, static_cast<FT_ULong>(character)),
             FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
        const FT_GlyphSlot slot = face_->glyph;
        if ((slot->advance.x >> 6) != Advance) {
            throw std::runtime_error(path_ + ": character " + std::to_string(character) + " advances " +
                                     std::to_string(slot->advance.x >> 6) + " pixels, not " +
                                     std::to_string(Advance));
        }
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.rows > 0 && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            throw std::runtime_error(path_ + ": character " + std::to_string(character) +
                                     " was not rendered as a monochrome bitmap");
        }
        Glyph glyph;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            const unsigned char* row = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; ++x) {
                if (((row[x / 8] >> (7 - x % 8)) & 1) == 0) {
                    continue;
                }
                const int column = slot->bitmap_left + static_cast<int>(x);
                const int cellRow = descent + slot->bitmap_top - 1 - static_cast<int>(y);
                if (column < 0 || column >= BitmapWidth || cellRow < 0 || cellRow >= CellHeight) {
                    ++glyph.clipped;
                    continue;
                }
                glyph.bits[cellRow * BytesPerRow + column / 8] |=
                    static_cast<unsigned char>(0x80 >> (column % 8));
            }
        }
        return glyph;
    }

private:
    void Load(FT_UInt index, FT_Int32 flags) {
        if (FT_Load_Glyph(face_, index, flags) != 0) {
            throw std::runtime_error(path_ + ": cannot load glyph " + std::to_string(index));
        }
    }

    std::string path_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

std::string Source(const std::string& fontPath, int descent, const std::vector<Glyph>& glyphs) {
    std::ostringstream out;
    out << "// Generated by vornal_bitmap_font from " << std::filesystem::path(fontPath).filename().string()
        << ". Do not edit.\n"
        << "#include \"view/twGLTextGlyphs.h\"\n\n"
        << "const twGlyphFont twGLTextGlyphFont = {\n    " << descent << ",\n    {{\n";
    for (int i = 0; i < GlyphCount; ++i) {
        out << "        {{{";
        for (std::size_t b = 0; b < glyphs[i].bits.size(); ++b) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%s0x%02X", b == 0 ? "" : ", ", glyphs[i].bits[b]);
            out << hex;
        }
        out << "}}}, // " << (FirstCharacter + i) << "\n";
    }
    out << "    }},\n};\n";
    return out.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    // Written aside and renamed, so that a failed run never leaves a half file the build takes as fresh.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush()) {
            throw std::runtime_error(temporary + ": cannot write");
        }
    }
    std::filesystem::rename(temporary, path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <font file> <output .cpp>\n", argv[0]);
        return 2;
    }
    try {
        FontFile font(argv[1]);
        const int descent = font.ScaleToCell();
        std::vector<Glyph> glyphs;
        for (int character = FirstCharacter; character < FirstCharacter + GlyphCount; ++character) {
            glyphs.push_back(font.Render(character, descent));
            if (glyphs.back().clipped > 0) {
                std::fprintf(stderr,
                             "vornal_bitmap_font: warning: %d pixels of character %d lie outside the cell\n",
                             glyphs.back().clipped, character);
            }
        }
        WriteFile(argv[2], Source(argv[1], descent, glyphs));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vornal_bitmap_font: %s\n", error.what());
        return 1;
    }
    return 0;
}
