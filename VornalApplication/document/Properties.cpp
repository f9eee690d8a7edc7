/*
 * Implements the settings bag and the document's per-process bags. Properties maps keys to
 * twVariant values and traces misses. ProcessProperties keeps one bag per process and throws a
 * twException for a process it does not hold.
 */
#include "document/Properties.h"

#include "document/AppTrace.h"
#include "document/VornalApplicationDoc.h"
#include "misc/twException.h"

#include <string>
#include <utility>

twVariant Properties::Get(std::wstring_view key) const {
    const auto entry = map_.find(key);
    // A key that holds an empty value is treated like a missing one, so both yield Error(0) after
    // the trace.
    if (entry == map_.end() || entry->second.IsEmpty()) {
        AppTrace(std::wstring(L"unknwon property : ").append(key));
        return twVariant::Error(0);
    }
    return entry->second;
}

bool Properties::Has(std::wstring_view key) const {
    // Unlike Get, this is true for a key whose stored value is empty.
    return map_.find(key) != map_.end();
}

twVariant Properties::Set(std::wstring_view key, twVariant value) {
    const auto entry = map_.insert_or_assign(misc::twstring(key), std::move(value)).first;
    return entry->second;
}

namespace {

[[noreturn]] void ThrowNoBag(const Vornal::vnProcessID& process) {
    throw misc::twException(0, L"PropertyList ID (" + std::to_wstring(process.GetID()) + L") not valid!");
}

} // namespace

std::vector<Vornal::vnProcessID> CVornalApplicationDoc::ProcessProperties::GetIDs() const {
    std::vector<Vornal::vnProcessID> ids;
    ids.reserve(bags_.size());
    for (const auto& [process, bag] : bags_)
        ids.push_back(process);
    return ids;
}

Properties& CVornalApplicationDoc::ProcessProperties::Get(const Vornal::vnProcessID& process) {
    // Reuses the const lookup. The object is non-const here, so the cast removes only the const
    // that as_const added.
    return const_cast<Properties&>(std::as_const(*this).Get(process));
}

const Properties& CVornalApplicationDoc::ProcessProperties::Get(const Vornal::vnProcessID& process) const {
    const auto entry = bags_.find(process);
    if (entry == bags_.end())
        ThrowNoBag(process);
    return entry->second;
}

void CVornalApplicationDoc::ProcessProperties::Set(const Vornal::vnProcessID& process, Properties bag) {
    // try_emplace leaves an existing bag untouched, so a second Set for the same process changes
    // nothing.
    bags_.try_emplace(process, std::move(bag));
}

bool CVornalApplicationDoc::ProcessProperties::Has(const Vornal::vnProcessID& process) const {
    return bags_.find(process) != bags_.end();
}

void CVornalApplicationDoc::ProcessProperties::Remove(const Vornal::vnProcessID& process) {
    // Removing a process that has no bag throws rather than being ignored.
    if (bags_.erase(process) == 0)
        ThrowNoBag(process);
}
