/*
 * Seeds settings from the one settings table. The document bag gets each row that
 * SettingsTable::InNewBag admits for the document scope, and then build facts from BuildInfo
 * overwrite their keys. A process bag is built the same way for the process scope and returned by
 * value.
 */
#include "document/VornalApplicationDoc.h"

#include "document/SettingsKeys.h"
#include "document/SettingsTable.h"
#include "twBuildInfo.h"

#include <cstdio>
#include <string>

namespace {

namespace Key = SettingsKeys;

misc::twstring Widened(std::string_view text) {
    // The build texts are ASCII; widening them unit by unit keeps them exactly.
    return misc::twstring(std::wstring(text.begin(), text.end()));
}

// The defaults of every row of the scope.
void SetDefaults(Properties& bag, SettingScope scope) {
    for (const twSettingDef& row : SettingsTable::Rows())
        if (SettingsTable::InNewBag(row, scope))
            bag.Set(row.key, SettingsTable::Initial(row));
}

} // namespace

void CVornalApplicationDoc::SetDefaultProperties() {
    // Any default a row gives a build key is overwritten, because the system information is
    // written after the defaults.
    SetDefaults(m_settings, SettingScope::Document);
    SetSystemInformation();
}

void CVornalApplicationDoc::SetSystemInformation() {
    char date[48];
    // The text is day, month and year in that order inside parentheses; 48 bytes hold three ints
    // of any size with the dots and parentheses, and snprintf would truncate rather than overrun.
    std::snprintf(date, sizeof date, "(%d.%d.%d)", BuildInfo::Day, BuildInfo::Month, BuildInfo::Year);
    const std::string revision = std::string("Revision: ") + BuildInfo::Revision + ", " + BuildInfo::Platform;
    const std::string buildpath = std::string(BuildInfo::SourceAddress) + "@" + BuildInfo::Revision;

    m_settings.Set(Key::BuildDate, Widened(date));
    m_settings.Set(Key::Revision, Widened(revision));
    m_settings.Set(Key::Buildpath, Widened(buildpath));
    m_settings.Set(Key::WPO, Widened("off"));
    m_settings.Set(Key::WCharType, Widened("N/A"));
    m_settings.Set(Key::Configuration, Widened("ReleaseUnicode"));
    m_settings.Set(Key::Plattform, Widened(BuildInfo::Platform));
}

Properties CVornalApplicationDoc::SetDefaultProcessProperties() {
    Properties bag;
    SetDefaults(bag, SettingScope::Process);
    return bag;
}
