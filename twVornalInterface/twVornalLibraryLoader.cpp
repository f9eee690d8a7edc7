/*
 * Loads the simulation library module by path, checks its version word against the interface
 * constants, resolves the create and free exports and makes the one interface object through them.
 * Every call into the module goes through CallModule and every failure through Fail; both unload
 * the module and clear the two function pointers before throwing, so the destructor never calls
 * into code that is gone. The destructor frees the object through the module first and only then
 * unloads it.
 */
#include "twVornalInterface/twVornalLibraryLoader.h"

#include "misc/twException.h"
#include "misc/twTrace.h"

#include <exception>
#include <optional>

namespace {

// Default arguments are evaluated at each call site, so where is taken from the caller rather than
// from inside this helper.
void TraceLine(const misc::twstring& message, misc::twSourcePlace where = misc::twSourcePlace::Here()) {
    misc::Trace("VNInterface: ", where.file, where.line, message);
}

// "%.4d": at least four digits, zeros in front.
misc::twstring FourDigits(std::uint32_t value) {
    // Pads on the left only: 7 gives "0007", while 12345 stays "12345".
    misc::twstring digits = misc::ToString(value);
    if (digits.size() < 4)
        digits.insert(0, 4 - digits.size(), L'0');
    return digits;
}

template <class Function>
Function Export(const platform::twModule& module, const char* name) {
    // Casts the symbol's address to the export's function type; callers treat null as a missing
    // export.
    return reinterpret_cast<Function>(module.FindSymbol(name));
}

} // namespace

twVornalLibraryLoader::twVornalLibraryLoader() {
    TraceLine(L"twVornalLibraryLoader created");
}

twVornalLibraryLoader::~twVornalLibraryLoader() {
    TraceLine(L"~twVornalLibraryLoader()");
    if (manager_ != nullptr) {
        try {
            // The object is freed through the module's own function because the module's code made
            // it, and this must come before the unload below.
            free_(manager_);
        } catch (const misc::twException& e) {
            TraceLine(L"EXCEPTION: ~twVornalLibraryLoader() : FreeVornal failed: " + e.GetFullMessage());
        } catch (...) {
            TraceLine(L"EXCEPTION: ~twVornalLibraryLoader() : FreeVornal failed.");
        }
        manager_ = nullptr;
    }
    if (module_.IsLoaded()) {
        std::string reason;
        if (!module_.Unload(reason))
            TraceLine(L"WARNING: ~twVornalLibraryLoader() : free Vornal failed.");
    }
}

void twVornalLibraryLoader::Fail(const misc::twstring& message) {
    std::string ignored;
    module_.Unload(ignored);
    // Cleared so the destructor cannot reach code of the unloaded module.
    create_ = nullptr;
    free_ = nullptr;
    throw misc::twException(0, message);
}

template <class Call>
auto twVornalLibraryLoader::CallModule(const misc::twstring& name, const wchar_t* function, Call call)
    -> decltype(call()) {
    std::optional<misc::twException> failure;
    try {
        // A successful call returns here and leaves the module loaded.
        return call();
    } catch (const misc::twException& e) {
        failure.emplace(e); // the plain base: code, message and earlier errors, no code of the module
    } catch (const std::exception& e) {
        failure.emplace(0,
                        misc::twstring(function) + L" of " + name + L" failed: " + misc::FromUtf8(e.what()));
    } catch (...) {
        failure.emplace(0, misc::twstring(function) + L" of " + name + L" failed with an unknown exception.");
    }
    // The module's exception object is destroyed by now; only then may its code be unmapped.
    TraceLine(L"EXCEPTION: " + failure->GetFullMessage());
    std::string ignored;
    module_.Unload(ignored);
    create_ = nullptr;
    free_ = nullptr;
    throw *failure;
}

bool twVornalLibraryLoader::Load(misc::twstring name) {
    TraceLine(L"Initialize load " + name);

    std::string reason;
    module_ = platform::twModule::Load(misc::PathToBytes(name), reason);
    if (!module_.IsLoaded()) {
        TraceLine(L"LoadLibrary returned 0 load failed!");
        TraceLine(misc::FromUtf8(reason));
        Fail(L"The " + name + L" load failed, LoadLibrary returned 0 !");
    }

    // A module without GetVornalVersion skips the check and goes straight on to the create and
    // free exports.
    if (const auto version = Export<Vornal::GetVornalVersionFunction>(module_, "GetVornalVersion")) {
        const std::uint32_t word = CallModule(name, L"GetVornalVersion", version);
        // The word keeps the revision in bits 0 to 11, three flags in bits 13 to 15 and the
        // compiler value from bit 16 up: low bits 0x023 give revision 35, shown in the message
        // below as "0035".
        const std::uint32_t revision = word & 0xFFF;
        TraceLine(L"Dll " + name + L"  Revision " + misc::ToString(revision));
        TraceLine(L"_MSC_VER:" + misc::ToString(word >> 16) + L" TWVN_64_BIT:" +
                  misc::ToString((word >> 15) & 1) + L" TWVN_DEBUG:" + misc::ToString((word >> 14) & 1) +
                  L" TWVN_UNICODE:" + misc::ToString((word >> 13) & 1));
        if (word != Vornal::kVornalVersion) {
            TraceLine(L"Loader Revision " + misc::ToString(Vornal::kInterfaceRevision));
            TraceLine(L"Loader sub revision: " + misc::ToString(Vornal::kVornalVersion));
            // Fail never returns, so the second message is reached only when the revisions differ;
            // equal revisions with a different word mean only the flag or compiler bits differ.
            if (revision == Vornal::kInterfaceRevision)
                Fail(L"The " + name + L" (Vornal) was built with a different compiler or settings !");
            Fail(L"The " + name + L" (Vornal) was built with a different revision! The dll revision is " +
                 FourDigits(revision) + L" the Application revision is " +
                 FourDigits(Vornal::kInterfaceRevision));
        }
    }

    create_ = Export<Vornal::CreateVornalFunction>(module_, "CreateVornal");
    if (create_ == nullptr)
        Fail(L"Can't load create procedure in  " + name + L"!");
    free_ = Export<Vornal::FreeVornalFunction>(module_, "FreeVornal");
    if (free_ == nullptr)
        Fail(L"Can't load free procedures in  " + name + L"!");

    // If the call throws, manager_ is never assigned and stays null, so the destructor only
    // unloads.
    manager_ = CallModule(name, L"CreateVornal", create_);
    if (manager_ == nullptr)
        Fail(L"Create returned an emty object, " + name + L" my be corrupt !");

    if (!module_.Pin())
        TraceLine(L"WARNING: " + name + L" could not be kept mapped; objects it made must not outlive it.");
    return true;
}
