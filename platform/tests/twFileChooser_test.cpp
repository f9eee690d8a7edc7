#include "platform/twFileChooser.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using platform::FileFilter;

TEST(FileChooser, FilterSplitsIntoPairs) {
    const struct {
        const char* filter;
        std::vector<FileFilter> pairs;
    } cases[] = {
        // Ends with "||".
        {"Extensible Markup Language (*.xml)|*.xml|All Files (*.*)|*.*||",
         {{"Extensible Markup Language (*.xml)", "*.xml"}, {"All Files (*.*)", "*.*"}}},
        // Ends with a single "|".
        {"Stereo Lithography Files (*.stl)|*.stl|All Files (*.*)|*.*|",
         {{"Stereo Lithography Files (*.stl)", "*.stl"}, {"All Files (*.*)", "*.*"}}},
        // No end mark, several patterns in one entry.
        {"Programs|*.nc;*.NC", {{"Programs", "*.nc;*.NC"}}},
        // A description whose pattern is missing still offers every file.
        {"Anything", {{"Anything", "*"}}},
        {"Text||", {{"Text", "*"}}},
        {"", {}},
        {"||", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(platform::ParseFileFilter(c.filter), c.pairs);
    }
}

TEST(FileChooser, ScriptAnswersInOrderThenCancels) {
    platform::ScriptedFileChooser chooser({"/tmp/a.ipb", std::nullopt});
    const platform::FileRequest save{platform::FileDialogKind::Save, "In Process Binaries (*.ipb)|*.ipb|",
                                     "*.*", "*.ipb", false};
    const platform::FileRequest open{platform::FileDialogKind::Open, "XML|*.xml||", "xml", "*.xml", true};

    EXPECT_EQ(chooser.Choose(save), std::optional<std::string>("/tmp/a.ipb"));
    EXPECT_EQ(chooser.Choose(open), std::nullopt);
    EXPECT_EQ(chooser.Choose(open), std::nullopt);
    EXPECT_EQ(chooser.Requests(), (std::vector<platform::FileRequest>{save, open, open}));
}

TEST(FileChooser, DefaultCancelsAndInstalledChooserIsRestored) {
    const auto original = platform::GetFileChooser();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(original->Choose({platform::FileDialogKind::Save, "", "", "*.stl", false}), std::nullopt);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("*.stl"), std::string::npos);

    auto scripted =
        std::make_shared<platform::ScriptedFileChooser>(std::vector<std::optional<std::string>>{"x"});
    {
        platform::ScopedFileChooser scope(scripted);
        EXPECT_EQ(platform::GetFileChooser(), scripted);
        EXPECT_EQ(platform::GetFileChooser()->Choose({}), std::optional<std::string>("x"));
    }
    EXPECT_EQ(platform::GetFileChooser(), original);
}
