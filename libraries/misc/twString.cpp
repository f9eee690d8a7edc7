/*
 * Converts text between wide strings, Windows-1252 bytes, UTF-8, UTF-16 and UTF-32, formats
 * numbers as wide text, and lowercases text. Every UTF-8 reader here goes through DecodeUtf8,
 * which accepts only well-formed sequences. The readers differ only in what they do with a
 * rejected byte: fail the whole input, substitute U+FFFD, or keep the byte as an escape code.
 * PathFromBytes and PathToBytes work as a pair: each escape that PathFromBytes makes is turned
 * back into the same raw byte by PathToBytes, so a file name that is not UTF-8 survives the round
 * trip.
 */
#include "misc/twString.h"

#include "misc/twException.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <cwctype>
#include <locale.h>
#include <system_error>
#include <wctype.h>

namespace misc {

namespace {

// Windows-1252 bytes 0x80-0x9F; the five undefined ones map to their C1 control as that code page does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes outside 0x80-0x9F keep their value as the code, so 0xE9 becomes U+00E9; inside that range
// the table decides, so 0x80 becomes U+20AC.
wchar_t AnsiByteToWide(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return static_cast<wchar_t>(kCp1252High[byte - 0x80]);
    return static_cast<wchar_t>(byte);
}

// Reverses AnsiByteToWide. Codes below 0x80 and from 0xA0 to 0xFF are their own byte, and the 32
// table entries are found by linear search (U+20AC gives 0x80). Anything else, such as U+4E2D,
// becomes '?'.
char WideToAnsiByte(wchar_t c) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == code)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Writes cp in the shortest UTF-8 form without checking it, so surrogate values come out in the
// three-byte form like any other. For example, U+00E9 gives 0xC0|0x03 and 0x80|0x29, which is C3
// A9.
void AppendUtf8(std::uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one well-formed UTF-8 sequence at bytes[i]; returns its length, or 0 when it is cut off
// or ill-formed.
std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t length, std::size_t i, std::uint32_t& cp) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t need = 0;
    // lo and hi bound only the first continuation byte. They shut out overlong forms (E0 80-9F, F0
    // 80-8F), UTF-16 surrogates (ED A0-BF) and code points above 0x10FFFF (F4 90-BF). The leads
    // C0, C1 and F5-FF fall to the else branch.
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0)
            lo = 0xA0;
        else if (lead == 0xED)
            hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07;
        if (lead == 0xF0)
            lo = 0x90;
        else if (lead == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // The last byte of the sequence is at i + need, so it must lie below length; a sequence cut
    // off at the end is rejected rather than read past.
    if (i + need >= length)
        return 0;
    for (std::size_t k = 1; k <= need; ++k) {
        const unsigned char b = bytes[i + k];
        const unsigned char low = k == 1 ? lo : 0x80;
        const unsigned char high = k == 1 ? hi : 0xBF;
        if (b < low || b > high)
            return 0;
        // For example, E2 82 AC starts with cp 0x02, becomes 0x82, then 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    return need + 1;
}

locale_t UnicodeLocale() {
    // The locale is created once, on first use. If C.UTF-8 cannot be made, newlocale gives a null
    // locale and ToLower falls back to ASCII.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

// Each char becomes the wide char of the same value, so this suits only ASCII text such as digits.
twstring Widen(std::string_view ascii) {
    return twstring(std::wstring(ascii.begin(), ascii.end()));
}

template <class Int>
twstring IntegerToString(Int value) {
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    // 32 bytes hold any 64-bit integer with its sign, so to_chars has room for the int, unsigned
    // and uint64_t callers.
    if (result.ec != std::errc())
        throw twmiscException(2576, nullptr);
    return Widen(std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())));
}

} // namespace

twstring twstring::AnsiToWide(const char* text, int length) {
    twstring result;
    if (text == nullptr)
        return result;
    // A negative length means text is NUL-terminated; otherwise exactly length bytes are read,
    // embedded NULs included.
    const std::size_t count =
        length < 0 ? std::char_traits<char>::length(text) : static_cast<std::size_t>(length);
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        result.push_back(AnsiByteToWide(static_cast<unsigned char>(text[i])));
    return result;
}

std::string twstring::ToAnsi() const {
    std::string result;
    result.reserve(size());
    for (wchar_t c : *this)
        result.push_back(WideToAnsiByte(c));
    return result;
}

std::string ToAnsi(const twstring& text) {
    return text.ToAnsi();
}

twstring ToString(int value) {
    return IntegerToString(value);
}
twstring ToString(unsigned int value) {
    return IntegerToString(value);
}
twstring ToString(std::uint64_t value) {
    return IntegerToString(value);
}
twstring ToString(float value, unsigned short precision) {
    return ToString(static_cast<double>(value), precision);
}

twstring ToString(double value, unsigned short precision) {
    // A precision of 0 gives 6 decimals, so 1.5 with precision 0 or 6 both give "1.500000".
    const int decimals = precision == 0 ? 6 : precision;
    // The widest fixed-point double has 309 integral digits.
    std::string buffer(static_cast<std::size_t>(decimals) + 330, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        throw twmiscException(2576, nullptr);
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
    return Widen(buffer);
}

bool Utf32ToUtf16(const std::u32string& input, std::u16string& output) {
    output.clear();
    output.reserve(input.size());
    for (char32_t c : input) {
        const auto cp = static_cast<std::uint32_t>(c);
        // Non-surrogate code points below 0x10000 pass as one unit. Surrogate values and values
        // above 0x10FFFF become U+FFFD, so the function always returns true.
        if (cp < 0x10000 && (cp < 0xD800 || cp > 0xDFFF)) {
            output.push_back(static_cast<char16_t>(cp));
        } else if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // For example, U+1F600 gives 0xD7C0 + 0x7D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            output.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
            output.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            output.push_back(u'\xFFFD');
        }
    }
    return true;
}

bool Utf8ToUtf32(const unsigned char* bytes, std::size_t length, std::u32string& output) {
    output.clear();
    for (std::size_t i = 0; i < length;) {
        std::uint32_t cp = 0;
        const std::size_t used = DecodeUtf8(bytes, length, i, cp);
        // One ill-formed sequence fails the whole input and leaves the output empty rather than
        // partly filled.
        if (used == 0) {
            output.clear();
            return false;
        }
        output.push_back(static_cast<char32_t>(cp));
        i += used;
    }
    return true;
}

bool Utf16UnitToUtf8(std::uint16_t unit, std::string& output) {
    output.clear();
    // A high surrogate needs its partner: the caller collects the next unit and converts the pair.
    if (unit >= 0xD800 && unit <= 0xDBFF)
        return false;
    // Low surrogates are not refused here; they are written in their three-byte form.
    AppendUtf8(unit, output);
    return true;
}

bool Utf16PairToUtf8(std::uint16_t first, std::uint16_t second, std::string& output) {
    output.clear();
    if (first >= 0xD800 && first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF) {
        // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        AppendUtf8(0x10000 + ((static_cast<std::uint32_t>(first) - 0xD800) << 10) + (second - 0xDC00u),
                   output);
        return true;
    }
    // Unpaired surrogates keep their own value in the three-byte form.
    AppendUtf8(first, output);
    // A high surrogate in second may pair with the unit after it, so it is left to the caller:
    // false is returned with only first written.
    if (second >= 0xD800 && second <= 0xDBFF)
        return false;
    AppendUtf8(second, output);
    return true;
}

bool Utf32CharToUtf8(std::uint32_t codePoint, std::string& output) {
    output.clear();
    if (codePoint > 0x10FFFF)
        return false;
    AppendUtf8(codePoint, output);
    return true;
}

namespace {

// Ill-formed bytes are always 0x80 or above, because every byte below 0x80 decodes. Their escapes
// therefore fall in U+DC80-U+DCFF, which well-formed UTF-8 never yields, since ED A0-BF is
// refused.
constexpr std::uint32_t kEscapedByteBase = 0xDC00;

bool IsSurrogate(std::uint32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

// Decodes the bytes; an ill-formed byte becomes what `invalid` makes of it.
template <class Invalid>
twstring DecodeBytes(std::string_view bytes, Invalid invalid) {
    twstring out;
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        std::uint32_t cp = 0;
        const std::size_t used = DecodeUtf8(data, bytes.size(), i, cp);
        if (used == 0) {
            // Only the lead byte is consumed and decoding restarts at the next byte, so E2 82 41
            // gives two replacements and then 'A'.
            out.push_back(invalid(data[i]));
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += used;
    }
    return out;
}

// "U+D800", as character codes are written.
twstring CodePointName(std::uint32_t cp) {
    std::array<char, 16> text{};
    // %04X pads to at least four hex digits, so 0xDC80 gives "U+DC80" and 0x110000 gives
    // "U+110000".
    std::snprintf(text.data(), text.size(), "U+%04X", static_cast<unsigned>(cp));
    return Widen(text.data());
}

[[noreturn]] void RefusePath(std::wstring_view path, std::uint32_t cp) {
    const twstring what = cp == 0 ? twstring(L"a NUL character, which would end the name early")
                                  : CodePointName(cp) + L", which is no character a file name can hold";
    throw twException(0, L"The file name '" + twstring(path) +
                             L"' cannot be given to the file system: it holds " + what + L".");
}

} // namespace

std::string ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        auto cp = static_cast<std::uint32_t>(c);
        // Surrogates, including the escapes that PathFromBytes makes, become U+FFFD, so the output
        // is always well-formed UTF-8.
        if (cp > 0x10FFFF || IsSurrogate(cp))
            cp = 0xFFFD;
        AppendUtf8(cp, out);
    }
    return out;
}

twstring FromUtf8(std::string_view bytes) {
    return DecodeBytes(bytes, [](unsigned char) { return L'\xFFFD'; });
}

twstring PathFromBytes(std::string_view bytes) {
    return DecodeBytes(bytes,
                       [](unsigned char byte) { return static_cast<wchar_t>(kEscapedByteBase + byte); });
}

bool IsUtf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::uint32_t cp = 0;
    // Empty input counts as UTF-8.
    for (std::size_t i = 0, used = 0; i < bytes.size(); i += used)
        if ((used = DecodeUtf8(data, bytes.size(), i, cp)) == 0)
            return false;
    return true;
}

std::string PathToBytes(std::wstring_view path) {
    std::string out;
    out.reserve(path.size());
    for (wchar_t c : path) {
        const auto cp = static_cast<std::uint32_t>(c);
        // Escaped bytes turn back into the raw byte: PathFromBytes gives U+DCFF for 0xFF, and this
        // gives 0xFF again.
        if (cp >= kEscapedByteBase + 0x80 && cp <= kEscapedByteBase + 0xFF)
            out += static_cast<char>(cp - kEscapedByteBase);
        else if (cp == 0 || cp > 0x10FFFF || IsSurrogate(cp))
            RefusePath(path, cp);
        else
            AppendUtf8(cp, out);
    }
    return out;
}

void ToLower(std::wstring& text) {
    const locale_t locale = UnicodeLocale();
    for (wchar_t& c : text) {
        // Without the UTF-8 locale only A-Z are lowered; every other character keeps its value.
        if (locale != static_cast<locale_t>(nullptr))
            c = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale));
        else if (c < 0x80)
            c = static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c + 32 : c);
    }
}

} // namespace misc
