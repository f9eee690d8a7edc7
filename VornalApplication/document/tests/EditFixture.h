#pragma once

#include "document/testing/EditFakeVornal.h"
#include "document/testing/RecordingHost.h"

#include "document/VornalApplicationDoc.h"

#include "misc/twString.h"
#include "platform/twFileChooser.h"
#include "platform/twUserMessages.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A document on the fake library as property and node edits use it, with a recording host,
// scripted answers and a scripted file chooser.
class EditFixture : public ::testing::Test {
protected:
    using Entry = std::pair<std::wstring_view, twVariant>;

    static Properties Bag(std::initializer_list<Entry> entries) {
        Properties bag;
        for (const Entry& entry : entries)
            bag.Set(entry.first, entry.second);
        return bag;
    }
    // One edit as a property bar sends it, the siblings first copied so a case can reuse them.
    void Edit(const wchar_t* key, twVariant value, Properties siblings) {
        doc.OnPropertyChanged(key, std::move(value), &siblings);
    }

    void Answers(std::vector<platform::Answer> answers) {
        messages = std::make_shared<platform::ScriptedUserMessages>(std::move(answers));
        installedMessages.emplace(messages);
    }
    void Files(std::vector<std::optional<std::string>> script) {
        chooser = std::make_shared<platform::ScriptedFileChooser>(std::move(script));
        installedChooser.emplace(chooser);
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& message : messages->Messages())
            texts.push_back(message.text);
        return texts;
    }
    // A valid process named as its channel will be, with one initialised workpiece.
    void AddProcess(int id, const misc::twstring& name) {
        library.processes.push_back(id);
        library.processNames[id] = name;
        library.workpieces[id] = {FakeVornal::Workpiece{true, {}}};
        library.drawSettings[id] = Vornal::vnDrawSettings();
        Properties bag = CVornalApplicationDoc::SetDefaultProcessProperties();
        bag.Set(L"IsValid", true);
        doc.m_processSettings.Set(Vornal::vnProcessID(id), bag);
    }
    // Forgets what the set-up did, so a test sees only its edit.
    void ClearRecords() {
        library.calls.clear();
        host.calls.clear();
    }

    EditFakeVornal library;
    RecordingHost host;
    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>();
    std::optional<platform::ScopedUserMessages> installedMessages{std::in_place, messages};
    std::shared_ptr<platform::ScriptedFileChooser> chooser =
        std::make_shared<platform::ScriptedFileChooser>();
    std::optional<platform::ScopedFileChooser> installedChooser{std::in_place, chooser};
    std::unique_ptr<CVornalApplicationDoc> document = std::make_unique<CVornalApplicationDoc>(&host, library);
    CVornalApplicationDoc& doc = *document;
};
