#include "document/Properties.h"

#include "document/AppTrace.h"

#include <string>

twVariant Properties::Get(std::wstring_view key) const {
    const auto entry = map_.find(key);
    if (entry == map_.end() || entry->second.IsEmpty()) {
        AppTrace(std::wstring(L"unknwon property : ").append(key));
        return twVariant::Error(0);
    }
    return entry->second;
}

bool Properties::Has(std::wstring_view key) const {
    return map_.find(key) != map_.end();
}

twVariant Properties::Set(std::wstring_view key, twVariant value) {
    const auto entry = map_.insert_or_assign(misc::twstring(key), std::move(value)).first;
    return entry->second;
}
