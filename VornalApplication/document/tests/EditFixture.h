#pragma once

#include "document/testing/DocumentFixture.h"
#include "document/testing/EditFakeVornal.h"

#include "document/VornalApplicationDoc.h"

#include "misc/twString.h"

#include <initializer_list>
#include <string>
#include <utility>

// A document on the fake library as property and node edits use it.
class EditFixture : public DocumentFixtureOn<EditFakeVornal> {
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
    // A valid process named as its channel will be, with one initialised workpiece.
    void AddProcess(int id, const misc::twstring& name) {
        DocumentFixtureOn::AddProcess(id);
        library.processNames[id] = name;
        library.workpieces[id] = {FakeVornal::Workpiece{true, {}}};
        library.drawSettings[id] = Vornal::vnDrawSettings();
    }
    // Forgets what the set-up did, so a test sees only its edit.
    void ClearRecords() {
        library.calls.clear();
        host.calls.clear();
    }
};
