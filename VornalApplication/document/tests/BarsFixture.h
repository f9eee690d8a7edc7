#pragma once

#include "document/testing/FakeVornal.h"
#include "document/testing/RecordingHost.h"

#include "document/VornalApplicationDoc.h"

#include "twVornalInterface/vnKinematicNode.h"
#include "twVornalInterface/vnMoveDef.h"

#include "platform/twUserMessages.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

// The fake library with what the bars read besides: kinematic nodes, process names, synchronous
// positions, channels and tools, moves and stock edge lines.
class BarsFakeVornal : public FakeVornal {
public:
    struct Node {
        int id = 0;
        misc::twAutoPointer<Vornal::vnKinematicNode> node;
    };
    std::vector<Node> nodes;
    std::map<int, misc::twstring> processNames;
    std::vector<Vornal::vnSynchronousPosition> positions;
    std::vector<std::pair<int, misc::twstring>> channels;
    std::map<int, int> operationTools;                                        // operation -> tool
    std::map<int, int> toolChannels;                                          // tool -> channel
    std::map<int, std::vector<misc::twAutoPointer<Vornal::vnMoveDef>>> moves; // by operation
    std::map<int, Vornal::vnContourListPointer> edges;                        // by process
    std::vector<std::pair<int, double>> edgeRequests;

    // A node of the type with the name and parent, listed last.
    template <class NodeType = Vornal::vnKinematicFreeNode>
    void AddNode(int id, int parent, const wchar_t* name = L"") {
        misc::twAutoPointer<Vornal::vnKinematicNode> node(new NodeType());
        node->SetParent(Vornal::vnNodeID(parent));
        node->SetName(name);
        nodes.push_back({id, node});
    }
    int Parent(int id) const {
        for (const Node& n : nodes)
            if (n.id == id)
                return n.node->GetParent().GetID();
        return -2;
    }

    void GetKinematicNodeIDs(std::vector<vnNodeID>& ids) const override {
        ids.clear();
        for (const Node& n : nodes)
            ids.emplace_back(n.id);
    }
    misc::twAutoPointer<vnKinematicNode> GetKinematicNode(const vnNodeID& id) const override {
        for (const Node& n : nodes)
            if (n.id == id.GetID())
                return n.node;
        return {};
    }
    bool KinematicNodeExists(const vnNodeID& id) const override {
        for (const Node& n : nodes)
            if (n.id == id.GetID())
                return true;
        return false;
    }
    misc::twstring GetProcessName(const vnProcessID& process) const override {
        return processNames.at(process.GetID());
    }
    const std::vector<vnSynchronousPosition>* GetSynchronousPositions() const override { return &positions; }
    void GetChannelIDs(std::vector<vnChannelID>& ids) const override {
        ids.clear();
        for (const auto& channel : channels)
            ids.emplace_back(channel.first);
    }
    misc::twstring GetChannelName(const vnChannelID& id) const override {
        for (const auto& channel : channels)
            if (channel.first == id.GetID())
                return channel.second;
        return {};
    }
    vnToolID GetOperationTool(const vnOperationID& operation) const override {
        const auto found = operationTools.find(operation.GetID());
        return vnToolID(found == operationTools.end() ? -1 : found->second);
    }
    vnChannelID GetToolChannel(const vnToolID& tool) const override {
        return vnChannelID(toolChannels.at(tool.GetID()));
    }
    void GetMovesAtTime(float t, std::vector<vnOperationID>& active) const override {
        calls.push_back("GetMovesAtTime");
        active.clear();
        for (const Operation& op : operations)
            if (op.start <= t && t <= op.start + op.duration)
                active.emplace_back(op.id);
    }
    int GetMoveCount(const vnOperationID& operation) const override {
        const auto found = moves.find(operation.GetID());
        return found == moves.end() ? 0 : static_cast<int>(found->second.size());
    }
    misc::twAutoPointer<vnMoveDef> GetMove(const vnOperationID& operation,
                                           const vnMoveID& move) const override {
        return moves.at(operation.GetID()).at(static_cast<std::size_t>(move.GetID()));
    }
    void GetMoveTime(const vnOperationID& operation, const vnMoveID& move, float& start,
                     float& end) const override {
        const float base = GetOperationStartTime(operation);
        const auto& list = moves.at(operation.GetID());
        const auto& m = *list.at(static_cast<std::size_t>(move.GetID()));
        end = base + m.endTime;
        start = end - m.duration;
    }
    bool HasWorkpiece(const vnProcessID& process) const override { return GetWorkpieceCount(process) > 0; }
    vnContourListPointer GetStockEdgeLines(const vnProcessID& process, double threshold) override {
        edgeRequests.emplace_back(process.GetID(), threshold);
        const auto found = edges.find(process.GetID());
        return found == edges.end() ? vnContourListPointer() : found->second;
    }
};

// A document on that library with a recording host.
class BarsFixture : public ::testing::Test {
protected:
    void AddProcess(int id, const wchar_t* name = L"part") {
        library.processes.push_back(id);
        library.processNames[id] = name;
        Properties bag = CVornalApplicationDoc::SetDefaultProcessProperties();
        bag.Set(L"IsValid", true);
        doc.m_processSettings.Set(Vornal::vnProcessID(id), bag);
    }
    // An operation of a tool on a channel.
    void AddOperation(int id, float start, float duration, int tool, int channel) {
        library.operations.push_back({id, start, duration});
        library.operationTools[id] = tool;
        if (tool != -1)
            library.toolChannels[tool] = channel;
    }

    BarsFakeVornal library;
    RecordingHost host;
    std::shared_ptr<platform::ScriptedUserMessages> messages =
        std::make_shared<platform::ScriptedUserMessages>();
    std::optional<platform::ScopedUserMessages> installed{std::in_place, messages};
    std::unique_ptr<CVornalApplicationDoc> document = std::make_unique<CVornalApplicationDoc>(&host, library);
    CVornalApplicationDoc& doc = *document;
};
