#pragma once

#include "document/testing/ImportFakeVornal.h"
#include "document/testing/RecordingHost.h"

#include "document/VornalApplicationDoc.h"
#include "document/vnEventHandler.h"

#include "misc/twString.h"
#include "platform/twFileChooser.h"
#include "platform/twUserMessages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A document on the fake library as the import, the file commands and the utilities use it, with
// a recording host, scripted answers and a scripted file chooser. Programs come from the fixture
// folder nc/ or are written into a folder of the test's own.
class ImportFixture : public ::testing::Test {
protected:
    ~ImportFixture() override {
        std::error_code ignored;
        if (!scratch_.empty())
            std::filesystem::remove_all(scratch_, ignored);
    }

    // The full path of a fixture program or mesh.
    static misc::twstring Fixture(const std::string& name) {
        return misc::FromUtf8(std::filesystem::absolute(std::filesystem::path("nc") / name).string());
    }
    static misc::twstring Example(const std::string& name) {
        return misc::FromUtf8(
            std::filesystem::absolute(std::filesystem::path("..") / ".." / ".." / "examples" / name)
                .lexically_normal()
                .string());
    }
    // Writes a file into the test's own folder and gives its full path.
    misc::twstring Write(const std::string& name, const std::string& text) {
        if (scratch_.empty()) {
            const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
            scratch_ =
                std::filesystem::temp_directory_path() / ("vornal-import-" + std::to_string(::getpid()) +
                                                          "-" + test->test_suite_name() + "-" + test->name());
            std::filesystem::create_directories(scratch_);
        }
        const std::filesystem::path path = scratch_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return misc::FromUtf8(path.string());
    }

    void Answers(std::vector<platform::Answer> answers) {
        messages = std::make_shared<platform::ScriptedUserMessages>(std::move(answers));
        installedMessages.emplace(messages);
    }
    void Choose(std::vector<std::optional<std::string>> paths) {
        chooser = std::make_shared<platform::ScriptedFileChooser>(std::move(paths));
        installedChooser.emplace(chooser);
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& message : messages->Messages())
            texts.push_back(message.text);
        return texts;
    }
    const Properties& Bag(int process) const {
        return doc.m_processSettings.Get(Vornal::vnProcessID(process));
    }

    ImportFakeVornal library;
    RecordingHost host;
    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>();
    std::optional<platform::ScopedUserMessages> installedMessages{std::in_place, messages};
    std::shared_ptr<platform::ScriptedFileChooser> chooser =
        std::make_shared<platform::ScriptedFileChooser>();
    std::optional<platform::ScopedFileChooser> installedChooser{std::in_place, chooser};
    std::unique_ptr<CVornalApplicationDoc> document = std::make_unique<CVornalApplicationDoc>(&host, library);
    CVornalApplicationDoc& doc = *document;

private:
    std::filesystem::path scratch_;
};
