/*
 * Gives each interface operation a fixed number and name at compile time. twInterfaceOperations
 * carries the member pointers, and kOperationNames holds their names at the same positions.
 * kOperationNumber finds a member's position by a fold over the list, twMemberTraits splits a
 * member's type into its result and parameter types, and kIsOutput marks parameters the call
 * writes into. An operation missing from the list is a compile error wherever its number is asked
 * for.
 */
#pragma once

// The interface's operations as a compile-time list, in the order of its table of virtual
// operations. A recording names each call by its position here, so the list only ever grows at the
// end, as the interface does.

#include "twVornalInterface/twVornalInterface.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>

namespace Vornal::io {

// Holds the members only as template arguments, so NumberOf can take an empty value of it and
// deduce the pack.
template <auto... Members>
struct twOperationList {
    // The number of operations, which also fixes the size of the names array: a name added without
    // its operation does not compile.
    static constexpr std::size_t kCount = sizeof...(Members);
};

// clang-format off
using twInterfaceOperations = twOperationList<
    &twVornalInterface::AddProcess,
    &twVornalInterface::SetProcessName,
    &twVornalInterface::GetProcessName,
    &twVornalInterface::SetSourceFileName,
    &twVornalInterface::GetProcessIDs,
    &twVornalInterface::ProcessExists,
    &twVornalInterface::RemoveProcess,
    &twVornalInterface::AddChannel,
    &twVornalInterface::SetChannelName,
    &twVornalInterface::GetChannelIDs,
    &twVornalInterface::GetChannelName,
    &twVornalInterface::SetChannelTransform,
    &twVornalInterface::AddTool,
    &twVornalInterface::GetToolIDs,
    &twVornalInterface::ToolExists,
    &twVornalInterface::GetTool,
    &twVornalInterface::GetToolChannel,
    &twVornalInterface::SetToolProcesses,
    &twVornalInterface::AddOperation,
    &twVornalInterface::GetOperationIDs,
    &twVornalInterface::OperationExists,
    &twVornalInterface::RemoveOperation,
    &twVornalInterface::GetOperationTool,
    &twVornalInterface::SetOperationStartTime,
    &twVornalInterface::GetOperationStartTime,
    &twVornalInterface::GetOperationDuration,
    &twVornalInterface::AddMove,
    &twVornalInterface::GetMove,
    &twVornalInterface::GetMoveCount,
    &twVornalInterface::GetMoveTime,
    &twVornalInterface::GetMovesAtTime,
    &twVornalInterface::GetToolContourAtMove,
    &twVornalInterface::SetEventHandler,
    &twVornalInterface::SetSimulationTime,
    &twVornalInterface::GetSimulationTime,
    &twVornalInterface::SetUpdateRate,
    &twVornalInterface::Reset,
    &twVornalInterface::ResetKinematics,
    &twVornalInterface::SetProcessToMove,
    &twVornalInterface::GetSynchronousPositions,
    &twVornalInterface::SetSynchronousPosition,
    &twVornalInterface::AddWorkpiece,
    &twVornalInterface::SetTargetShape,
    &twVornalInterface::GetWorkpieceCount,
    &twVornalInterface::IsWorkpieceInitialized,
    &twVornalInterface::InitializeWorkpiece,
    &twVornalInterface::GetWorkpieceID,
    &twVornalInterface::GetWorkpieceSettings,
    &twVornalInterface::SetWorkpieceSettings,
    &twVornalInterface::HasWorkpiece,
    &twVornalInterface::GetWorkpieceGeometry,
    &twVornalInterface::GetWorkpieceOrigin,
    &twVornalInterface::SetWorkpieceOrigin,
    &twVornalInterface::GetToolOrigin,
    &twVornalInterface::SetToolOrigin,
    &twVornalInterface::GetMeshChainOrigin,
    &twVornalInterface::SetMeshChainOrigin,
    &twVornalInterface::AddFixture,
    &twVornalInterface::GetFixtures,
    &twVornalInterface::SetFixtures,
    &twVornalInterface::GetKinematicNodeIDs,
    &twVornalInterface::GetKinematicNode,
    &twVornalInterface::KinematicNodeExists,
    &twVornalInterface::AddKinematicNode,
    &twVornalInterface::RemoveKinematicNode,
    &twVornalInterface::ConnectToolToOperation,
    &twVornalInterface::ConnectProcessToOperation,
    &twVornalInterface::ConnectMeshChainToOperation,
    &twVornalInterface::GetToolOperation,
    &twVornalInterface::GetProcessOperation,
    &twVornalInterface::GetMeshChainOperation,
    &twVornalInterface::AddMeshChain,
    &twVornalInterface::GetMeshChainIDs,
    &twVornalInterface::MeshChainExists,
    &twVornalInterface::SetMeshChainVisible,
    &twVornalInterface::IsMeshChainVisible,
    &twVornalInterface::AddChainElement,
    &twVornalInterface::RemoveChainElement,
    &twVornalInterface::ChainElementExists,
    &twVornalInterface::GetChainElementIDs,
    &twVornalInterface::GetChainElementMesh,
    &twVornalInterface::GetChainElementColor,
    &twVornalInterface::SetChainElementColor,
    &twVornalInterface::SetChainElementWire,
    &twVornalInterface::IsChainElementWire,
    &twVornalInterface::SetChainElementFlag,
    &twVornalInterface::SetCollisionModes,
    &twVornalInterface::EnableToolCollisionCheck,
    &twVornalInterface::DisableToolCollisionCheck,
    &twVornalInterface::EnableWorkpieceCollisionCheck,
    &twVornalInterface::DisableWorkpieceCollisionCheck,
    &twVornalInterface::EnableChainElementCollisionCheck,
    &twVornalInterface::DisableChainElementCollisionCheck,
    &twVornalInterface::IsToolCollisionChecked,
    &twVornalInterface::IsWorkpieceCollisionChecked,
    &twVornalInterface::IsChainElementCollisionChecked,
    &twVornalInterface::AddToolToCollisionScene,
    &twVornalInterface::RemoveToolFromCollisionScene,
    &twVornalInterface::AddWorkpieceToCollisionScene,
    &twVornalInterface::RemoveWorkpieceFromCollisionScene,
    &twVornalInterface::AddMeshChainToCollisionScene,
    &twVornalInterface::RemoveMeshChainFromCollisionScene,
    &twVornalInterface::IsToolInCollisionScene,
    &twVornalInterface::IsWorkpieceInCollisionScene,
    &twVornalInterface::IsMeshChainInCollisionScene,
    &twVornalInterface::GetToolSafetyDistances,
    &twVornalInterface::SetToolSafetyDistances,
    &twVornalInterface::GetWorkpieceSafetyDistances,
    &twVornalInterface::SetWorkpieceSafetyDistances,
    &twVornalInterface::GetMeshChainSafetyDistances,
    &twVornalInterface::SetMeshChainSafetyDistances,
    &twVornalInterface::DrawWorkpiece,
    &twVornalInterface::DrawTool,
    &twVornalInterface::DrawChainElement,
    &twVornalInterface::GetDrawSettings,
    &twVornalInterface::SetDrawModeColors,
    &twVornalInterface::SetUseRenderer,
    &twVornalInterface::GetToolBoundingBox,
    &twVornalInterface::GetStockBoundingBox,
    &twVornalInterface::PickWorkpiecePoint,
    &twVornalInterface::PickStockEdge,
    &twVornalInterface::CalculateMeasurementContour,
    &twVornalInterface::CalculateMeasurementHeight,
    &twVornalInterface::GetStockEdgeLines,
    &twVornalInterface::SetChunkDetection,
    &twVornalInterface::AddChunkProcess,
    &twVornalInterface::RemoveUnfixedChunks,
    &twVornalInterface::RemoveFixedChunks,
    &twVornalInterface::SaveSimulation,
    &twVornalInterface::LoadSimulation,
    &twVornalInterface::ExportWorkpieceMesh,
    &twVornalInterface::IsRecording,
    &twVornalInterface::StartRecording,
    &twVornalInterface::StopRecording,
    &twVornalInterface::LoadMachineDefinition,
    &twVornalInterface::GetMemoryUsage,
    &twVornalInterface::HandleKeyS,
    &twVornalInterface::HandleKeyW>;

// Kept in step with the list by hand, position by position: kOperationNames[0] is "AddProcess"
// because AddProcess comes first, so an entry out of place gives a recorded call the wrong name.
inline constexpr std::array<const char*, twInterfaceOperations::kCount> kOperationNames = {
    "AddProcess",
    "SetProcessName",
    "GetProcessName",
    "SetSourceFileName",
    "GetProcessIDs",
    "ProcessExists",
    "RemoveProcess",
    "AddChannel",
    "SetChannelName",
    "GetChannelIDs",
    "GetChannelName",
    "SetChannelTransform",
    "AddTool",
    "GetToolIDs",
    "ToolExists",
    "GetTool",
    "GetToolChannel",
    "SetToolProcesses",
    "AddOperation",
    "GetOperationIDs",
    "OperationExists",
    "RemoveOperation",
    "GetOperationTool",
    "SetOperationStartTime",
    "GetOperationStartTime",
    "GetOperationDuration",
    "AddMove",
    "GetMove",
    "GetMoveCount",
    "GetMoveTime",
    "GetMovesAtTime",
    "GetToolContourAtMove",
    "SetEventHandler",
    "SetSimulationTime",
    "GetSimulationTime",
    "SetUpdateRate",
    "Reset",
    "ResetKinematics",
    "SetProcessToMove",
    "GetSynchronousPositions",
    "SetSynchronousPosition",
    "AddWorkpiece",
    "SetTargetShape",
    "GetWorkpieceCount",
    "IsWorkpieceInitialized",
    "InitializeWorkpiece",
    "GetWorkpieceID",
    "GetWorkpieceSettings",
    "SetWorkpieceSettings",
    "HasWorkpiece",
    "GetWorkpieceGeometry",
    "GetWorkpieceOrigin",
    "SetWorkpieceOrigin",
    "GetToolOrigin",
    "SetToolOrigin",
    "GetMeshChainOrigin",
    "SetMeshChainOrigin",
    "AddFixture",
    "GetFixtures",
    "SetFixtures",
    "GetKinematicNodeIDs",
    "GetKinematicNode",
    "KinematicNodeExists",
    "AddKinematicNode",
    "RemoveKinematicNode",
    "ConnectToolToOperation",
    "ConnectProcessToOperation",
    "ConnectMeshChainToOperation",
    "GetToolOperation",
    "GetProcessOperation",
    "GetMeshChainOperation",
    "AddMeshChain",
    "GetMeshChainIDs",
    "MeshChainExists",
    "SetMeshChainVisible",
    "IsMeshChainVisible",
    "AddChainElement",
    "RemoveChainElement",
    "ChainElementExists",
    "GetChainElementIDs",
    "GetChainElementMesh",
    "GetChainElementColor",
    "SetChainElementColor",
    "SetChainElementWire",
    "IsChainElementWire",
    "SetChainElementFlag",
    "SetCollisionModes",
    "EnableToolCollisionCheck",
    "DisableToolCollisionCheck",
    "EnableWorkpieceCollisionCheck",
    "DisableWorkpieceCollisionCheck",
    "EnableChainElementCollisionCheck",
    "DisableChainElementCollisionCheck",
    "IsToolCollisionChecked",
    "IsWorkpieceCollisionChecked",
    "IsChainElementCollisionChecked",
    "AddToolToCollisionScene",
    "RemoveToolFromCollisionScene",
    "AddWorkpieceToCollisionScene",
    "RemoveWorkpieceFromCollisionScene",
    "AddMeshChainToCollisionScene",
    "RemoveMeshChainFromCollisionScene",
    "IsToolInCollisionScene",
    "IsWorkpieceInCollisionScene",
    "IsMeshChainInCollisionScene",
    "GetToolSafetyDistances",
    "SetToolSafetyDistances",
    "GetWorkpieceSafetyDistances",
    "SetWorkpieceSafetyDistances",
    "GetMeshChainSafetyDistances",
    "SetMeshChainSafetyDistances",
    "DrawWorkpiece",
    "DrawTool",
    "DrawChainElement",
    "GetDrawSettings",
    "SetDrawModeColors",
    "SetUseRenderer",
    "GetToolBoundingBox",
    "GetStockBoundingBox",
    "PickWorkpiecePoint",
    "PickStockEdge",
    "CalculateMeasurementContour",
    "CalculateMeasurementHeight",
    "GetStockEdgeLines",
    "SetChunkDetection",
    "AddChunkProcess",
    "RemoveUnfixedChunks",
    "RemoveFixedChunks",
    "SaveSimulation",
    "LoadSimulation",
    "ExportWorkpieceMesh",
    "IsRecording",
    "StartRecording",
    "StopRecording",
    "LoadMachineDefinition",
    "GetMemoryUsage",
    "HandleKeyS",
    "HandleKeyW"};
// clang-format on

// What a member function takes and gives.
template <class Member>
struct twMemberTraits;
// Non-const member functions. A noexcept, volatile or ref-qualified member matches neither
// specialization, so the undefined primary template stops the build.
template <class R, class C, class... A>
struct twMemberTraits<R (C::*)(A...)> {
    using Result = R;
    using Parameters = std::tuple<A...>;
};
// Const member functions give the same result and parameter types as non-const ones.
template <class R, class C, class... A>
struct twMemberTraits<R (C::*)(A...) const> {
    using Result = R;
    using Parameters = std::tuple<A...>;
};

// A parameter the operation writes into: a reference to something not const.
template <class P>
inline constexpr bool kIsOutput =
    std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

namespace detail {
// One distinct type for each member pointer value, so std::is_same can compare members whose
// pointer types differ, where == would not even compile.
template <auto Member>
struct twMemberTag {};

// The fold runs left to right. Each member before the match adds one, and once found is set, the
// || skips the rest. For the third member, two misses give number 2, and the third sets found.
// Positions count from 0.
template <auto Member, auto... Members>
consteval std::uint16_t NumberOf(twOperationList<Members...>) {
    std::uint16_t number = 0;
    bool found = false;
    ((found ||
      (std::is_same_v<twMemberTag<Member>, twMemberTag<Members>> ? (found = true) : (++number, false))),
     ...);
    // A throw in a consteval function is not a constant expression, so a member missing from the
    // list fails the build instead of failing at run time.
    if (!found)
        throw "the operation is not in the list";
    // 16 bits, so the list must stay below 65536 operations or the number would wrap.
    return number;
}
} // namespace detail

// Evaluated at compile time for each member asked for:
// kOperationNumber<&twVornalInterface::AddProcess> is 0, and SetProcessName's is 1.
template <auto Member>
inline constexpr std::uint16_t kOperationNumber = detail::NumberOf<Member>(twInterfaceOperations{});

} // namespace Vornal::io
