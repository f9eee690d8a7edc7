/*
 * Extends the recording fake with the state that edits and the views touch. Tests fill the maps
 * under "Set up by the test" before acting and read those under "Read by the test" afterwards.
 * Each override first calls Call with its own name, so the call is logged and can be made to
 * throw, then reads or writes those maps. Kinematic nodes keep a separate insertion-order list,
 * which is what GetKinematicNodeIDs reports. Chains number their elements from a per-chain
 * counter. The collision and distance overrides go through Check, Scene, Distances and
 * SetDistances, keyed by object names.
 */
#pragma once

#include "document/testing/FakeVornal.h"

#include "twVornalInterface/vnKinematicNode.h"
#include "twVornalInterface/vnMoveDef.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

// The fake library with what property and node edits reach and what the bars, the trees, the
// timeline and the output window read besides the document's fake: channel transforms, synchronous
// positions, chunks, origins, fixtures, kinematic nodes in the library's order, mesh chains,
// collision checks and safety distances, tools and their channels, the times of moves, the
// operations active at a time and the stock edge lines. Objects are named in the sets below as "tool 3",
// "process 1", "chain 0" or "element 0/2" (chain/element).
class EditFakeVornal : public FakeVornal {
public:
    // One mesh of a chain, with the display state that the Set overrides write and tests read
    // back.
    struct Element {
        misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
        Vornal::vnColor color;
        bool wire = false;
        int flag = 0;
    };
    // nextElement only grows, so a removed element's identifier is never handed out again in that
    // chain; the map keeps elements ordered by identifier, and GetChainElementIDs reports them in
    // that order.
    struct Chain {
        bool visible = true;
        std::map<int, Element> elements;
        int nextElement = 0;
    };
    // One recorded origin call, kept in call order; tool origins carry time -1 because
    // SetToolOrigin takes no synchronous position.
    struct PlacedOrigin {
        std::string object; // "process 1", "tool 3", "chain 0"
        float time = -1.0f; // of the synchronous position; -1 for a tool
        Vornal::vnOrigin origin;
    };

    // ---- Set up by the test ----
    std::vector<vnSynchronousPosition> synchronousPositions;
    Vornal::vnOrigin fixtureReference; // what AddFixture answers
    // Keyed by process; a process absent here reads back from GetFixtures as an empty list.
    std::map<int, vnFixtureList> fixtures;
    // Keyed by node identifier, so the map is ordered by identifier; the library's order is kept
    // in nodeOrder_.
    std::map<int, misc::twAutoPointer<vnKinematicNode>> nodes;
    std::map<int, Chain> chains;
    // Keyed by object name such as "tool 3"; a name missing here reads back as an empty vector.
    std::map<std::string, std::vector<float>> safetyDistances;
    // The identifier the next AddChunkProcess returns; each call appends it to processes and
    // counts up by one, so the first two calls give 10 and 11.
    int nextProcess = 10;
    // GetTool looks tools up with at, so a tool missing here makes GetTool throw std::out_of_range
    // after the call is logged, while ToolExists answers false.
    std::map<int, misc::twAutoPointer<cadcam::twTool>> tools; // by identifier
    // GetToolChannel also uses at, so every tool whose channel is asked for needs an entry here.
    std::map<int, int> toolChannels;                          // tool -> channel
    // A process without an entry gets an empty pointer from GetStockEdgeLines.
    std::map<int, vnContourListPointer> edges;                // stock edge lines by process

    // ---- Read by the test ----
    std::map<int, Vornal::vnOrigin> channelTransforms;
    // One pair per call, in call order: the position value and the flag that was passed.
    std::vector<std::pair<float, bool>> savedPositions, chunkDetections;
    std::vector<std::string> chunkRemovals; // "unfixed 1", "fixed 0"
    std::vector<PlacedOrigin> origins;
    std::vector<std::pair<int, float>> fixtureQueries; // process, time
    // Holds the last value set for each process.
    std::map<int, bool> useRenderer;
    std::vector<std::string> connections; // "tool 3 -> 5"
    // collisionChecked holds the objects whose check is enabled now; inCollisionScene holds the
    // objects in the scene now.
    std::set<std::string> collisionChecked, inCollisionScene;
    std::map<std::string, std::vector<float>> enabledWith; // the distances of the last enable
    std::vector<std::pair<int, double>> edgeRequests;      // process, threshold

    // A chain with elements of empty meshes, each coloured grey; returns its identifier.
    int AddTestChain(int elements);
    // A node of the library, added as AddKinematicNode adds it or under the identifier given, and
    // listed last.
    int AddTestNode(misc::twAutoPointer<vnKinematicNode> node);
    // Raises the automatic counter past id, and replaces any node already under id without moving
    // it in the order.
    void AddTestNode(int id, misc::twAutoPointer<vnKinematicNode> node);
    // A node of the type with the name and parent, listed last.
    template <class NodeType = Vornal::vnKinematicFreeNode>
    void AddNode(int id, int parent, const wchar_t* name = L"") {
        // The parent is stored as given, with no check that a node with that identifier exists.
        misc::twAutoPointer<vnKinematicNode> node(new NodeType());
        node->SetParent(vnNodeID(parent));
        node->SetName(name);
        AddTestNode(id, node);
    }
    // The parent a node has now.
    int Parent(int id) const { return nodes.at(id)->GetParent().GetID(); }

    // Drops nodes, their order and the chains, but leaves nextNode_ and nextChain_ as they are, so
    // identifiers handed out after a reset do not start again at zero.
    void ResetKinematics() override {
        FakeVornal::ResetKinematics();
        nodes.clear();
        nodeOrder_.clear();
        chains.clear();
    }
    misc::twstring GetProcessName(const vnProcessID& process) const override {
        Call("GetProcessName");
        return Find(processNames, process.GetID(), "unknown process");
    }
    void SetChannelTransform(const vnChannelID& channel, const vnOrigin& transform) override {
        Call("SetChannelTransform");
        channelTransforms[channel.GetID()] = transform;
    }
    void RemoveOperation(const vnOperationID& operation) override {
        Call("RemoveOperation");
        // Removes every operation with that identifier; an unknown identifier removes nothing and
        // does not throw.
        operations.erase(std::remove_if(operations.begin(), operations.end(),
                                        [&](const Operation& o) { return o.id == operation.GetID(); }),
                         operations.end());
    }
    bool ToolExists(const vnToolID& tool) const override {
        Call("ToolExists");
        return tools.count(tool.GetID()) > 0;
    }
    misc::twAutoPointer<cadcam::twTool> GetTool(const vnToolID& tool) const override {
        Call("GetTool");
        return tools.at(tool.GetID());
    }
    vnChannelID GetToolChannel(const vnToolID& tool) const override {
        Call("GetToolChannel");
        return vnChannelID(toolChannels.at(tool.GetID()));
    }
    void GetMoveTime(const vnOperationID& operation, const vnMoveID& move, float& start,
                     float& time) const override {
        Call("GetMoveTime");
        // moves is indexed by operation and then by the move identifier used as an index, and each
        // index is checked with at; endTime is counted from the operation's start.
        const vnMoveDef& found = *moves.at(operation.GetID()).at(static_cast<std::size_t>(move.GetID()));
        // An operation starting at 10 with a move ending at 2 and lasting 0.5 gives time 12 and
        // start 11.5.
        time = GetOperationStartTime(operation) + found.endTime;
        start = time - found.duration;
    }
    void GetMovesAtTime(float time, std::vector<vnOperationID>& operations) const override {
        Call("GetMovesAtTime");
        operations.clear();
        // Both ends are inclusive: an operation starting at 2 and lasting 3 is reported for every
        // time from 2 to 5.
        for (const Operation& o : this->operations)
            if (o.start <= time && time <= o.start + o.duration)
                operations.emplace_back(o.id);
    }
    bool HasWorkpiece(const vnProcessID& process) const override {
        Call("HasWorkpiece");
        // Answers from GetWorkpieceCount, so a process with no workpieces has none.
        return GetWorkpieceCount(process) > 0;
    }
    vnContourListPointer GetStockEdgeLines(const vnProcessID& process, double threshold) override {
        Call("GetStockEdgeLines");
        // Each call is recorded with its threshold, whether or not edges exist for the process.
        edgeRequests.emplace_back(process.GetID(), threshold);
        const auto found = edges.find(process.GetID());
        return found == edges.end() ? vnContourListPointer() : found->second;
    }

    const std::vector<vnSynchronousPosition>* GetSynchronousPositions() const override {
        Call("GetSynchronousPositions");
        // Hands out the address of the fake's own vector, whose storage SetSynchronousPosition can
        // replace.
        return &synchronousPositions;
    }
    void SetSynchronousPosition(const vnSynchronousPosition& position, bool save) override {
        Call("SetSynchronousPosition");
        savedPositions.emplace_back(position.GetPosition(), save);
        // As the library does: a position is made when missing, so the list handed out moves.
        const auto same =
            std::find_if(synchronousPositions.begin(), synchronousPositions.end(),
                         [&](const auto& p) { return p.GetPosition() == position.GetPosition(); });
        // A position equal to a listed one by GetPosition is not added a second time.
        if (same == synchronousPositions.end()) {
            synchronousPositions.push_back(position);
        } else {
            // Copying and swapping gives the vector new storage even when nothing is added, so
            // element pointers and iterators taken from the earlier list no longer refer to the
            // current elements.
            std::vector<vnSynchronousPosition> moved(synchronousPositions);
            synchronousPositions.swap(moved);
        }
    }
    void SetChunkDetection(const vnSynchronousPosition& position, bool detect) override {
        Call("SetChunkDetection");
        chunkDetections.emplace_back(position.GetPosition(), detect);
    }
    vnProcessID AddChunkProcess() override {
        Call("AddChunkProcess");
        processes.push_back(nextProcess);
        return vnProcessID(nextProcess++);
    }
    void RemoveUnfixedChunks(bool remove, float) override {
        Call("RemoveUnfixedChunks");
        // The time argument is not used; only the flag is recorded, as "unfixed 1" or "unfixed 0".
        chunkRemovals.push_back("unfixed " + std::to_string(remove));
    }
    void RemoveFixedChunks(bool remove, float) override {
        Call("RemoveFixedChunks");
        chunkRemovals.push_back("fixed " + std::to_string(remove));
    }
    void SetUseRenderer(const vnProcessID& process, bool use) override {
        Call("SetUseRenderer");
        useRenderer[process.GetID()] = use;
    }

    void SetWorkpieceOrigin(const vnProcessID& process, const vnSynchronousPosition& position,
                            const vnOrigin& origin) override {
        Call("SetWorkpieceOrigin");
        // Origins are recorded in call order, with the object's name and the position value.
        origins.push_back({Of(process), position.GetPosition(), origin});
    }
    void SetToolOrigin(const vnToolID& tool, const vnOrigin& origin) override {
        Call("SetToolOrigin");
        origins.push_back({Of(tool), -1.0f, origin});
    }
    void SetMeshChainOrigin(const vnMeshChainID& chain, const vnSynchronousPosition& position,
                            const vnOrigin& origin) override {
        Call("SetMeshChainOrigin");
        origins.push_back({Of(chain), position.GetPosition(), origin});
    }
    vnOrigin AddFixture(const vnProcessID& process, float time) override {
        Call("AddFixture");
        // Records the process and time asked about, and answers fixtureReference whatever the
        // process.
        fixtureQueries.emplace_back(process.GetID(), time);
        return fixtureReference;
    }
    const vnFixtureList* GetFixtures(const vnProcessID& process) const override {
        Call("GetFixtures");
        // The function-level static empty list gives processes without fixtures a valid pointer
        // instead of null, and it outlives every fake.
        static const vnFixtureList none;
        const auto entry = fixtures.find(process.GetID());
        return entry == fixtures.end() ? &none : &entry->second;
    }
    void SetFixtures(const vnProcessID& process, const vnFixtureList& list) override {
        Call("SetFixtures");
        fixtures[process.GetID()] = list;
    }

    void GetKinematicNodeIDs(std::vector<vnNodeID>& ids) const override {
        Call("GetKinematicNodeIDs");
        ids.clear();
        // Reports nodes in insertion order from nodeOrder_, not in the map's order by identifier.
        for (int id : nodeOrder_)
            ids.emplace_back(id);
    }
    misc::twAutoPointer<vnKinematicNode> GetKinematicNode(const vnNodeID& node) const override {
        Call("GetKinematicNode");
        return Find(nodes, node.GetID(), "unknown node");
    }
    bool KinematicNodeExists(const vnNodeID& node) const override {
        Call("KinematicNodeExists");
        return nodes.count(node.GetID()) != 0;
    }
    vnNodeID AddKinematicNode(const misc::twAutoPointer<vnKinematicNode>& node) override {
        Call("AddKinematicNode");
        // Takes the next automatic identifier, so a node added this way comes after every node the
        // test placed.
        return vnNodeID(AddTestNode(node));
    }
    void RemoveKinematicNode(const vnNodeID& node) override {
        Call("RemoveKinematicNode");
        // The throw for an unknown identifier comes before nodeOrder_ is touched, so the find
        // below runs only for identifiers the map held.
        if (nodes.erase(node.GetID()) == 0)
            throw Failure("unknown node " + std::to_string(node.GetID()));
        nodeOrder_.erase(std::find(nodeOrder_.begin(), nodeOrder_.end(), node.GetID()));
    }
    void ConnectToolToOperation(const vnToolID& tool, const vnOperationID& operation) override {
        Call("ConnectToolToOperation");
        // The three connect calls share connections, so tests see tool, process and chain links in
        // one ordered list.
        connections.push_back(Of(tool) + " -> " + std::to_string(operation.GetID()));
    }
    void ConnectProcessToOperation(const vnProcessID& process, const vnOperationID& operation) override {
        Call("ConnectProcessToOperation");
        connections.push_back(Of(process) + " -> " + std::to_string(operation.GetID()));
    }
    void ConnectMeshChainToOperation(const vnMeshChainID& chain, const vnOperationID& operation) override {
        Call("ConnectMeshChainToOperation");
        connections.push_back(Of(chain) + " -> " + std::to_string(operation.GetID()));
    }

    vnMeshChainID AddMeshChain() override {
        Call("AddMeshChain");
        // A new chain starts empty and visible.
        return vnMeshChainID(AddTestChain(0));
    }
    bool MeshChainExists(const vnMeshChainID& chain) const override {
        Call("MeshChainExists");
        return chains.count(chain.GetID()) != 0;
    }
    void SetMeshChainVisible(const vnMeshChainID& chain, bool visible) override {
        Call("SetMeshChainVisible");
        FindChain(chain).visible = visible;
    }
    vnChainElementID AddChainElement(const vnMeshChainID& chain,
                                     const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh) override {
        Call("AddChainElement");
        Chain& found = FindChain(chain);
        const int id = found.nextElement++;
        // Elements added through the library start opaque white, unlike the grey ones of
        // AddTestChain, with the wire flag off and flag 0.
        found.elements[id] = Element{mesh, Vornal::vnColor(1.0f, 1.0f, 1.0f, 1.0f)};
        return vnChainElementID(id);
    }
    void RemoveChainElement(const vnMeshChainID& chain, const vnChainElementID& element) override {
        Call("RemoveChainElement");
        // Removing an element leaves nextElement unchanged, so its identifier is not reused.
        if (FindChain(chain).elements.erase(element.GetID()) == 0)
            throw Failure("unknown " + ElementName(chain, element));
    }
    bool ChainElementExists(const vnMeshChainID& chain, const vnChainElementID& element) const override {
        Call("ChainElementExists");
        const auto entry = chains.find(chain.GetID());
        // Checks the chain before the element and answers false for a missing chain.
        return entry != chains.end() && entry->second.elements.count(element.GetID()) != 0;
    }
    void GetChainElementIDs(const vnMeshChainID& chain,
                            std::vector<vnChainElementID>& elements) const override {
        Call("GetChainElementIDs");
        elements.clear();
        const auto entry = chains.find(chain.GetID());
        // A missing chain leaves the output empty; identifiers come out in ascending order from
        // the map.
        if (entry == chains.end())
            return;
        for (const auto& element : entry->second.elements)
            elements.emplace_back(element.first);
    }
    misc::twAutoPointer<cadcam::twTMesh<float>>
    GetChainElementMesh(const vnMeshChainID& chain, const vnChainElementID& element) const override {
        Call("GetChainElementMesh");
        // const_cast lets the const getters share the non-const FindElement; the getters write
        // nothing through it.
        return const_cast<EditFakeVornal*>(this)->FindElement(chain, element).mesh;
    }
    vnColor GetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element) const override {
        Call("GetChainElementColor");
        return const_cast<EditFakeVornal*>(this)->FindElement(chain, element).color;
    }
    void SetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element,
                              const vnColor& color) override {
        Call("SetChainElementColor");
        FindElement(chain, element).color = color;
    }
    void SetChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element,
                             bool wire) override {
        Call("SetChainElementWire");
        FindElement(chain, element).wire = wire;
    }
    void SetChainElementFlag(const vnMeshChainID& chain, const vnChainElementID& element, int flag) override {
        Call("SetChainElementFlag");
        FindElement(chain, element).flag = flag;
    }

    // Recorded under the operation's own name.
    void EnableToolCollisionCheck(const vnToolID& tool, const std::vector<float>& distances) override {
        // __func__ gives the override's own name, for example "EnableToolCollisionCheck", which
        // Check logs and which failing must hold for this call to throw.
        Check(__func__, Of(tool), &distances);
    }
    void DisableToolCollisionCheck(const vnToolID& tool) override { Check(__func__, Of(tool), nullptr); }
    void EnableWorkpieceCollisionCheck(const vnProcessID& process,
                                       const std::vector<float>& distances) override {
        Check(__func__, Of(process), &distances);
    }
    void DisableWorkpieceCollisionCheck(const vnProcessID& process) override {
        Check(__func__, Of(process), nullptr);
    }
    void EnableChainElementCollisionCheck(const vnMeshChainID& chain, const vnChainElementID& element,
                                          const std::vector<float>& distances) override {
        Check(__func__, ElementName(chain, element), &distances);
    }
    void DisableChainElementCollisionCheck(const vnMeshChainID& chain,
                                           const vnChainElementID& element) override {
        Check(__func__, ElementName(chain, element), nullptr);
    }
    // Adding an object twice keeps one entry; removing an object that is not in the scene changes
    // nothing.
    void AddToolToCollisionScene(const vnToolID& tool) override { Scene(__func__, Of(tool), true); }
    void RemoveToolFromCollisionScene(const vnToolID& tool) override { Scene(__func__, Of(tool), false); }
    void AddWorkpieceToCollisionScene(const vnProcessID& process) override {
        Scene(__func__, Of(process), true);
    }
    void RemoveWorkpieceFromCollisionScene(const vnProcessID& process) override {
        Scene(__func__, Of(process), false);
    }
    void AddMeshChainToCollisionScene(const vnMeshChainID& chain) override {
        Scene(__func__, Of(chain), true);
    }
    void RemoveMeshChainFromCollisionScene(const vnMeshChainID& chain) override {
        Scene(__func__, Of(chain), false);
    }
    void GetToolSafetyDistances(const vnToolID& tool, std::vector<float>& distances) const override {
        // enabledWith and safetyDistances are separate, so distances passed when enabling a check
        // are not what these getters read.
        Distances(__func__, Of(tool), distances);
    }
    void SetToolSafetyDistances(const vnToolID& tool, const std::vector<float>& distances) override {
        SetDistances(__func__, Of(tool), distances);
    }
    void GetWorkpieceSafetyDistances(const vnProcessID& process,
                                     std::vector<float>& distances) const override {
        Distances(__func__, Of(process), distances);
    }
    void SetWorkpieceSafetyDistances(const vnProcessID& process,
                                     const std::vector<float>& distances) override {
        SetDistances(__func__, Of(process), distances);
    }
    void GetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                     std::vector<float>& distances) const override {
        Distances(__func__, Of(chain), distances);
    }
    void SetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                     const std::vector<float>& distances) override {
        SetDistances(__func__, Of(chain), distances);
    }

protected:
    void Clear() override {
        // Also drops synchronous positions and fixtures, but leaves nodes, chains, tools and the
        // recorded calls.
        FakeVornal::Clear();
        synchronousPositions.clear();
        fixtures.clear();
    }

private:
    // "tool 3", "process 1", "chain 0"; "element 0/2".
    static std::string Name(const char* kind, const Vornal::vnID& id);
    static std::string ElementName(const vnMeshChainID& chain, const vnChainElementID& element);
    Chain& FindChain(const vnMeshChainID& chain);
    const Chain& FindChain(const vnMeshChainID& chain) const;
    Element& FindElement(const vnMeshChainID& chain, const vnChainElementID& element);
    static std::string Of(const vnToolID& tool) { return Name("tool", tool); }
    static std::string Of(const vnProcessID& process) { return Name("process", process); }
    static std::string Of(const vnMeshChainID& chain) { return Name("chain", chain); }
    // The call, then the object marked as checked (with the distances of the enable) or not.
    void Check(const char* call, const std::string& object, const std::vector<float>* distances);
    // The call, then the object put into the collision scene or taken out of it.
    void Scene(const char* call, const std::string& object, bool in);
    void Distances(const char* call, const std::string& object, std::vector<float>& distances) const;
    void SetDistances(const char* call, const std::string& object, const std::vector<float>& distances);

    std::vector<int> nodeOrder_; // the identifiers of nodes in the library's order
    // Only grows: each node add raises it past the identifier used.
    int nextNode_ = 0;
    // Only grows; neither ResetKinematics nor Clear sets it back.
    int nextChain_ = 0;
};
