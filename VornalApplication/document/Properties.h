#pragma once

#include "document/twVariant.h"
#include "misc/twString.h"

#include <map>
#include <string_view>

// Orders keys as their UTF-16 code units compare, the order in which the settings have always been
// listed: wide strings here hold code points, so characters above U+FFFF (two units there, a lead
// unit from D800) sort between U+D7FF and U+E000 instead of after U+FFFF.
struct twUtf16KeyLess {
    using is_transparent = void;

    static constexpr char32_t Weight(wchar_t c) {
        const auto point = static_cast<char32_t>(c);
        if (point >= 0xE000 && point <= 0xFFFF)
            return point + 0x200000;
        return point;
    }
    bool operator()(std::wstring_view a, std::wstring_view b) const {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < common; ++i)
            if (a[i] != b[i])
                return Weight(a[i]) < Weight(b[i]);
        return a.size() < b.size();
    }
};

namespace VerifierUtil {

// A keyed collection of values. Never deleted through this base, hence the protected destructor.
template <class Key, class Value, class Compare = std::less<Key>>
class twProperties {
public:
    using Map = std::map<Key, Value, Compare>;

    virtual Map& GetMap() { return map_; }
    const Map& GetMap() const { return map_; }

protected:
    twProperties() = default;
    twProperties(const twProperties&) = default;
    twProperties& operator=(const twProperties&) = default;
    twProperties(twProperties&&) = default;
    twProperties& operator=(twProperties&&) = default;
    ~twProperties() = default;

    Map map_;
};

} // namespace VerifierUtil

// A bag of settings: wide-string keys, compared exactly (case and blanks count), to values that
// keep the type they were stored with. Reading a key that is not there is not an error in itself:
// it is traced and yields an error value, which fails only when someone converts it.
class Properties : public VerifierUtil::twProperties<misc::twstring, twVariant, twUtf16KeyLess> {
public:
    Properties() = default;

    // A copy of the stored value; for a missing or empty entry a trace line and twVariant::Error(0).
    twVariant Get(std::wstring_view key) const;
    bool Has(std::wstring_view key) const;
    // Replaces the whole entry, so the key holds the type of its last Set. Returns the stored value.
    twVariant Set(std::wstring_view key, twVariant value);
};
