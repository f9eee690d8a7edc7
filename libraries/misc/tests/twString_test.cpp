/*
 * Tests conversions between twstring, Windows-1252 ANSI text and UTF-8, UTF-16 and UTF-32, along
 * with locale-independent number formatting, the reversible escaping of file name bytes and
 * Unicode lowercasing. Each TEST stands alone; the ToString test changes the global C locale and
 * restores it before it ends. Raw byte strings are built from integer lists by Bytes, so invalid
 * sequences can be written exactly.
 */
#include "misc/twException.h"
#include "misc/twString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using misc::twstring;

namespace {

// Each int is cut to a char, so 0x80 to 0xFF become single high bytes.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

} // namespace

TEST(twstring, ConstructsFromWideAndAnsiText) {
    EXPECT_EQ(twstring(L"abc"), L"abc");
    EXPECT_EQ(twstring("abc"), L"abc");
    // Byte 0x80 reads as U+20AC, so the narrow constructor decodes Windows-1252 rather than
    // Latin-1.
    EXPECT_EQ(twstring(std::string("a\x80z")), L"a\u20ACz");
    EXPECT_TRUE(twstring(static_cast<const char*>(nullptr)).empty());
    EXPECT_TRUE(twstring::AnsiToWide(nullptr, -1).empty());
    EXPECT_TRUE(twstring(L"x").Narrow().empty());
}

TEST(twstring, AnsiRoundTripUsesWindows1252) {
    const struct {
        unsigned char byte;
        wchar_t wide;
    } cases[] = {{0x41, L'A'},   {0x80, 0x20AC}, {0x8A, 0x0160}, {0x9F, 0x0178}, {0x81, 0x0081},
                 {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D}, {0xE9, 0x00E9}};
    for (const auto& c : cases) {
        // The NUL terminator lets a length of -1 stop after the one byte.
        const char text[2] = {static_cast<char>(c.byte), 0};
        const twstring wide = twstring::AnsiToWide(text, -1);
        ASSERT_EQ(wide.size(), 1u);
        EXPECT_EQ(wide[0], c.wide) << int(c.byte);
        EXPECT_EQ(wide.ToAnsi(), std::string(text)) << int(c.byte);
    }
    // A character with no ANSI byte becomes "?".
    EXPECT_EQ(twstring(L"\u4E2D").ToAnsi(), "?");
    EXPECT_EQ(misc::ToAnsi(twstring(L"")), "");
}

TEST(twstring, AnsiToWideHonoursExplicitLengthIncludingZeroBytes) {
    const char text[] = {'a', 0, 'b'};
    // An explicit length keeps embedded NULs, while -1 stops at the first one.
    EXPECT_EQ(twstring::AnsiToWide(text, 3), std::wstring(L"a\0b", 3));
    EXPECT_EQ(twstring::AnsiToWide(text, -1), L"a");
}

TEST(twstring, SubstringAndAssignment) {
    twstring s(L"abcdef");
    EXPECT_EQ(s.Substring(2, 3), L"cde");
    s = L"new";
    EXPECT_EQ(s, L"new");
}

TEST(ToString, FormatsNumbersIndependentOfTheLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name is copied because a later setlocale call may overwrite the buffer it returned.
    const std::string saved = previous ? previous : "C";
    // A comma-decimal locale must not change the text; fall back silently when none is installed.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(misc::ToString(2.5), L"2.500000");
    EXPECT_EQ(misc::ToString(2.5, 3), L"2.500");
    EXPECT_EQ(misc::ToString(2.5f, 1), L"2.5");
    EXPECT_EQ(misc::ToString(-7), L"-7");
    EXPECT_EQ(misc::ToString(4000000000u), L"4000000000");
    EXPECT_EQ(misc::ToString(std::numeric_limits<std::uint64_t>::max()), L"18446744073709551615");
    // 1e300 with one decimal has 301 integer digits, the point and one digit: 303 characters.
    EXPECT_EQ(misc::ToString(1e300, 1).size(), 303u);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Utf32ToUtf16, EncodesPairsAndReplacesInvalidCodePoints) {
    std::u16string out;
    EXPECT_TRUE(misc::Utf32ToUtf16(U"", out));
    EXPECT_TRUE(out.empty());
    // 0x1F600 becomes the pair D83D DE00, while the lone surrogate and the value beyond U+10FFFF
    // each become FFFD, and the call still returns true.
    EXPECT_TRUE(misc::Utf32ToUtf16(std::u32string{0x41, 0x1F600, 0xD800, 0x110000}, out));
    EXPECT_EQ(out, (std::u16string{0x41, 0xD83D, 0xDE00, 0xFFFD, 0xFFFD}));
}

TEST(Utf8ToUtf32, AcceptsWellFormedAndRejectsTheRest) {
    const struct {
        std::string bytes;
        bool ok;
        std::u32string result;
    } cases[] = {
        {Bytes({0xE2, 0x82, 0xAC}), true, U"\u20AC"},
        {Bytes({0x41, 0xF0, 0x9F, 0x98, 0x80}), true, U"A\U0001F600"},
        {Bytes({0xC3, 0x28}), false, U""},
        {Bytes({0xE0, 0x80, 0x80}), false, U""},
        {Bytes({0xED, 0xA0, 0x80}), false, U""},
        {Bytes({0xC3}), false, U""},
        {Bytes({0xF4, 0x90, 0x80, 0x80}), false, U""},
        {Bytes({0xC0, 0x80}), false, U""},
        {Bytes({0xF5, 0x80, 0x80, 0x80}), false, U""},
        {Bytes({0x80}), false, U""},
        {Bytes({0xF0, 0x9F, 0x98}), false, U""},
        {"", true, U""},
    };
    for (const auto& c : cases) {
        // Starting from "junk" shows that out is replaced on every call, being left empty when the
        // input is refused.
        std::u32string out = U"junk";
        EXPECT_EQ(
            misc::Utf8ToUtf32(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), out),
            c.ok);
        EXPECT_EQ(out, c.result);
    }
}

TEST(Utf16ToUtf8, UnitsPairsAndLoneSurrogates) {
    std::string out;
    EXPECT_TRUE(misc::Utf16UnitToUtf8(0x41, out));
    EXPECT_EQ(out, "A");
    EXPECT_TRUE(misc::Utf16UnitToUtf8(0x4E2D, out));
    EXPECT_EQ(out, Bytes({0xE4, 0xB8, 0xAD}));
    // Every unit from 0x800 up, outside the surrogates, needs three bytes.
    for (std::uint32_t unit : {0x8000u, 0xE000u, 0xFFFFu}) {
        EXPECT_TRUE(misc::Utf16UnitToUtf8(static_cast<std::uint16_t>(unit), out));
        EXPECT_EQ(out.size(), 3u) << unit;
    }
    // The caller is expected to pass the high surrogate together with the next unit to
    // Utf16PairToUtf8.
    EXPECT_FALSE(misc::Utf16UnitToUtf8(0xD83D, out)) << "a high surrogate waits for its partner";
    EXPECT_TRUE(misc::Utf16UnitToUtf8(0xDE00, out)) << "a lone low surrogate keeps its own value";
    EXPECT_EQ(out, Bytes({0xED, 0xB8, 0x80}));

    EXPECT_TRUE(misc::Utf16PairToUtf8(0xD83D, 0xDE00, out));
    EXPECT_EQ(out, Bytes({0xF0, 0x9F, 0x98, 0x80}));
    // A high surrogate followed by a non-surrogate is encoded on its own as three bytes, with the
    // second unit after it.
    EXPECT_TRUE(misc::Utf16PairToUtf8(0xD83D, 0x41, out));
    EXPECT_EQ(out, Bytes({0xED, 0xA0, 0xBD, 0x41}));
}

TEST(Utf32CharToUtf8, EncodesUpToTheLastCodePoint) {
    std::string out;
    EXPECT_TRUE(misc::Utf32CharToUtf8(0x1F600, out));
    EXPECT_EQ(out, Bytes({0xF0, 0x9F, 0x98, 0x80}));
    // Surrogate code points are still encoded (as three bytes); only values above 0x10FFFF fail,
    // leaving out empty.
    EXPECT_TRUE(misc::Utf32CharToUtf8(0xD800, out));
    EXPECT_EQ(out.size(), 3u);
    // 0x7FF is the largest code point that fits in two bytes.
    EXPECT_TRUE(misc::Utf32CharToUtf8(0x7FF, out));
    EXPECT_EQ(out, Bytes({0xDF, 0xBF}));
    EXPECT_FALSE(misc::Utf32CharToUtf8(0x110000, out));
    EXPECT_TRUE(out.empty());
}

TEST(Utf8, WideRoundTripAndReplacementOfBadBytes) {
    const std::wstring text = L"D\u00FCsseldorf \u20AC \U0001F600";
    EXPECT_EQ(misc::FromUtf8(misc::ToUtf8(text)), text);
    // Unlike PathFromBytes, FromUtf8 is lossy: the invalid 0xFF becomes U+FFFD.
    EXPECT_EQ(misc::FromUtf8(Bytes({0x61, 0xFF, 0x62})), L"a\uFFFDb");
}

TEST(Utf8, DisplayTextIsAlwaysValidUtf8) {
    // A path's escaped byte, any other surrogate and a value beyond Unicode all show as U+FFFD.
    const std::wstring text = {L'a', static_cast<wchar_t>(0xDCFF), static_cast<wchar_t>(0xD800),
                               static_cast<wchar_t>(0x110000), L'b'};
    // Each of the three values becomes EF BF BD.
    EXPECT_EQ(misc::ToUtf8(text), "a" + Bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}) + "b");
}

// Each case: the name's bytes, and the wide path they become.
struct PathBytesCase {
    const char* label;
    std::string bytes;
    std::wstring wide;
};

TEST(PathBytes, EveryByteSequenceComesBackWhole) {
    // A byte that is not part of well-formed UTF-8 becomes 0xDC00 + byte, which lies in DC80 to
    // DCFF for bytes 0x80 to 0xFF; 0xFF becomes 0xDCFF.
    const auto esc = [](int byte) { return static_cast<wchar_t>(0xDC00 + byte); };
    // In the last case, the bytes ED B3 BF would encode U+DCFF itself, but they are escaped byte
    // by byte, so a real escape character can never be mistaken for an escaped byte.
    const std::vector<PathBytesCase> cases = {
        {"plain", "dir/part.nc", L"dir/part.nc"},
        {"well-formed", Bytes({0x44, 0xC3, 0xBC, 0xF0, 0x9F, 0x98, 0x80}), L"D\u00FC\U0001F600"},
        {"byte 0xFF", Bytes({0x62, 0xFF, 0x2E}), {L'b', esc(0xFF), L'.'}},
        {"Latin-1 letter", Bytes({0xE4, 0x72}), {esc(0xE4), L'r'}},
        {"lone continuation", Bytes({0x80, 0xBF}), {esc(0x80), esc(0xBF)}},
        {"cut off at the end", Bytes({0x61, 0xE2, 0x82}), {L'a', esc(0xE2), esc(0x82)}},
        {"cut off by a letter", Bytes({0xE2, 0x82, 0x78}), {esc(0xE2), esc(0x82), L'x'}},
        {"over-long", Bytes({0xC0, 0xAF}), {esc(0xC0), esc(0xAF)}},
        {"encoded surrogate", Bytes({0xED, 0xA0, 0x80}), {esc(0xED), esc(0xA0), esc(0x80)}},
        {"beyond U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), {esc(0xF4), esc(0x90), esc(0x80), esc(0x80)}},
        {"escape-like valid text", Bytes({0xED, 0xB3, 0xBF}), {esc(0xED), esc(0xB3), esc(0xBF)}},
    };
    for (const PathBytesCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(misc::PathFromBytes(c.bytes), c.wide);
        EXPECT_EQ(misc::PathToBytes(c.wide), c.bytes);
        // A name is valid UTF-8 exactly when its wide form holds no escape character.
        const bool escaped =
            std::any_of(c.wide.begin(), c.wide.end(), [](wchar_t w) { return w >= 0xDC80 && w <= 0xDCFF; });
        EXPECT_EQ(misc::IsUtf8(c.bytes), !escaped);
    }
}

TEST(PathBytes, WhatNoFileNameCarriesIsRefusedNamingIt) {
    // NUL, a lone high surrogate, U+DC7F (just below the escape range) and a value beyond Unicode
    // have no bytes in a file name, so the refusal must quote the path and name the character.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {std::wstring(L"a\0b", 3), L"a NUL character"},
        {{L'a', static_cast<wchar_t>(0xD800)}, L"U+D800"},
        {{L'a', static_cast<wchar_t>(0xDC7F)}, L"U+DC7F"},
        {{L'a', static_cast<wchar_t>(0x110000)}, L"U+110000"},
    };
    for (const auto& [path, what] : cases) {
        SCOPED_TRACE(misc::ToUtf8(what));
        try {
            misc::PathToBytes(path);
            ADD_FAILURE() << "no refusal";
        } catch (const misc::twException& e) {
            const std::wstring& message = e.GetErrorMessage();
            EXPECT_NE(message.find(L"The file name 'a"), std::wstring::npos) << misc::ToUtf8(message);
            EXPECT_NE(message.find(what), std::wstring::npos) << misc::ToUtf8(message);
        }
    }
}

TEST(ToLower, FoldsUnicodeWhateverTheLocale) {
    std::wstring text = L"D:\\Data\\\u00C4RGER.STL \u0130";
    misc::ToLower(text);
    // Only the first 17 characters are compared, so 'Ä' must fold to 'ä' whatever the locale,
    // while the result for the trailing U+0130 is not fixed.
    EXPECT_EQ(text.substr(0, 17), L"d:\\data\\\u00E4rger.stl");
}
