#include "document/testing/EditFakeVornal.h"

#include <algorithm>

namespace {

misc::twException Failure(const std::string& what) {
    return misc::twException(0, misc::twstring(what));
}

std::string Name(const char* kind, const Vornal::vnID& id) {
    return std::string(kind) + " " + std::to_string(id.GetID());
}

std::string ElementName(const Vornal::vnMeshChainID& chain, const Vornal::vnChainElementID& element) {
    return "element " + std::to_string(chain.GetID()) + "/" + std::to_string(element.GetID());
}

} // namespace

int EditFakeVornal::AddTestChain(int elements) {
    const int id = nextChain_++;
    Chain& chain = chains[id];
    for (int e = 0; e < elements; ++e)
        chain.elements[chain.nextElement++] =
            Element{misc::twAutoPointer<cadcam::twTMesh<float>>(new cadcam::twTMesh<float>(1)),
                    Vornal::vnColor(0.5f, 0.5f, 0.5f, 0.75f)};
    return id;
}

int EditFakeVornal::AddTestNode(misc::twAutoPointer<vnKinematicNode> node) {
    const int id = nextNode_;
    AddTestNode(id, std::move(node));
    return id;
}

void EditFakeVornal::AddTestNode(int id, misc::twAutoPointer<vnKinematicNode> node) {
    nextNode_ = std::max(nextNode_, id + 1);
    if (nodes.count(id) == 0)
        nodeOrder_.push_back(id);
    nodes[id] = std::move(node);
}

void EditFakeVornal::Reset() {
    FakeVornal::Reset();
    processNames.clear();
    channelNames.clear();
    synchronousPositions.clear();
    fixtures.clear();
}

void EditFakeVornal::ResetKinematics() {
    FakeVornal::ResetKinematics();
    nodes.clear();
    nodeOrder_.clear();
    chains.clear();
}

misc::twstring EditFakeVornal::GetProcessName(const vnProcessID& process) const {
    Call("GetProcessName");
    const auto entry = processNames.find(process.GetID());
    if (entry == processNames.end())
        throw Failure("unknown process " + std::to_string(process.GetID()));
    return entry->second;
}

void EditFakeVornal::RemoveProcess(const vnProcessID& process) {
    Call("RemoveProcess");
    processes.erase(std::remove(processes.begin(), processes.end(), process.GetID()), processes.end());
}

void EditFakeVornal::GetChannelIDs(std::vector<vnChannelID>& channels) const {
    Call("GetChannelIDs");
    channels.clear();
    for (std::size_t i = 0; i < channelNames.size(); ++i)
        channels.emplace_back(static_cast<int>(i));
}

misc::twstring EditFakeVornal::GetChannelName(const vnChannelID& channel) const {
    Call("GetChannelName");
    return channelNames.at(static_cast<std::size_t>(channel.GetID()));
}

void EditFakeVornal::SetChannelTransform(const vnChannelID& channel, const vnOrigin& transform) {
    Call("SetChannelTransform");
    channelTransforms[channel.GetID()] = transform;
}

void EditFakeVornal::RemoveOperation(const vnOperationID& operation) {
    Call("RemoveOperation");
    operations.erase(std::remove_if(operations.begin(), operations.end(),
                                    [&](const Operation& o) { return o.id == operation.GetID(); }),
                     operations.end());
}

Vornal::vnToolID EditFakeVornal::GetOperationTool(const vnOperationID& operation) const {
    Call("GetOperationTool");
    const auto found = operationTools.find(operation.GetID());
    return vnToolID(found == operationTools.end() ? -1 : found->second);
}

Vornal::vnChannelID EditFakeVornal::GetToolChannel(const vnToolID& tool) const {
    Call("GetToolChannel");
    return vnChannelID(toolChannels.at(tool.GetID()));
}

int EditFakeVornal::GetMoveCount(const vnOperationID& operation) const {
    Call("GetMoveCount");
    const auto found = moves.find(operation.GetID());
    return found == moves.end() ? 0 : static_cast<int>(found->second.size());
}

misc::twAutoPointer<Vornal::vnMoveDef> EditFakeVornal::GetMove(const vnOperationID& operation,
                                                               const vnMoveID& move) const {
    Call("GetMove");
    return moves.at(operation.GetID()).at(static_cast<std::size_t>(move.GetID()));
}

void EditFakeVornal::GetMoveTime(const vnOperationID& operation, const vnMoveID& move, float& start,
                                 float& time) const {
    Call("GetMoveTime");
    const vnMoveDef& found = *moves.at(operation.GetID()).at(static_cast<std::size_t>(move.GetID()));
    time = GetOperationStartTime(operation) + found.endTime;
    start = time - found.duration;
}

void EditFakeVornal::GetMovesAtTime(float time, std::vector<vnOperationID>& operations) const {
    Call("GetMovesAtTime");
    operations.clear();
    for (const Operation& o : this->operations)
        if (o.start <= time && time <= o.start + o.duration)
            operations.emplace_back(o.id);
}

bool EditFakeVornal::HasWorkpiece(const vnProcessID& process) const {
    Call("HasWorkpiece");
    return GetWorkpieceCount(process) > 0;
}

Vornal::vnContourListPointer EditFakeVornal::GetStockEdgeLines(const vnProcessID& process, double threshold) {
    Call("GetStockEdgeLines");
    edgeRequests.emplace_back(process.GetID(), threshold);
    const auto found = edges.find(process.GetID());
    return found == edges.end() ? vnContourListPointer() : found->second;
}

const std::vector<Vornal::vnSynchronousPosition>* EditFakeVornal::GetSynchronousPositions() const {
    Call("GetSynchronousPositions");
    return &synchronousPositions;
}

void EditFakeVornal::SetSynchronousPosition(const vnSynchronousPosition& position, bool save) {
    Call("SetSynchronousPosition");
    savedPositions.emplace_back(position.GetPosition(), save);
    // As the library does: a position is made when missing, so the list handed out moves.
    const auto same = std::find_if(synchronousPositions.begin(), synchronousPositions.end(),
                                   [&](const auto& p) { return p.GetPosition() == position.GetPosition(); });
    if (same == synchronousPositions.end()) {
        synchronousPositions.push_back(position);
    } else {
        std::vector<vnSynchronousPosition> moved(synchronousPositions);
        synchronousPositions.swap(moved);
    }
}

void EditFakeVornal::SetChunkDetection(const vnSynchronousPosition& position, bool detect) {
    Call("SetChunkDetection");
    chunkDetections.emplace_back(position.GetPosition(), detect);
}

Vornal::vnProcessID EditFakeVornal::AddChunkProcess() {
    Call("AddChunkProcess");
    processes.push_back(nextProcess);
    return vnProcessID(nextProcess++);
}

void EditFakeVornal::RemoveUnfixedChunks(bool remove, float) {
    Call("RemoveUnfixedChunks");
    chunkRemovals.push_back("unfixed " + std::to_string(remove));
}

void EditFakeVornal::RemoveFixedChunks(bool remove, float) {
    Call("RemoveFixedChunks");
    chunkRemovals.push_back("fixed " + std::to_string(remove));
}

void EditFakeVornal::SetUseRenderer(const vnProcessID& process, bool use) {
    Call("SetUseRenderer");
    useRenderer[process.GetID()] = use;
}

void EditFakeVornal::SetWorkpieceOrigin(const vnProcessID& process, const vnSynchronousPosition& position,
                                        const vnOrigin& origin) {
    Call("SetWorkpieceOrigin");
    origins.push_back({Name("process", process), position.GetPosition(), origin});
}

void EditFakeVornal::SetToolOrigin(const vnToolID& tool, const vnOrigin& origin) {
    Call("SetToolOrigin");
    origins.push_back({Name("tool", tool), -1.0f, origin});
}

void EditFakeVornal::SetMeshChainOrigin(const vnMeshChainID& chain, const vnSynchronousPosition& position,
                                        const vnOrigin& origin) {
    Call("SetMeshChainOrigin");
    origins.push_back({Name("chain", chain), position.GetPosition(), origin});
}

Vornal::vnOrigin EditFakeVornal::AddFixture(const vnProcessID& process, float time) {
    Call("AddFixture");
    fixtureQueries.emplace_back(process.GetID(), time);
    return fixtureReference;
}

const Vornal::vnFixtureList* EditFakeVornal::GetFixtures(const vnProcessID& process) const {
    Call("GetFixtures");
    static const vnFixtureList none;
    const auto entry = fixtures.find(process.GetID());
    return entry == fixtures.end() ? &none : &entry->second;
}

void EditFakeVornal::SetFixtures(const vnProcessID& process, const vnFixtureList& list) {
    Call("SetFixtures");
    fixtures[process.GetID()] = list;
}

void EditFakeVornal::GetKinematicNodeIDs(std::vector<vnNodeID>& ids) const {
    Call("GetKinematicNodeIDs");
    ids.clear();
    for (int id : nodeOrder_)
        ids.emplace_back(id);
}

misc::twAutoPointer<Vornal::vnKinematicNode> EditFakeVornal::GetKinematicNode(const vnNodeID& node) const {
    Call("GetKinematicNode");
    const auto entry = nodes.find(node.GetID());
    if (entry == nodes.end())
        throw Failure("unknown node " + std::to_string(node.GetID()));
    return entry->second;
}

bool EditFakeVornal::KinematicNodeExists(const vnNodeID& node) const {
    Call("KinematicNodeExists");
    return nodes.count(node.GetID()) != 0;
}

Vornal::vnNodeID EditFakeVornal::AddKinematicNode(const misc::twAutoPointer<vnKinematicNode>& node) {
    Call("AddKinematicNode");
    return vnNodeID(AddTestNode(node));
}

void EditFakeVornal::RemoveKinematicNode(const vnNodeID& node) {
    Call("RemoveKinematicNode");
    if (nodes.erase(node.GetID()) == 0)
        throw Failure("unknown node " + std::to_string(node.GetID()));
    nodeOrder_.erase(std::find(nodeOrder_.begin(), nodeOrder_.end(), node.GetID()));
}

void EditFakeVornal::ConnectToolToOperation(const vnToolID& tool, const vnOperationID& operation) {
    Call("ConnectToolToOperation");
    connections.push_back(Name("tool", tool) + " -> " + std::to_string(operation.GetID()));
}

void EditFakeVornal::ConnectProcessToOperation(const vnProcessID& process, const vnOperationID& operation) {
    Call("ConnectProcessToOperation");
    connections.push_back(Name("process", process) + " -> " + std::to_string(operation.GetID()));
}

void EditFakeVornal::ConnectMeshChainToOperation(const vnMeshChainID& chain, const vnOperationID& operation) {
    Call("ConnectMeshChainToOperation");
    connections.push_back(Name("chain", chain) + " -> " + std::to_string(operation.GetID()));
}

EditFakeVornal::Chain& EditFakeVornal::FindChain(const vnMeshChainID& chain) {
    const auto entry = chains.find(chain.GetID());
    if (entry == chains.end())
        throw Failure("unknown chain " + std::to_string(chain.GetID()));
    return entry->second;
}

const EditFakeVornal::Chain& EditFakeVornal::FindChain(const vnMeshChainID& chain) const {
    return const_cast<EditFakeVornal*>(this)->FindChain(chain);
}

EditFakeVornal::Element& EditFakeVornal::FindElement(const vnMeshChainID& chain,
                                                     const vnChainElementID& element) {
    Chain& found = FindChain(chain);
    const auto entry = found.elements.find(element.GetID());
    if (entry == found.elements.end())
        throw Failure("unknown " + ElementName(chain, element));
    return entry->second;
}

Vornal::vnMeshChainID EditFakeVornal::AddMeshChain() {
    Call("AddMeshChain");
    return vnMeshChainID(AddTestChain(0));
}

void EditFakeVornal::SetMeshChainVisible(const vnMeshChainID& chain, bool visible) {
    Call("SetMeshChainVisible");
    FindChain(chain).visible = visible;
}

Vornal::vnChainElementID
EditFakeVornal::AddChainElement(const vnMeshChainID& chain,
                                const misc::twAutoPointer<cadcam::twTMesh<float>>& mesh) {
    Call("AddChainElement");
    Chain& found = FindChain(chain);
    const int id = found.nextElement++;
    found.elements[id] = Element{mesh, Vornal::vnColor(1.0f, 1.0f, 1.0f, 1.0f)};
    return vnChainElementID(id);
}

void EditFakeVornal::RemoveChainElement(const vnMeshChainID& chain, const vnChainElementID& element) {
    Call("RemoveChainElement");
    if (FindChain(chain).elements.erase(element.GetID()) == 0)
        throw Failure("unknown " + ElementName(chain, element));
}

bool EditFakeVornal::ChainElementExists(const vnMeshChainID& chain, const vnChainElementID& element) const {
    Call("ChainElementExists");
    const auto entry = chains.find(chain.GetID());
    return entry != chains.end() && entry->second.elements.count(element.GetID()) != 0;
}

void EditFakeVornal::GetChainElementIDs(const vnMeshChainID& chain,
                                        std::vector<vnChainElementID>& elements) const {
    Call("GetChainElementIDs");
    elements.clear();
    const auto entry = chains.find(chain.GetID());
    if (entry == chains.end())
        return;
    for (const auto& element : entry->second.elements)
        elements.emplace_back(element.first);
}

misc::twAutoPointer<cadcam::twTMesh<float>>
EditFakeVornal::GetChainElementMesh(const vnMeshChainID& chain, const vnChainElementID& element) const {
    Call("GetChainElementMesh");
    return const_cast<EditFakeVornal*>(this)->FindElement(chain, element).mesh;
}

Vornal::vnColor EditFakeVornal::GetChainElementColor(const vnMeshChainID& chain,
                                                     const vnChainElementID& element) const {
    Call("GetChainElementColor");
    return const_cast<EditFakeVornal*>(this)->FindElement(chain, element).color;
}

void EditFakeVornal::SetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element,
                                          const vnColor& color) {
    Call("SetChainElementColor");
    FindElement(chain, element).color = color;
}

void EditFakeVornal::SetChainElementWire(const vnMeshChainID& chain, const vnChainElementID& element,
                                         bool wire) {
    Call("SetChainElementWire");
    FindElement(chain, element).wire = wire;
}

void EditFakeVornal::SetChainElementFlag(const vnMeshChainID& chain, const vnChainElementID& element,
                                         int flag) {
    Call("SetChainElementFlag");
    FindElement(chain, element).flag = flag;
}

void EditFakeVornal::EnableToolCollisionCheck(const vnToolID& tool, const std::vector<float>& distances) {
    Call("EnableToolCollisionCheck");
    collisionChecked.insert(Name("tool", tool));
    enabledWith[Name("tool", tool)] = distances;
}

void EditFakeVornal::DisableToolCollisionCheck(const vnToolID& tool) {
    Call("DisableToolCollisionCheck");
    collisionChecked.erase(Name("tool", tool));
}

void EditFakeVornal::EnableWorkpieceCollisionCheck(const vnProcessID& process,
                                                   const std::vector<float>& distances) {
    Call("EnableWorkpieceCollisionCheck");
    collisionChecked.insert(Name("process", process));
    enabledWith[Name("process", process)] = distances;
}

void EditFakeVornal::DisableWorkpieceCollisionCheck(const vnProcessID& process) {
    Call("DisableWorkpieceCollisionCheck");
    collisionChecked.erase(Name("process", process));
}

void EditFakeVornal::EnableChainElementCollisionCheck(const vnMeshChainID& chain,
                                                      const vnChainElementID& element,
                                                      const std::vector<float>& distances) {
    Call("EnableChainElementCollisionCheck");
    collisionChecked.insert(ElementName(chain, element));
    enabledWith[ElementName(chain, element)] = distances;
}

void EditFakeVornal::DisableChainElementCollisionCheck(const vnMeshChainID& chain,
                                                       const vnChainElementID& element) {
    Call("DisableChainElementCollisionCheck");
    collisionChecked.erase(ElementName(chain, element));
}

void EditFakeVornal::AddToolToCollisionScene(const vnToolID& tool) {
    Call("AddToolToCollisionScene");
    inCollisionScene.insert(Name("tool", tool));
}

void EditFakeVornal::RemoveToolFromCollisionScene(const vnToolID& tool) {
    Call("RemoveToolFromCollisionScene");
    inCollisionScene.erase(Name("tool", tool));
}

void EditFakeVornal::AddWorkpieceToCollisionScene(const vnProcessID& process) {
    Call("AddWorkpieceToCollisionScene");
    inCollisionScene.insert(Name("process", process));
}

void EditFakeVornal::RemoveWorkpieceFromCollisionScene(const vnProcessID& process) {
    Call("RemoveWorkpieceFromCollisionScene");
    inCollisionScene.erase(Name("process", process));
}

void EditFakeVornal::AddMeshChainToCollisionScene(const vnMeshChainID& chain) {
    Call("AddMeshChainToCollisionScene");
    inCollisionScene.insert(Name("chain", chain));
}

void EditFakeVornal::RemoveMeshChainFromCollisionScene(const vnMeshChainID& chain) {
    Call("RemoveMeshChainFromCollisionScene");
    inCollisionScene.erase(Name("chain", chain));
}

void EditFakeVornal::Distances(const std::string& object, std::vector<float>& distances) const {
    const auto entry = safetyDistances.find(object);
    distances = entry == safetyDistances.end() ? std::vector<float>{} : entry->second;
}

void EditFakeVornal::GetToolSafetyDistances(const vnToolID& tool, std::vector<float>& distances) const {
    Call("GetToolSafetyDistances");
    Distances(Name("tool", tool), distances);
}

void EditFakeVornal::SetToolSafetyDistances(const vnToolID& tool, const std::vector<float>& distances) {
    Call("SetToolSafetyDistances");
    safetyDistances[Name("tool", tool)] = distances;
}

void EditFakeVornal::GetWorkpieceSafetyDistances(const vnProcessID& process,
                                                 std::vector<float>& distances) const {
    Call("GetWorkpieceSafetyDistances");
    Distances(Name("process", process), distances);
}

void EditFakeVornal::SetWorkpieceSafetyDistances(const vnProcessID& process,
                                                 const std::vector<float>& distances) {
    Call("SetWorkpieceSafetyDistances");
    safetyDistances[Name("process", process)] = distances;
}

void EditFakeVornal::GetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                                 std::vector<float>& distances) const {
    Call("GetMeshChainSafetyDistances");
    Distances(Name("chain", chain), distances);
}

void EditFakeVornal::SetMeshChainSafetyDistances(const vnMeshChainID& chain,
                                                 const std::vector<float>& distances) {
    Call("SetMeshChainSafetyDistances");
    safetyDistances[Name("chain", chain)] = distances;
}
