#pragma once

#include "document/testing/FakeVornal.h"
#include "document/testing/RecordingHost.h"

#include "document/VornalApplicationDoc.h"
#include "document/vnEventHandler.h"

#include "platform/testing/twScriptedFileChooser.h"
#include "platform/testing/twScriptedUserMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A document on a fake library, with a recording host that has a main window, questions answered
// from a script (the default button once the script is used up) and file dialogs answered from a
// script. The library is the fake the tests need.
template <class Library>
class DocumentFixtureOn : public ::testing::Test {
protected:
    // The answers to the next questions, in order.
    void Answers(std::vector<platform::Answer> answers) {
        messages = std::make_shared<platform::ScriptedUserMessages>(std::move(answers));
        installed.emplace(messages);
    }
    // The paths the next file dialogs choose, in order (none: cancelled).
    void Choose(std::vector<std::optional<std::string>> paths) {
        chooser = std::make_shared<platform::ScriptedFileChooser>(std::move(paths));
        installedChooser.emplace(chooser);
    }
    // The texts of every message and question so far.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const auto& message : messages->Messages())
            texts.push_back(message.text);
        return texts;
    }
    // A process of the library with a default settings bag, marked valid.
    void AddProcess(int id) {
        library.processes.push_back(id);
        Properties bag = CVornalApplicationDoc::SetDefaultProcessProperties();
        bag.Set(L"IsValid", true);
        doc.m_processSettings.Set(Vornal::vnProcessID(id), bag);
    }
    vnEventHandler& Handler() { return *doc.m_eventHandler; }

    Library library;
    RecordingHost host;
    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>();
    std::optional<platform::ScopedUserMessages> installed{std::in_place, messages};
    std::shared_ptr<platform::ScriptedFileChooser> chooser =
        std::make_shared<platform::ScriptedFileChooser>();
    std::optional<platform::ScopedFileChooser> installedChooser{std::in_place, chooser};
    std::unique_ptr<CVornalApplicationDoc> document = std::make_unique<CVornalApplicationDoc>(&host, library);
    CVornalApplicationDoc& doc = *document;
};

using DocumentFixture = DocumentFixtureOn<FakeVornal>;

inline Vornal::vnSimulationEvent MakeEvent(std::int32_t kind, int process = 0, int operation = 2,
                                           int move = 3) {
    Vornal::vnSimulationEvent event;
    event.kind = kind;
    event.process = Vornal::vnProcessID(process);
    event.operation = Vornal::vnOperationID(operation);
    event.move = Vornal::vnMoveID(move);
    event.time = 1.5f;
    event.positionInMove = 0.25f;
    return event;
}
