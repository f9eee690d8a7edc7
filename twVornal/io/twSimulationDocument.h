#pragma once

// Everything a saved simulation holds, as plain data: what the library must rebuild so that the
// application finds after loading what it read before saving (names, workpieces and their
// settings, tools, channels, operations with their moves, synchronous positions, kinematics,
// collision and draw settings). The cut stock is not part of it: the application sets the time to 0
// after loading.
//
// Identifiers are kept as they were, so that links between the parts (an operation's tool, a
// node's mesh chain) and the application's own references stay valid; the counters say where new
// identifiers continue.

#include "twVornalInterface/twVornalInterface.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace Vornal::io {

struct twSavedProcess {
    vnProcessID id;
    misc::twstring name;
    misc::twstring sourceFile;
    bool useRenderer = true;
    vnDrawSettings drawSettings;
    bool drawSettingsSet = false; // false until the first draw: the library's defaults apply
    misc::twAutoPointer<vnGeometrieDef> target;
    vnOriginListWrapper origins;
    vnFixtureList fixtures;
    vnOperationID operation; // the operation the process is linked to, -1 for none
    bool chunkProcess = false;
};

struct twSavedWorkpiece {
    vnProcessID process;
    vnWorkpieceSettings settings;
    misc::twAutoPointer<vnGeometrieDef> geometry;
    bool initialized = false;
};

struct twSavedChannel {
    vnChannelID id;
    misc::twstring name;
    vnOrigin transform;
    vnProcessID process; // the process whose import made the channel, -1 for none
};

struct twSavedTool {
    vnToolID id;
    misc::twAutoPointer<cadcam::twTool> tool;
    vnChannelID channel;
    vnOrigin origin;
    bool processesSet = false; // without a list the tool cuts every process with a workpiece
    std::vector<vnProcessID> processes;
    vnOperationID operation; // linked operation, -1 for none
};

struct twSavedOperation {
    vnOperationID id;
    vnToolID tool;
    std::int32_t kind = 0;
    float startTime = 0.0f;
    std::vector<misc::twAutoPointer<vnMoveDef>> moves;
    // Saving a model only: when set, moveCount moves are made one at a time as they are written,
    // in place of `moves`, so that a long program is never held as objects besides the model.
    std::function<misc::twAutoPointer<vnMoveDef>(std::size_t)> makeMove;
    std::size_t moveCount = 0;
};

struct twSavedChainElement {
    vnChainElementID id;
    misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
    vnColor color{0.7f, 0.7f, 0.7f, 1.0f};
    bool wire = false;
    std::int32_t flags = 0;
};

struct twSavedMeshChain {
    vnMeshChainID id;
    bool visible = true;
    vnOriginListWrapper origins;
    vnOperationID operation;
    std::int32_t nextElement = 0;
    std::vector<twSavedChainElement> elements;
};

struct twSavedNode {
    vnNodeID id;
    misc::twAutoPointer<vnKinematicNode> node;
};

// Per object: collision checking on or off, membership of the collision scene, safety distances.
struct twSavedCollisionObject {
    std::int32_t kind = 0; // vnCollisionObject::KindTool, KindStock, KindMeshChain, KindChainElement
    std::int32_t id = -1;
    std::int32_t element = -1;
    bool checked = false;
    bool inScene = false;
    std::vector<float> safetyDistances;
};

struct twSimulationDocument {
    std::vector<twSavedProcess> processes;
    std::vector<twSavedWorkpiece> workpieces;
    std::vector<twSavedTool> tools;
    std::vector<twSavedChannel> channels;
    std::vector<twSavedOperation> operations;
    std::vector<vnSynchronousPosition> positions;
    std::vector<twSavedNode> nodes;
    std::vector<twSavedMeshChain> chains;
    std::array<std::int32_t, 4> collisionModes{1, 0, 0, 0};
    std::vector<twSavedCollisionObject> collisionObjects;
    bool removeUnfixedChunks = false;
    bool removeFixedChunks = false;
    float chunkMinimumVolume = 0.0f;
    vnColorList operationColors;
    vnColorList deviationColors;
    float updateRate = 100.0f;
    // Where new identifiers continue: processes, channels, tools, operations, nodes, mesh chains.
    std::array<std::int32_t, 6> nextIdentifiers{};
};

} // namespace Vornal::io
