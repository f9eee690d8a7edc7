/*
 * Implements collision checking flags, scene membership and safety distances for tools, workpieces
 * (processes) and mesh chains. Setters find the object by id, throw through Require when it is
 * unknown, and write that object's twCollisionSettings; the Is… queries return false for an
 * unknown id instead. Enabling checks the distances but keeps any list the object already has,
 * while the Set…SafetyDistances calls replace it. For chains the checked flag lives on each
 * element, while distances and scene membership belong to the chain.
 */
#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

namespace Vornal {

namespace {

// Turns checking on; the distances given count only for an object that has none yet, so that the
// application's standard list does not wipe distances the user set.
void Enable(twCollisionSettings& settings, bool& checked, const std::vector<float>& distances,
            const char* operation) {
    // The list is checked before the flag is set, so a rejected list leaves checking as it was.
    CheckDistances(distances, operation);
    checked = true;
    // For example, settings holding {2} enabled with {1, 3} keep {2}, while empty settings take
    // {1, 3}.
    if (settings.safetyDistances.empty())
        settings.safetyDistances = distances;
}

// Replaces the list without regard to what is there, once CheckDistances accepts it.
void SetDistances(twCollisionSettings& settings, const std::vector<float>& distances, const char* operation) {
    CheckDistances(distances, operation);
    settings.safetyDistances = distances;
}

} // namespace

int twVornalApi::SetCollisionModes(int rapidMoves, int nonCuttingEdge, int arbor, int holder) {
    return Guarded(__func__, [&](const char* caller) {
        const int modes[4] = {rapidMoves, nonCuttingEdge, arbor, holder};
        // Every mode is checked before any is copied: (1, 2, 3, 0) throws on 3 and leaves all four
        // stored modes unchanged.
        for (int mode : modes)
            if (mode < 0 || mode > 2)
                ThrowBadArgument(caller, L"the collision mode " + misc::ToString(mode) +
                                             L" is none of 0 (disabled), 1 (cut) and 2 (check).");
        // Stores the four modes in the same order as the arguments.
        std::copy(std::begin(modes), std::end(modes), model_.Settings().collisionModes);
        // Success always returns 0; failures leave by exception.
        return 0;
    });
}

void twVornalApi::EnableToolCollisionCheck(const vnToolID& tool, const std::vector<float>& distances) {
    Guarded(__func__, [&](const char* caller) {
        twToolEntry& entry = Require(model_.FindTool(tool.GetID()), caller, L"tool", tool);
        // The settings and the flag are passed separately because chain elements keep their flag
        // outside the settings they enable.
        Enable(entry.collision, entry.collision.checked, distances, caller);
    });
}

void twVornalApi::DisableToolCollisionCheck(const vnToolID& tool) {
    Guarded(__func__, [&](const char* caller) {
        // Only checked is cleared; distances and inScene stay.
        Require(model_.FindTool(tool.GetID()), caller, L"tool", tool).collision.checked = false;
    });
}

void twVornalApi::EnableWorkpieceCollisionCheck(const vnProcessID& process,
                                                const std::vector<float>& distances) {
    Guarded(__func__, [&](const char* caller) {
        twProcess& p = Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        Enable(p.collision, p.collision.checked, distances, caller);
    });
}

void twVornalApi::DisableWorkpieceCollisionCheck(const vnProcessID& process) {
    Guarded(__func__, [&](const char* caller) {
        Require(model_.FindProcess(process.GetID()), caller, L"process", process).collision.checked = false;
    });
}

void twVornalApi::EnableChainElementCollisionCheck(const vnMeshChainID& chain,
                                                   const vnChainElementID& element,
                                                   const std::vector<float>& distances) {
    Guarded(__func__, [&](const char* caller) {
        twChainElement& e = RequireElement(model_, chain, element, caller);
        // The distances land in the chain's settings, while the flag set is the element's own.
        Enable(model_.FindChain(chain.GetID())->collision, e.collisionChecked, distances, caller);
    });
}

void twVornalApi::DisableChainElementCollisionCheck(const vnMeshChainID& chain,
                                                    const vnChainElementID& element) {
    Guarded(__func__, [&](const char* caller) {
        // The chain's shared distances are left for the other elements.
        RequireElement(model_, chain, element, caller).collisionChecked = false;
    });
}

// No Guarded here: an unknown tool reads as not checked instead of raising an error.
bool twVornalApi::IsToolCollisionChecked(const vnToolID& tool) const {
    const twToolEntry* entry = model_.FindTool(tool.GetID());
    return entry != nullptr && entry->collision.checked;
}

bool twVornalApi::IsWorkpieceCollisionChecked(const vnProcessID& process) const {
    const twProcess* p = model_.FindProcess(process.GetID());
    return p != nullptr && p->collision.checked;
}

bool twVornalApi::IsChainElementCollisionChecked(const vnMeshChainID& chain,
                                                 const vnChainElementID& element) const {
    const twChainElement* e = model_.FindElement(chain.GetID(), element.GetID());
    return e != nullptr && e->collisionChecked;
}

void twVornalApi::AddToolToCollisionScene(const vnToolID& tool) {
    Guarded(__func__, [&](const char* caller) {
        // inScene is written independently of checked; neither setter touches the other flag.
        Require(model_.FindTool(tool.GetID()), caller, L"tool", tool).collision.inScene = true;
    });
}

void twVornalApi::RemoveToolFromCollisionScene(const vnToolID& tool) {
    Guarded(__func__, [&](const char* caller) {
        Require(model_.FindTool(tool.GetID()), caller, L"tool", tool).collision.inScene = false;
    });
}

void twVornalApi::AddWorkpieceToCollisionScene(const vnProcessID& process) {
    Guarded(__func__, [&](const char* caller) {
        Require(model_.FindProcess(process.GetID()), caller, L"process", process).collision.inScene = true;
    });
}

void twVornalApi::RemoveWorkpieceFromCollisionScene(const vnProcessID& process) {
    Guarded(__func__, [&](const char* caller) {
        Require(model_.FindProcess(process.GetID()), caller, L"process", process).collision.inScene = false;
    });
}

void twVornalApi::AddMeshChainToCollisionScene(const vnMeshChainID& chain) {
    Guarded(__func__, [&](const char* caller) {
        // Membership applies to the whole chain, not to single elements.
        Require(model_.FindChain(chain.GetID()), caller, L"mesh chain", chain).collision.inScene = true;
    });
}

void twVornalApi::RemoveMeshChainFromCollisionScene(const vnMeshChainID& chain) {
    Guarded(__func__, [&](const char* caller) {
        Require(model_.FindChain(chain.GetID()), caller, L"mesh chain", chain).collision.inScene = false;
    });
}

bool twVornalApi::IsToolInCollisionScene(const vnToolID& tool) const {
    const twToolEntry* entry = model_.FindTool(tool.GetID());
    return entry != nullptr && entry->collision.inScene;
}

bool twVornalApi::IsWorkpieceInCollisionScene(const vnProcessID& process) const {
    const twProcess* p = model_.FindProcess(process.GetID());
    return p != nullptr && p->collision.inScene;
}

bool twVornalApi::IsMeshChainInCollisionScene(const vnMeshChainID& chain) const {
    const twMeshChain* c = model_.FindChain(chain.GetID());
    return c != nullptr && c->collision.inScene;
}

void twVornalApi::GetToolSafetyDistances(const vnToolID& tool, std::vector<float>& distances) const {
    Guarded(__func__, [&](const char* caller) {
        // Copies the stored list into the caller's vector, replacing its contents; an unknown tool
        // throws.
        distances = Require(model_.FindTool(tool.GetID()), caller, L"tool", tool).collision.safetyDistances;
    });
}

void twVornalApi::SetToolSafetyDistances(const vnToolID& tool, const std::vector<float>& distances) {
    Guarded(__func__, [&](const char* caller) {
        // Require fails before SetDistances runs, so an unknown tool is reported before the
        // distances are checked.
        SetDistances(Require(model_.FindTool(tool.GetID()), caller, L"tool", tool).collision, distances,
                     caller);
    });
}

void twVornalApi::GetWorkpieceSafetyDistances(const vnProcessID& process,
                                              std::vector<float>& distances) const {
    Guarded(__func__, [&](const char* caller) {
        distances = Require(model_.FindProcess(process.GetID()), caller, L"process", process)
                        .collision.safetyDistances;
    });
}

void twVornalApi::SetWorkpieceSafetyDistances(const vnProcessID& process,
                                              const std::vector<float>& distances) {
    Guarded(__func__, [&](const char* caller) {
        SetDistances(Require(model_.FindProcess(process.GetID()), caller, L"process", process).collision,
                     distances, caller);
    });
}

void twVornalApi::GetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                              std::vector<float>& distances) const {
    Guarded(__func__, [&](const char* caller) {
        // Returns the chain-wide list that element enables may have filled.
        distances =
            Require(model_.FindChain(chain.GetID()), caller, L"mesh chain", chain).collision.safetyDistances;
    });
}

void twVornalApi::SetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                              const std::vector<float>& distances) {
    Guarded(__func__, [&](const char* caller) {
        // Sets the list shared by every element of the chain.
        SetDistances(Require(model_.FindChain(chain.GetID()), caller, L"mesh chain", chain).collision,
                     distances, caller);
    });
}

} // namespace Vornal
