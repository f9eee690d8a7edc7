/*
 * Tests the recent-file menu text. RecentFileLabel puts an accelerator, '&' and a one-based
 * number, before the path that ShortenedPath cuts to at most sixty shown characters, keeping the
 * leading folder and the end of the file name. Middle folders give way to "..." first; a name too
 * long on its own loses its middle but keeps its extension. Lengths count characters rather than
 * UTF-8 bytes. Each '&' is doubled in the label so the menu shows it, yet it counts once.
 */
#include "twVNRecentFileLabel.h"

#include "misc/twString.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <set>
#include <string>

namespace {

// The bracket's long name and the paths built from it, to keep the cases' lines readable.
const std::wstring LongName = L"bracket_with_a_very_long_descriptive_name_for_the_customer_op2.vnap";

struct LabelCase {
    const char* name;
    std::wstring path;
    // The menu text, as UTF-8.
    std::string label;
    // Zero-based position in the list; the label shows it plus one, so 5 gives "&6".
    std::size_t index = 0;
    // Lets GoogleTest print a failing case by its name instead of its bytes.
    friend void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }
};

class RecentFileMenuText : public ::testing::TestWithParam<LabelCase> {};

TEST_P(RecentFileMenuText, KeepsTheStartAndTheFileNameInSixtyCharacters) {
    EXPECT_EQ(RecentFileLabel(GetParam().index, GetParam().path).utf8_string(), GetParam().label);
}

// Worked lengths: "AtTheLimit" is exactly sixty characters and stays whole, while one more
// character in "OneOver" turns "/user" into "/...". In "LongFirstFolder" the kept "/", the 51
// 'k's, "..." and "/x.nc" make 1 + 51 + 3 + 5 = 60. In "ExtensionLongerThanHalfTheName", "/work/"
// plus 26, 3 and 25 characters also make 60. A byte that is not UTF-8 shows as the replacement
// character.
INSTANTIATE_TEST_SUITE_P(
    Paths, RecentFileMenuText,
    ::testing::Values(
        LabelCase{"Short", L"/work/part.nc", "&1 /work/part.nc"},
        LabelCase{"NumberedFromOne", L"/work/part.nc", "&6 /work/part.nc", 5},
        LabelCase{"DeepFolders", L"/home/user/Documents/cnc-projects/customer/2026/bracket_finish.vnap",
                  "&1 /home/.../cnc-projects/customer/2026/bracket_finish.vnap"},
        LabelCase{"AtTheLimit", L"/home/user/cnc/customer/2026/bracket_finish_rough_v2_ab.vnap",
                  "&1 /home/user/cnc/customer/2026/bracket_finish_rough_v2_ab.vnap"},
        LabelCase{"OneOver", L"/home/user/cnc/customer/2026/bracket_finish_rough_v2_abc.vnap",
                  "&1 /home/.../cnc/customer/2026/bracket_finish_rough_v2_abc.vnap"},
        LabelCase{"LongFileNameKeepsItsExtension", L"/home/user/projects/" + LongName,
                  "&1 /home/.../bracket_with_a_very_l..._for_the_customer_op2.vnap"},
        LabelCase{"ShortFolderRatherThanTheMark", L"/home/a/" + LongName,
                  "&1 /home/a/bracket_with_a_very_lo...e_for_the_customer_op2.vnap"},
        LabelCase{"InTheRootFolder", L"/" + LongName,
                  "&1 /bracket_with_a_very_long_d...name_for_the_customer_op2.vnap"},
        LabelCase{"WithoutAnyFolder", LongName,
                  "&1 bracket_with_a_very_long_d..._name_for_the_customer_op2.vnap"},
        LabelCase{"LongFirstFolder", L"/" + std::wstring(80, L'k') + L"/x.nc",
                  "&1 /" + std::string(51, 'k') + ".../x.nc"},
        LabelCase{"ExtensionLongerThanHalfTheName",
                  L"/work/" + std::wstring(40, L'n') + L"." + std::wstring(40, L'e'),
                  "&1 /work/" + std::string(26, 'n') + "..." + std::string(25, 'e')},
        LabelCase{"CharactersCountedNotBytes",
                  L"/home/user/加工プログラム/顧客/2026/ブラケット仕上げ_bracket_finish_v2ab.vnap",
                  "&1 /home/user/加工プログラム/顧客/2026/ブラケット仕上げ_bracket_finish_v2ab.vnap"},
        LabelCase{"NonAsciiFolders", L"/home/jürgen/Aufträge/Kunde Müller/2026/Halterung_Schlichten_ß.vnap",
                  "&1 /home/.../Kunde Müller/2026/Halterung_Schlichten_ß.vnap"},
        LabelCase{"NonAsciiNameCut", L"/図面/" + std::wstring(70, L'図') + L".nc",
                  "&1 /図面/" + misc::ToUtf8(std::wstring(25, L'図')) + "..." +
                      misc::ToUtf8(std::wstring(25, L'図')) + ".nc"},
        LabelCase{"ByteThatIsNotUtf8", misc::PathFromBytes("/work/caf\xE9.nc"), "&1 /work/caf\uFFFD.nc"},
        LabelCase{"AmpersandsShownAsThemselves", L"/work/R&D/a & b.nc", "&2 /work/R&&D/a && b.nc", 1},
        // '&' counts once, as it shows, not as the two characters that show it.
        LabelCase{"AmpersandsAtTheLimit", L"/home/user/R&D/customer/2026/bracket & clamp_finish_v2a.vnap",
                  "&3 /home/user/R&&D/customer/2026/bracket && clamp_finish_v2a.vnap", 2},
        LabelCase{"AmpersandsInACutPath",
                  L"/home/user/R&D/cnc-projects/customer/2026/bracket & clamp_finish_v2a & more.vnap",
                  "&1 /home/.../2026/bracket && clamp_finish_v2a && more.vnap"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files of one deep folder differ only in their names' ends: each keeps its own label.
TEST(RecentFileMenuTexts, OfFilesInOneDeepFolderDiffer) {
    const std::wstring folder = L"/home/user/Documents/cnc-projects/customer/2026/";
    // The stems are a short one whose folders get cut, and the long name without its closing
    // "2.vnap". In the second, the loop's number lands just before the extension of a name that
    // must itself be cut.
    for (const std::wstring& stem :
         {std::wstring(L"bracket_finish_op"), LongName.substr(0, LongName.size() - 6)}) {
        std::set<std::string> labels;
        for (int op = 1; op <= 6; ++op) {
            const misc::twstring path = folder + stem + std::to_wstring(op) + L".vnap";
            const misc::twstring shown = ShortenedPath(path);
            // The limit holds for the shortened path; the label adds "&1 " in front of it.
            EXPECT_LE(shown.size(), 60u) << misc::ToUtf8(shown);
            EXPECT_TRUE(shown.starts_with(L"/home/")) << misc::ToUtf8(shown);
            // The number is the only difference between the six names, so it must survive in the
            // kept end.
            EXPECT_TRUE(shown.ends_with(std::to_wstring(op) + L".vnap")) << misc::ToUtf8(shown);
            labels.insert(RecentFileLabel(0, path).utf8_string());
        }
        // Six different numbers must give six distinct labels.
        EXPECT_EQ(labels.size(), 6u);
    }
}

} // namespace
