/*
 * The workpiece, origin and fixture operations of the interface object. Each operation that
 * changes something first requires an idle controller, then requires that the process, tool or
 * chain exists, then checks its arguments, and only then hands the change to the model. A
 * workpiece id is an index into its process's workpiece list, and the last entry serves as the
 * current one. IsWorkpieceInitialized, GetWorkpieceID and HasWorkpiece are not guarded and never
 * throw for unknown ids: they answer false or -1.
 */
#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"
#include "twVornal/stock/twStockMaterial.h"

#include <algorithm>

namespace Vornal {

namespace {

// A workpiece id is an index: with 2 workpieces, ids 0 and 1 are found, while 2 and -1 are refused
// as unknown. The result is a reference into the process's list, const when the process is.
template <class Process>
auto& RequireWorkpiece(Process& process, const vnProcessID& id, const vnWorkpieceID& workpiece,
                       const char* operation) {
    const int index = workpiece.GetID();
    // The sign is tested before the cast, since a negative index cast to size_t would wrap to a
    // huge value.
    if (index < 0 || static_cast<std::size_t>(index) >= process.workpieces.size())
        ThrowUnknown(operation,
                     (L"workpiece of process " + misc::ToString(id.GetID()) + L" numbered").c_str(), index);
    return process.workpieces[static_cast<std::size_t>(index)];
}

} // namespace

vnWorkpieceID twVornalApi::AddWorkpiece(const vnProcessID& process, const vnWorkpieceSettings& settings,
                                        const misc::twAutoPointer<vnGeometrieDef>& geometry) {
    return Guarded(__func__, [&](const char* caller) {
        // The idle check comes before any lookup or argument check.
        controller_.RequireIdle(caller);
        Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        CheckWorkpieceSettings(settings, caller);
        CheckProcessGeometry(geometry, L"workpiece");
        // Beyond reach, the kernel's floats could not tell the stock's sides apart: said first.
        model_.CheckShapeWithinReach(process.GetID(), *geometry, &settings, caller);
        // Buildability is checked before the model is touched, so a refused geometry adds no
        // workpiece.
        twStockMaterial::CheckBuildable(*geometry, settings);
        return vnWorkpieceID(model_.AddWorkpiece(process.GetID(), settings, geometry, caller));
    });
}

void twVornalApi::SetTargetShape(const vnProcessID& process,
                                 const misc::twAutoPointer<vnGeometrieDef>& geometry) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        model_.SetTargetShape(process.GetID(), geometry, caller);
    });
}

int twVornalApi::GetWorkpieceCount(const vnProcessID& process) const {
    return Guarded(__func__, [&](const char* caller) {
        return static_cast<int>(
            Require(model_.FindProcess(process.GetID()), caller, L"process", process).workpieces.size());
    });
}

bool twVornalApi::IsWorkpieceInitialized(const vnProcessID& process, const vnWorkpieceID& workpiece) const {
    // The && order keeps p from being dereferenced when it is null and keeps the index inside the
    // list.
    const twProcess* p = model_.FindProcess(process.GetID());
    const int index = workpiece.GetID();
    return p != nullptr && index >= 0 && static_cast<std::size_t>(index) < p->workpieces.size() &&
           p->workpieces[static_cast<std::size_t>(index)].initialized;
}

void twVornalApi::InitializeWorkpiece(const vnProcessID& process, const vnWorkpieceID& workpiece) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        twProcess& p = Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        // Only validates the index; the workpiece returned is not used.
        RequireWorkpiece(p, process, workpiece, caller);
        model_.InitializeWorkpiece(process.GetID(), workpiece.GetID());
    });
}

vnWorkpieceID twVornalApi::GetWorkpieceID(const vnProcessID& process) const {
    const twProcess* p = model_.FindProcess(process.GetID());
    // The last workpiece's index. An unknown process gives -1, and so does a process without
    // workpieces: 0 - 1 is -1.
    return vnWorkpieceID(p == nullptr ? -1 : static_cast<std::int32_t>(p->workpieces.size()) - 1);
}

vnWorkpieceSettings twVornalApi::GetWorkpieceSettings(const vnProcessID& process,
                                                      const vnWorkpieceID& workpiece) const {
    return Guarded(__func__, [&](const char* caller) {
        const twProcess& p = Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        // The settings are returned as a copy.
        return RequireWorkpiece(p, process, workpiece, caller).settings;
    });
}

void twVornalApi::SetWorkpieceSettings(const vnProcessID& process, const vnWorkpieceSettings& settings) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        const twProcess& p = Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        // Every workpiece the settings reach must be buildable with them before any takes them.
        CheckWorkpieceSettings(settings, caller);
        // The settings apply to the whole process, since no workpiece is named. Only initialized
        // workpieces that hold a geometry are checked against them.
        for (const twWorkpiece& workpiece : p.workpieces)
            if (workpiece.initialized && !workpiece.geometry.IsNull())
                twStockMaterial::CheckBuildable(*workpiece.geometry, settings);
        model_.SetWorkpieceSettings(process.GetID(), settings, caller);
    });
}

bool twVornalApi::HasWorkpiece(const vnProcessID& process) const {
    const twProcess* p = model_.FindProcess(process.GetID());
    // True as soon as any workpiece of the process is initialized.
    return p != nullptr && std::any_of(p->workpieces.begin(), p->workpieces.end(),
                                       [](const twWorkpiece& w) { return w.initialized; });
}

misc::twAutoPointer<vnGeometrieDef> twVornalApi::GetWorkpieceGeometry(const vnProcessID& process) const {
    return Guarded(__func__, [&](const char* caller) {
        const twProcess& p = Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        // A process without workpieces gets a new empty geometry instead of a null pointer;
        // otherwise the latest workpiece's geometry is returned.
        if (p.workpieces.empty())
            return misc::twAutoPointer<vnGeometrieDef>(new vnGeometrieDefEmpty);
        return p.workpieces.back().geometry;
    });
}

const vnOrigin& twVornalApi::GetWorkpieceOrigin(const vnProcessID& process, float time) const {
    // The explicit reference return type keeps the lambda from returning a copy. A copy would make
    // the reference this function returns point at a temporary inside Guarded.
    return Guarded(__func__, [&](const char* caller) -> const vnOrigin& {
        const twProcess& p = Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        // The time is checked after the lookup, so an unknown process is reported first.
        CheckFinite(time, caller, L"the time");
        return p.origins.GetOrigin(time);
    });
}

void twVornalApi::SetWorkpieceOrigin(const vnProcessID& process, const vnSynchronousPosition& position,
                                     const vnOrigin& origin) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        model_.SetWorkpieceOrigin(process.GetID(), position.GetPosition(), origin, caller);
    });
}

vnOrigin twVornalApi::GetToolOrigin(const vnToolID& tool) const {
    return Guarded(__func__, [&](const char* caller) {
        return Require(model_.FindTool(tool.GetID()), caller, L"tool", tool).origin;
    });
}

void twVornalApi::SetToolOrigin(const vnToolID& tool, const vnOrigin& origin) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindTool(tool.GetID()), caller, L"tool", tool);
        model_.SetToolOrigin(tool.GetID(), origin, caller);
    });
}

vnOrigin twVornalApi::GetMeshChainOrigin(const vnMeshChainID& chain, float time) const {
    return Guarded(__func__, [&](const char* caller) {
        const twMeshChain& c = Require(model_.FindChain(chain.GetID()), caller, L"mesh chain", chain);
        CheckFinite(time, caller, L"the time");
        return c.origins.GetOrigin(time);
    });
}

void twVornalApi::SetMeshChainOrigin(const vnMeshChainID& chain, const vnSynchronousPosition& position,
                                     const vnOrigin& origin) {
    Guarded(__func__, [&](const char* caller) {
        controller_.RequireIdle(caller);
        Require(model_.FindChain(chain.GetID()), caller, L"mesh chain", chain);
        model_.SetChainOrigin(chain.GetID(), position.GetPosition(), origin, caller);
    });
}

// Changes nothing in the model: like GetWorkpieceOrigin, it answers the process's origin at the
// time, here by value.
vnOrigin twVornalApi::AddFixture(const vnProcessID& process, float time) {
    return Guarded(__func__, [&](const char* caller) {
        const twProcess& p = Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        CheckFinite(time, caller, L"the time");
        return p.origins.GetOrigin(time);
    });
}

const vnFixtureList* twVornalApi::GetFixtures(const vnProcessID& process) const {
    return Guarded(__func__, [&](const char* caller) {
        // A pointer into the process's own fixture list.
        return &Require(model_.FindProcess(process.GetID()), caller, L"process", process).fixtures;
    });
}

void twVornalApi::SetFixtures(const vnProcessID& process, const vnFixtureList& fixtures) {
    Guarded(__func__, [&](const char* caller) {
        Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        model_.SetFixtures(process.GetID(), fixtures, caller);
    });
}

} // namespace Vornal
