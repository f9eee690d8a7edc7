/*
 * Tests filter parsing, the choice of save extension, the scripted chooser and the process-wide
 * chooser slot. The first two tests are tables, each row traced through ParseFileFilter or
 * SaveExtension. The scripted test checks that answers are used in order and that every request is
 * recorded, including those that come after the script runs out. The last test checks that the
 * default chooser cancels and names the request on standard error, and that a scoped install puts
 * back the very same pointer.
 */
#include "platform/testing/twScriptedFileChooser.h"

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
        // Example: "Text||" splits into "Text", "" and "". The trailing empties are dropped, and
        // the lone description gets "*". "||" leaves no parts at all, so it gives no pairs.
        EXPECT_EQ(platform::ParseFileFilter(c.filter), c.pairs);
    }
}

// The requests of the program's three save dialogs, with the extension a name typed without one gets.
TEST(FileChooser, SaveExtensionFollowsTheChosenFileType) {
    // With type 0 chosen, its first pattern "*.vnap" names "vnap". The other patterns after ';'
    // are never looked at.
    const platform::FileRequest simulation{platform::FileDialogKind::Save,
                                           "Simulations (*.vnap/*.ipwm/*.nc)|*.vnap;*.ipwm;*.nc||", "vnap",
                                           "", false};
    // The filter has no end mark. When "All Files" (pattern "*") is chosen it names nothing, so
    // the default "*.stl" supplies "stl".
    const platform::FileRequest stock{platform::FileDialogKind::Save,
                                      "Stereo Lithography Files (*.stl)|*.stl|All Files (*.*)|*", "", "*.stl",
                                      false};
    // The default "*.*" names nothing, and neither does "All Files". Both the chosen-1 and the
    // out-of-range-7 rows therefore fall through to the first pair that names an extension,
    // "*.ipb".
    const platform::FileRequest recording{platform::FileDialogKind::Save,
                                          "In Process Binaries (*.ipb)|*.ipb|All Files (*.*)|*.*|", "*.*",
                                          "*.ipb", false};
    // An out-of-range choice (5) skips to the default ".obj" before the pair list is tried. That
    // is why the answer is "obj" rather than "stl".
    const platform::FileRequest meshes{platform::FileDialogKind::Save, "Meshes|*.stl|Text|*.txt||", ".obj",
                                       "", false};
    // Every pattern and the default are "*.*", so no step finds an extension and the result is
    // empty.
    const platform::FileRequest anything{platform::FileDialogKind::Save, "All Files (*.*)|*.*||", "*.*", "",
                                         false};
    const struct {
        const char* name;
        const platform::FileRequest& request;
        std::size_t chosen;
        std::string extension;
    } cases[] = {
        {"simulation", simulation, 0, "vnap"},
        {"stock", stock, 0, "stl"},
        {"stock, all files chosen", stock, 1, "stl"},
        {"recording", recording, 0, "ipb"},
        {"recording, all files chosen", recording, 1, "ipb"},
        {"recording, no filter chosen", recording, 7, "ipb"},
        {"second type chosen", meshes, 1, "txt"},
        {"default before the first type", meshes, 5, "obj"},
        {"nothing names one", anything, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::SaveExtension(c.request, c.chosen), c.extension);
    }
}

TEST(FileChooser, ScriptAnswersInOrderThenCancels) {
    // A nullopt entry in the script stands for the user cancelling. The third call runs past the
    // two-entry script and also cancels.
    platform::ScriptedFileChooser chooser({"/tmp/a.ipb", std::nullopt});
    const platform::FileRequest save{platform::FileDialogKind::Save, "In Process Binaries (*.ipb)|*.ipb|",
                                     "*.*", "*.ipb", false};
    const platform::FileRequest open{platform::FileDialogKind::Open, "XML|*.xml||", "xml", "*.xml", true};

    EXPECT_EQ(chooser.Choose(save), std::optional<std::string>("/tmp/a.ipb"));
    EXPECT_EQ(chooser.Choose(open), std::nullopt);
    EXPECT_EQ(chooser.Choose(open), std::nullopt);
    // Every request is recorded in call order, including the one answered after the script ran
    // out.
    EXPECT_EQ(chooser.Requests(), (std::vector<platform::FileRequest>{save, open, open}));
}

TEST(FileChooser, DefaultCancelsAndInstalledChooserIsRestored) {
    const auto original = platform::GetFileChooser();
    ::testing::internal::CaptureStderr();
    // "*.stl" sits in the initialName field, and the cancelling chooser writes that name into its
    // line on standard error.
    EXPECT_EQ(original->Choose({platform::FileDialogKind::Save, "", "", "*.stl", false}), std::nullopt);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("*.stl"), std::string::npos);

    auto scripted =
        std::make_shared<platform::ScriptedFileChooser>(std::vector<std::optional<std::string>>{"x"});
    {
        platform::ScopedFileChooser scope(scripted);
        EXPECT_EQ(platform::GetFileChooser(), scripted);
        // Even a default-constructed request gets the scripted answer.
        EXPECT_EQ(platform::GetFileChooser()->Choose({}), std::optional<std::string>("x"));
    }
    // Leaving the scope restores the exact object that was installed before, not a fresh default.
    EXPECT_EQ(platform::GetFileChooser(), original);
}
