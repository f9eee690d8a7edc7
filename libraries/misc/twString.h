#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace misc {

// The libraries' text type: a wide string of code points. The narrow member is never a second copy
// of the text; every constructor and every assignment of the text leave it empty.
class twstring : public std::wstring {
public:
    twstring() = default;
    twstring(const wchar_t* text) : std::wstring(text ? text : L"") {}
    twstring(const std::wstring& text) : std::wstring(text) {}
    twstring(std::wstring&& text) noexcept : std::wstring(std::move(text)) {}
    twstring(std::wstring_view text) : std::wstring(text) {}
    twstring(const wchar_t* text, size_type count) : std::wstring(text, count) {}
    twstring(size_type count, wchar_t c) : std::wstring(count, c) {}
    template <class It>
    twstring(It first, It last) : std::wstring(first, last) {}
    // Narrow text is ANSI (Windows-1252).
    twstring(const char* text) : std::wstring(AnsiToWide(text, -1)) {}
    twstring(const std::string& text)
        : std::wstring(AnsiToWide(text.data(), static_cast<int>(text.size()))) {}

    twstring(const twstring& other) : std::wstring(other) {}
    twstring(twstring&& other) noexcept : std::wstring(std::move(other)) {}
    twstring& operator=(const twstring& other) {
        std::wstring::operator=(other);
        narrow.clear();
        return *this;
    }
    twstring& operator=(twstring&& other) noexcept {
        std::wstring::operator=(std::move(other));
        narrow.clear();
        return *this;
    }
    twstring& operator=(const std::wstring& text) {
        std::wstring::operator=(text);
        narrow.clear();
        return *this;
    }
    twstring& operator=(const wchar_t* text) {
        std::wstring::operator=(text ? text : L"");
        narrow.clear();
        return *this;
    }

    // length -1: NUL-terminated. A null text gives an empty string.
    static twstring AnsiToWide(const char* text, int length);
    std::string ToAnsi() const;
    twstring Substring(size_type position, size_type count = npos) const {
        return twstring(substr(position, count));
    }

    const std::string& Narrow() const { return narrow; }

private:
    std::string narrow;
};

std::string ToAnsi(const twstring& text);

// Number to text, independent of the process locale. Precision 0 means six decimals.
twstring ToString(int value);
twstring ToString(unsigned int value);
twstring ToString(double value, unsigned short precision = 0);
twstring ToString(float value, unsigned short precision = 0);
twstring ToString(std::uint64_t value);

// Unicode conversions. wchar_t holds code points, so UTF-16 is explicit where a format fixes it.
bool Utf32ToUtf16(const std::u32string& input, std::u16string& output);
bool Utf8ToUtf32(const unsigned char* bytes, std::size_t length, std::u32string& output);
bool Utf16UnitToUtf8(std::uint16_t unit, std::string& output);
bool Utf16PairToUtf8(std::uint16_t first, std::uint16_t second, std::string& output);
bool Utf32CharToUtf8(std::uint32_t codePoint, std::string& output);

// Wide text and UTF-8, the encoding of messages and of the trace output. Invalid UTF-8 bytes,
// surrogates and code points beyond Unicode become U+FFFD: the result is always valid text. Paths
// never go through these (see below).
std::string ToUtf8(std::wstring_view text);
twstring FromUtf8(std::string_view bytes);

// A file name is bytes, not text: the file system takes any byte but '/' and NUL, so a name need not
// be valid UTF-8, and one turned into U+FFFD names another file. Each byte that is not part of a
// well-formed UTF-8 sequence becomes the lone surrogate U+DC80 + (byte - 0x80), which no decoded
// text holds, and goes back to that same byte; all else is UTF-8 as above. Shown to the user
// (ToUtf8), such a byte reads as U+FFFD.
twstring PathFromBytes(std::string_view bytes);
// Whether the bytes are well-formed UTF-8 throughout (a name that text can show as it is).
bool IsUtf8(std::string_view bytes);
// Throws misc::twException naming the path when it holds what no file name can carry: a NUL (it
// would end the name early), any other surrogate or a value beyond Unicode.
std::string PathToBytes(std::wstring_view path);

// Lower-cases in place with a fixed Unicode mapping, whatever the process locale is.
void ToLower(std::wstring& text);

} // namespace misc
