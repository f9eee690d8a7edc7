#pragma once

#include "document/testing/FakeVornal.h"

#include "twVornalInterface/vnKinematicNode.h"
#include "twVornalInterface/vnMoveDef.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// The fake library with what property and node edits reach and what the bars, the trees, the
// timeline and the output window read: process and channel names, channel transforms, synchronous
// positions, chunks, origins, fixtures, kinematic nodes in the library's order, mesh chains,
// collision checks and safety distances, the tools and channels of operations, their moves and the
// stock edge lines. Objects are named in the sets below as "tool 3", "process 1", "chain 0" or
// "element 0/2" (chain/element).
class EditFakeVornal : public FakeVornal {
public:
    struct Element {
        misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
        Vornal::vnColor color;
        bool wire = false;
        int flag = 0;
    };
    struct Chain {
        bool visible = true;
        std::map<int, Element> elements;
        int nextElement = 0;
    };
    struct PlacedOrigin {
        std::string object; // "process 1", "tool 3", "chain 0"
        float time = -1.0f; // of the synchronous position; -1 for a tool
        Vornal::vnOrigin origin;
    };

    // ---- Set up by the test ----
    std::map<int, misc::twstring> processNames;
    std::vector<misc::twstring> channelNames; // channel i is named channelNames[i]
    std::vector<vnSynchronousPosition> synchronousPositions;
    Vornal::vnOrigin fixtureReference; // what AddFixture answers
    std::map<int, vnFixtureList> fixtures;
    std::map<int, misc::twAutoPointer<vnKinematicNode>> nodes;
    std::map<int, Chain> chains;
    std::map<std::string, std::vector<float>> safetyDistances;
    int nextProcess = 10;
    std::map<int, int> operationTools;                                // operation -> tool
    std::map<int, int> toolChannels;                                  // tool -> channel
    std::map<int, std::vector<misc::twAutoPointer<vnMoveDef>>> moves; // by operation
    std::map<int, vnContourListPointer> edges;                        // stock edge lines by process

    // ---- Read by the test ----
    std::map<int, Vornal::vnOrigin> channelTransforms;
    std::vector<std::pair<float, bool>> savedPositions, chunkDetections;
    std::vector<std::string> chunkRemovals; // "unfixed 1", "fixed 0"
    std::vector<PlacedOrigin> origins;
    std::vector<std::pair<int, float>> fixtureQueries; // process, time
    std::map<int, bool> useRenderer;
    std::vector<std::string> connections; // "tool 3 -> 5"
    std::set<std::string> collisionChecked, inCollisionScene;
    std::map<std::string, std::vector<float>> enabledWith; // the distances of the last enable
    std::vector<std::pair<int, double>> edgeRequests;      // process, threshold

    // A chain with elements of empty meshes, each coloured grey; returns its identifier.
    int AddTestChain(int elements);
    // A node of the library, added as AddKinematicNode adds it or under the identifier given, and
    // listed last.
    int AddTestNode(misc::twAutoPointer<vnKinematicNode> node);
    void AddTestNode(int id, misc::twAutoPointer<vnKinematicNode> node);
    // A node of the type with the name and parent, listed last.
    template <class NodeType = Vornal::vnKinematicFreeNode>
    void AddNode(int id, int parent, const wchar_t* name = L"") {
        misc::twAutoPointer<vnKinematicNode> node(new NodeType());
        node->SetParent(vnNodeID(parent));
        node->SetName(name);
        AddTestNode(id, node);
    }
    // The parent a node has now.
    int Parent(int id) const { return nodes.at(id)->GetParent().GetID(); }

    void Reset() override;
    void ResetKinematics() override;
    misc::twstring GetProcessName(const vnProcessID& process) const override;
    void RemoveProcess(const vnProcessID& process) override;
    void GetChannelIDs(std::vector<vnChannelID>& channels) const override;
    misc::twstring GetChannelName(const vnChannelID& channel) const override;
    void SetChannelTransform(const vnChannelID& channel, const vnOrigin& transform) override;
    void RemoveOperation(const vnOperationID& operation) override;
    vnToolID GetOperationTool(const vnOperationID& operation) const override;
    vnChannelID GetToolChannel(const vnToolID& tool) const override;
    int GetMoveCount(const vnOperationID& operation) const override;
    misc::twAutoPointer<vnMoveDef> GetMove(const vnOperationID& operation,
                                           const vnMoveID& move) const override;
    void GetMoveTime(const vnOperationID& operation, const vnMoveID& move, float& start,
                     float& time) const override;
    void GetMovesAtTime(float time, std::vector<vnOperationID>& operations) const override;
    bool HasWorkpiece(const vnProcessID& process) const override;
    vnContourListPointer GetStockEdgeLines(const vnProcessID& process, double threshold) override;

    const std::vector<vnSynchronousPosition>* GetSynchronousPositions() const override;
    void SetSynchronousPosition(const vnSynchronousPosition& position, bool save) override;
    void SetChunkDetection(const vnSynchronousPosition& position, bool detect) override;
    vnProcessID AddChunkProcess() override;
    void RemoveUnfixedChunks(bool remove, float minimumVolume) override;
    void RemoveFixedChunks(bool remove, float minimumVolume) override;
    void SetUseRenderer(const vnProcessID& process, bool use) override;

    void SetWorkpieceOrigin(const vnProcessID& process, const vnSynchronousPosition& position,
                            const vnOrigin& origin) override;
    void SetToolOrigin(const vnToolID& tool, const vnOrigin& origin) override;
    void SetMeshChainOrigin(const vnMeshChainID& chain, const vnSynchronousPosition& position,
                            const vnOrigin& origin) override;
    vnOrigin AddFixture(const vnProcessID& process, float time) override;
    const vnFixtureList* GetFixtures(const vnProcessID& process) const override;
    void SetFixtures(const vnProcessID& process, const vnFixtureList& list) override;

    void GetKinematicNodeIDs(std::vector<vnNodeID>& ids) const override;
    misc::twAutoPointer<vnKinematicNode> GetKinematicNode(const vnNodeID& node) const override;
    bool KinematicNodeExists(const vnNodeID& node) const override;
    vnNodeID AddKinematicNode(const misc::twAutoPointer<vnKinematicNode>& node) override;
    void RemoveKinematicNode(const vnNodeID& node) override;
    void ConnectToolToOperation(const vnToolID& tool, const vnOperationID& operation) override;
    void ConnectProcessToOperation(const vnProcessID& process, const vnOperationID& operation) override;
    void ConnectMeshChainToOperation(const vnMeshChainID& chain, const vnOperationID& operation) override;

    vnMeshChainID AddMeshChain() override;
    void SetMeshChainVisible(const vnMeshChainID& chain, bool visible) override;
    vnChainElementID AddChainElement(const vnMeshChainID& chain,
                                     const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh) override;
    void RemoveChainElement(const vnMeshChainID& chain, const vnChainElementID& element) override;
    bool ChainElementExists(const vnMeshChainID& chain, const vnChainElementID& element) const override;
    void GetChainElementIDs(const vnMeshChainID& chain,
                            std::vector<vnChainElementID>& elements) const override;
    misc::twAutoPointer<cadcam::twTMesh<float>>
    GetChainElementMesh(const vnMeshChainID& chain, const vnChainElementID& element) const override;
    vnColor GetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element) const override;
    void SetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element,
                              const vnColor& color) override;
    void SetChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element, bool wire) override;
    void SetChainElementFlag(const vnMeshChainID& chain, const vnChainElementID& element, int flag) override;

    void EnableToolCollisionCheck(const vnToolID& tool, const std::vector<float>& distances) override;
    void DisableToolCollisionCheck(const vnToolID& tool) override;
    void EnableWorkpieceCollisionCheck(const vnProcessID& process,
                                       const std::vector<float>& distances) override;
    void DisableWorkpieceCollisionCheck(const vnProcessID& process) override;
    void EnableChainElementCollisionCheck(const vnMeshChainID& chain, const vnChainElementID& element,
                                          const std::vector<float>& distances) override;
    void DisableChainElementCollisionCheck(const vnMeshChainID& chain,
                                           const vnChainElementID& element) override;
    void AddToolToCollisionScene(const vnToolID& tool) override;
    void RemoveToolFromCollisionScene(const vnToolID& tool) override;
    void AddWorkpieceToCollisionScene(const vnProcessID& process) override;
    void RemoveWorkpieceFromCollisionScene(const vnProcessID& process) override;
    void AddMeshChainToCollisionScene(const vnMeshChainID& chain) override;
    void RemoveMeshChainFromCollisionScene(const vnMeshChainID& chain) override;
    void GetToolSafetyDistances(const vnToolID& tool, std::vector<float>& distances) const override;
    void SetToolSafetyDistances(const vnToolID& tool, const std::vector<float>& distances) override;
    void GetWorkpieceSafetyDistances(const vnProcessID& process,
                                     std::vector<float>& distances) const override;
    void SetWorkpieceSafetyDistances(const vnProcessID& process,
                                     const std::vector<float>& distances) override;
    void GetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                     std::vector<float>& distances) const override;
    void SetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                     const std::vector<float>& distances) override;

private:
    Chain& FindChain(const vnMeshChainID& chain);
    const Chain& FindChain(const vnMeshChainID& chain) const;
    Element& FindElement(const vnMeshChainID& chain, const vnChainElementID& element);
    void Distances(const std::string& object, std::vector<float>& distances) const;

    std::vector<int> nodeOrder_; // the identifiers of nodes in the library's order
    int nextNode_ = 0;
    int nextChain_ = 0;
};
