/*
 * Names objects for the recording sets, hands out chain and node identifiers, looks up chains and
 * elements, and records collision checks, scene membership and safety distances for the edit fake.
 * Each recording helper calls Call first, so the call is logged, and a name listed as failing
 * throws before any set or map changes.
 */
#include "document/testing/EditFakeVornal.h"

#include <algorithm>

// Kind "tool" and identifier 3 give "tool 3"; these strings are the keys of the recording sets and
// maps.
std::string EditFakeVornal::Name(const char* kind, const Vornal::vnID& id) {
    return std::string(kind) + " " + std::to_string(id.GetID());
}

std::string EditFakeVornal::ElementName(const vnMeshChainID& chain, const vnChainElementID& element) {
    return "element " + std::to_string(chain.GetID()) + "/" + std::to_string(element.GetID());
}

int EditFakeVornal::AddTestChain(int elements) {
    const int id = nextChain_++;
    Chain& chain = chains[id];
    // Each element takes the chain's next element number, so three elements on a fresh chain get
    // 0, 1 and 2.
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
    // Keeping nextNode_ past every explicit identifier stops a later automatic add from
    // overwriting a node: after AddTestNode(5, ...) the next automatic identifier is 6.
    nextNode_ = std::max(nextNode_, id + 1);
    // A node replaced under an identifier it already has keeps its place in the order; only new
    // identifiers are appended.
    if (nodes.count(id) == 0)
        nodeOrder_.push_back(id);
    nodes[id] = std::move(node);
}

EditFakeVornal::Chain& EditFakeVornal::FindChain(const vnMeshChainID& chain) {
    return const_cast<Chain&>(Find(chains, chain.GetID(), "unknown chain"));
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

void EditFakeVornal::Check(const char* call, const std::string& object, const std::vector<float>* distances) {
    Call(call);
    if (distances == nullptr) {
        // A null pointer means disable: the object leaves collisionChecked, but its last enabled
        // distances stay in enabledWith.
        collisionChecked.erase(object);
        return;
    }
    collisionChecked.insert(object);
    enabledWith[object] = *distances;
}

void EditFakeVornal::Scene(const char* call, const std::string& object, bool in) {
    Call(call);
    if (in)
        inCollisionScene.insert(object);
    else
        inCollisionScene.erase(object);
}

void EditFakeVornal::Distances(const char* call, const std::string& object,
                               std::vector<float>& distances) const {
    Call(call);
    const auto entry = safetyDistances.find(object);
    // An object never given distances reads back as an empty vector.
    distances = entry == safetyDistances.end() ? std::vector<float>{} : entry->second;
}

void EditFakeVornal::SetDistances(const char* call, const std::string& object,
                                  const std::vector<float>& distances) {
    Call(call);
    safetyDistances[object] = distances;
}
