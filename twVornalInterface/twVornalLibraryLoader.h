#pragma once

#include "twVornalInterface/twVornalInterface.h"

#include "misc/twString.h"
#include "platform/twModuleLoader.h"

// Loads the simulation library module, checks that it was built for this interface, and holds the
// one interface object it makes until the loader is destroyed. Traces every step ("VNInterface: ").
class twVornalLibraryLoader {
public:
    twVornalLibraryLoader();
    // Frees the interface object through the module and lets go of the module.
    ~twVornalLibraryLoader();
    twVornalLibraryLoader(const twVornalLibraryLoader&) = delete;
    twVornalLibraryLoader& operator=(const twVornalLibraryLoader&) = delete;

    // Called once. Returns true when the interface object exists; every failure throws
    // misc::twException with code 0, after the module was unloaded. A module that loaded is kept
    // mapped until the process ends, since objects it made may outlive it.
    bool Load(misc::twstring name);

    // The interface object, null until Load succeeded.
    Vornal::twVornalInterface* GetManager() const { return manager_; }

private:
    // Calls into the module; an exception from there leaves as a plain misc::twException, made
    // after the module's exception object is gone and the module unloaded.
    template <class Call>
    auto CallModule(const misc::twstring& name, const wchar_t* function, Call call) -> decltype(call());
    [[noreturn]] void Fail(const misc::twstring& message);

    platform::twModule module_;
    Vornal::CreateVornalFunction create_ = nullptr;
    Vornal::FreeVornalFunction free_ = nullptr;
    Vornal::twVornalInterface* manager_ = nullptr;
};
