/*
 * Resets the base fake's model, logs each call by name and throws for names listed in failing, and
 * rejects changes made while a run is in progress. Operations and workpieces are found by
 * identifier; when one is absent, the lookup throws a library exception.
 */
#include "document/testing/FakeVornal.h"

#include <algorithm>

// Leaves calls, failing and the handler untouched, so a test can still inspect what happened
// before the clear.
void FakeVornal::Clear() {
    processes.clear();
    operations.clear();
    workpieces.clear();
    time = 0.0f;
    processNames.clear();
    channelNames.clear();
    operationTools.clear();
    moves.clear();
}

misc::twException FakeVornal::Failure(const std::string& what) {
    // Every failure of the fake is this exception with code 0 and the given text.
    return misc::twException(0, misc::twstring(what));
}

FakeVornal::~FakeVornal() {
    // The library releases its reference to the handler when it is freed.
    handler.Reset();
}

bool FakeVornal::Called(const std::string& name) const {
    return CallCount(name) > 0;
}

std::size_t FakeVornal::CallCount(const std::string& name) const {
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), name));
}

void FakeVornal::Call(const std::string& name) const {
    // The name is logged before the throw, so a failing call still counts in CallCount.
    calls.push_back(name);
    if (failing.count(name) != 0)
        throw Failure(name + " failed");
}

void FakeVornal::Change(const std::string& name) {
    // While running, the change is noted in changesInsideRun and rejected without being logged as
    // a call.
    if (running) {
        changesInsideRun.push_back(name);
        throw Failure(name + " inside the time call");
    }
    Call(name);
}

const FakeVornal::Operation& FakeVornal::FindOperation(const vnOperationID& operation) const {
    for (const Operation& o : operations)
        if (o.id == operation.GetID())
            return o;
    throw Failure("unknown operation " + std::to_string(operation.GetID()));
}

const FakeVornal::Workpiece& FakeVornal::FindWorkpiece(const vnProcessID& process,
                                                       const vnWorkpieceID& workpiece) const {
    const auto entry = workpieces.find(process.GetID());
    // Workpiece identifiers are indices into the process's vector, so 0 up to size minus one are
    // valid; a negative identifier or one equal to the size throws.
    if (entry == workpieces.end() || workpiece.GetID() < 0 ||
        workpiece.GetID() >= static_cast<int>(entry->second.size()))
        throw Failure("unknown workpiece " + std::to_string(workpiece.GetID()));
    return entry->second[static_cast<std::size_t>(workpiece.GetID())];
}
