#pragma once

#include "document/testing/DocumentFixture.h"
#include "document/testing/ImportFakeVornal.h"

#include "document/VornalApplicationDoc.h"

#include "misc/twString.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The names of the library's processes, in order.
inline std::vector<std::string> ProcessNamesOf(Vornal::twVornalInterface& library) {
    std::vector<Vornal::vnProcessID> ids;
    library.GetProcessIDs(ids);
    std::vector<std::string> names;
    for (const Vornal::vnProcessID& id : ids)
        names.push_back(misc::ToUtf8(library.GetProcessName(id)));
    return names;
}

// The message of a file command that failed: a plain message with an OK button, never a question,
// that names the file and says why; nothing offers to quit.
inline ::testing::AssertionResult IsFileFailure(const platform::ScriptedUserMessages::Message& message,
                                                const misc::twstring& path, const std::string& reason) {
    const std::string& text = message.text;
    if (!message.choices.empty())
        return ::testing::AssertionFailure() << "a question, not a message: " << text;
    if (text.find("Quit application?") != std::string::npos)
        return ::testing::AssertionFailure() << "it offers to quit: " << text;
    if (text.find("'" + misc::ToUtf8(path) + "'") == std::string::npos)
        return ::testing::AssertionFailure()
               << "the file '" << misc::ToUtf8(path) << "' is not named: " << text;
    if (text.find(reason) == std::string::npos)
        return ::testing::AssertionFailure() << "no '" << reason << "' in: " << text;
    return ::testing::AssertionSuccess();
}

// A document on the fake library as the import, the file commands and the utilities use it.
// Programs come from the fixture folder nc/ or are written into a folder of the test's own.
class ImportFixture : public DocumentFixtureOn<ImportFakeVornal> {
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
        const std::filesystem::path path = Scratch() / name;
        std::ofstream(path, std::ios::binary) << text;
        return misc::FromUtf8(path.string());
    }
    // Makes a folder in the test's own folder and gives its full path.
    misc::twstring MakeFolder(const std::string& name) {
        const std::filesystem::path path = Scratch() / name;
        std::filesystem::create_directories(path);
        return misc::FromUtf8(path.string());
    }

    const Properties& Bag(int process) const {
        return doc.m_processSettings.Get(Vornal::vnProcessID(process));
    }

private:
    const std::filesystem::path& Scratch() {
        if (scratch_.empty()) {
            const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
            scratch_ =
                std::filesystem::temp_directory_path() / ("vornal-import-" + std::to_string(::getpid()) +
                                                          "-" + test->test_suite_name() + "-" + test->name());
            std::filesystem::create_directories(scratch_);
        }
        return scratch_;
    }

    std::filesystem::path scratch_;
};
