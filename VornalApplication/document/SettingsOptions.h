#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

// A text-valued setting holds one text of its option list; the simulation library knows the same
// choice by a number. Texts compare exactly.
struct twSettingOption {
    std::wstring_view text;
    int number;
};

class twOptionList {
public:
    constexpr explicit twOptionList(std::span<const twSettingOption> options) : options_(options) {}

    constexpr std::optional<int> NumberOf(std::wstring_view text) const {
        for (const twSettingOption& option : options_)
            if (option.text == text)
                return option.number;
        return std::nullopt;
    }
    constexpr std::optional<std::wstring_view> TextOf(int number) const {
        for (const twSettingOption& option : options_)
            if (option.number == number)
                return option.text;
        return std::nullopt;
    }
    // In the order a list of choices offers them.
    constexpr std::span<const twSettingOption> Options() const { return options_; }

private:
    std::span<const twSettingOption> options_;
};

namespace SettingsOptions {

inline constexpr std::array<twSettingOption, 3> DataModelOptions{
    {{L"Auto", 0}, {L"3-axis", 1}, {L"5-axis", 2}}};
inline constexpr std::array<twSettingOption, 4> AccuracyOptions{
    {{L"Custom", 0}, {L"Low", 1}, {L"Medium", 2}, {L"High", 3}}};
inline constexpr std::array<twSettingOption, 4> DrawModeOptions{
    {{L"default", 0}, {L"Operation", 2}, {L"Deviation", 3}, {L"Wire", 4}}};
inline constexpr std::array<twSettingOption, 3> CollisionModeOptions{
    {{L"disabled", 0}, {L"cut", 1}, {L"check collision", 2}}};
inline constexpr std::array<twSettingOption, 6> NodeTypeOptions{{{L"NT_NONE", 0},
                                                                 {L"NT_FREE", 1},
                                                                 {L"NT_TOOL", 2},
                                                                 {L"NT_PROCESS", 3},
                                                                 {L"NT_MESHCHAIN", 4},
                                                                 {L"NT_AXIS", 5}}};

inline constexpr twOptionList DataModel{DataModelOptions};
inline constexpr twOptionList Accuracy{AccuracyOptions};
inline constexpr twOptionList DrawMode{DrawModeOptions};
inline constexpr twOptionList CollisionMode{CollisionModeOptions};
inline constexpr twOptionList NodeType{NodeTypeOptions};

// The library also colours by operation under draw mode 1, which has no text of its own; a number
// the list does not know shows as "default".
constexpr std::wstring_view DrawModeText(int libraryNumber) {
    if (libraryNumber == 1)
        return L"Operation";
    return DrawMode.TextOf(libraryNumber).value_or(L"default");
}

} // namespace SettingsOptions
