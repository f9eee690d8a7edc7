#pragma once

#include "document/twPropertyGrid.h"

#include "twVornalInterface/vnTypes.h"

#include <initializer_list>
#include <optional>

class CVornalApplicationDoc;
enum class SettingGroup;

// What the simulation properties bar shows for the current selection (the document's and the
// view's settings, the selected process, synchronous position and its operations, the picked
// points) and how it hands the user's edits on, without a window.
class twSimulationProperties {
public:
    void SetDocument(CVornalApplicationDoc* document) { document_ = document; }
    void SetDispatch(twPropertyDispatch dispatch) { dispatch_ = std::move(dispatch); }
    twPropertyGrid& Grid() { return grid_; }
    const twPropertyGrid& Grid() const { return grid_; }

    // Rebuilds the grid; what the library or a bag throws leaves with the groups built so far.
    void SetupProperties(SimulationIndex index);
    void ClearProperties() { grid_.ClearProperties(); }

    // The user has changed the item's value. 1 without a document, else 0. Never throws.
    int OnPropertyChanged(twGridItem* item);
    int ChangePropertyValue(twGridItem* item, twVariant value);

    // Brings the process group's items that follow other settings up to date with its settings.
    void SetProcessProperty(const Vornal::vnProcessID& process);

private:
    void AddSimulationProperties();
    void AddViewProperties();
    void AddDeviationProperties();
    void AddSystemInformationProperties();
    // Top-level groups of the document's settings, in order.
    void AddSettingGroups(std::initializer_list<SettingGroup> groups);
    void AddProcessProperties(const SimulationIndex& index);
    void AddWorkpieceOriginProperties(const SimulationIndex& index, twGridItem& parent);
    void AddWorkpieceColorProperties(twGridItem& parent, const Vornal::vnProcessID& process);
    void AddStockEdgeProperties(const SimulationIndex& index, twGridItem& parent);
    void AddFixtureProperties(const SimulationIndex& index, twGridItem& parent);
    void AddSynchronousPositionProperties(const Vornal::vnSynchronousPosition& position);
    void AddOperationProperties(const Vornal::vnOperationID& operation);
    void AddSelectedPointProperties();

    // A valid process of the document; false without a document.
    bool ShowsProcess(const Vornal::vnProcessID& process) const;
    // Gathering and grid-only changes before the dispatch; false when nothing is dispatched.
    bool Prepare(const misc::twstring& key, twGridItem& item, Properties& bag);
    void AfterDispatch(const misc::twstring& key, twGridItem* item, std::uint64_t generation,
                       const Properties& bag);
    // The value an item of that key shows once an edit has been handled: the process's or the
    // document's setting, an operation's start as the library has it; none for commands and for
    // values that wait for another item ("Set Origin").
    std::optional<twVariant> ValueInForce(const misc::twstring& key, const Vornal::vnProcessID& process,
                                          const Vornal::vnOperationID& operation) const;

    CVornalApplicationDoc* document_ = nullptr;
    twPropertyDispatch dispatch_;
    twPropertyGrid grid_;
};
