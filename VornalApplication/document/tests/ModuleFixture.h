#pragma once

#include "document/testing/RecordingHost.h"

#include "document/VornalApplicationDoc.h"

#include "misc/twString.h"
#include "platform/testing/twScriptedFileChooser.h"
#include "platform/testing/twScriptedUserMessages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The document on the real simulation library module with a recording host, after a New as the
// framework makes at start. A message the test did not ask for is a failure: the tests read what was
// shown.
class ModuleFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(doc.GetManager(), nullptr);
        ASSERT_TRUE(doc.OnNewDocument());
    }
    void TearDown() override { EXPECT_EQ(messages->Messages().size(), expectedMessages) << Shown(); }

    // The answers to the next questions, with the message of each expected.
    void Answers(std::vector<platform::Answer> answers) {
        expectedMessages = answers.size();
        messages = std::make_shared<platform::ScriptedUserMessages>(std::move(answers));
        installedMessages.emplace(messages);
    }

    // A program of examples/.
    static misc::twstring Example(const std::string& name) {
        return misc::FromUtf8(
            (std::filesystem::absolute("../../../examples") / name).lexically_normal().string());
    }
    // A program of the tests' own, in nc/.
    static misc::twstring Fixture(const std::string& name) {
        return misc::FromUtf8(std::filesystem::absolute(std::filesystem::path("nc") / name).string());
    }
    // Opens a program of examples/ and reads back its operations.
    void OpenExample(const std::string& name) { OpenProgram(Example(name)); }
    void OpenProgram(const misc::twstring& path) {
        ASSERT_TRUE(doc.OnOpenDocument(path)) << Shown();
        ASSERT_EQ(Library().GetWorkpieceCount(Vornal::vnProcessID(0)), 1);
        Library().GetOperationIDs(operations);
        ASSERT_FALSE(operations.empty());
    }

    Vornal::twVornalInterface& Library() { return *doc.GetManager(); }
    std::string Shown() const {
        std::string texts;
        for (const auto& message : messages->Messages())
            texts += message.text + "\n";
        return texts;
    }

    RecordingHost host;
    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>(
            std::vector<platform::Answer>(4, platform::Answer::Cancel));
    std::optional<platform::ScopedUserMessages> installedMessages{std::in_place, messages};
    std::size_t expectedMessages = 0;
    std::shared_ptr<platform::ScriptedFileChooser> chooser = std::make_shared<platform::ScriptedFileChooser>(
        std::vector<std::optional<std::string>>{std::filesystem::absolute("meshes/bracket.stl").string()});
    platform::ScopedFileChooser installedChooser{chooser};
    std::unique_ptr<CVornalApplicationDoc> document = std::make_unique<CVornalApplicationDoc>(&host);
    CVornalApplicationDoc& doc = *document;
    std::vector<Vornal::vnOperationID> operations;
};
