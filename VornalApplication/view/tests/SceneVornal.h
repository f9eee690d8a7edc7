#pragma once

#include "twVornalInterface/testing/twStubVornal.h"

#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A small scene for the view's tests: processes with their workpiece shapes, tools, mesh chains with
// element colours, operations with their moves, a simulation time and synchronous positions, all set
// by the test. A workpiece draws as an unlit square of its stock colour about the origin in the plane
// z = 0, so a frame shows whether it was drawn. Every other call the test did not plan for throws.
class SceneVornal : public twStubVornal {
public:
    struct Operation {
        int id = 0;
        int tool = -1;
        std::vector<misc::twAutoPointer<vnMoveDef>> moves;
    };
    struct Chain {
        int id = 0;
        std::vector<std::pair<int, vnColor>> elements; // identifier, colour
        vnOrigin origin;                               // where the chain stands, at every time
        bool visible = true;
        cadcam::tw3dBoundingBox<float> box; // the box of every element's mesh; empty: a mesh without box
    };

    // ---- Set up by the test ----
    std::vector<int> processes;
    std::map<int, misc::twAutoPointer<vnGeometrieDef>> geometries; // by process; none: an empty pointer
    std::vector<int> tools;
    std::vector<Chain> chains;
    std::vector<Operation> operations;
    std::vector<int> activeOperations; // what GetMovesAtTime answers
    std::vector<vnSynchronousPosition> positions;
    std::map<std::pair<int, int>, vnOrigin> toolContours; // by tool and move; identity when missing
    float time = 0.0f;
    float workpieceHalfSide = 10.0f;
    // What a pick on a workpiece reports beside the point and the normal.
    int hitOperation = 3;
    int hitMove = 7;
    float hitDeviation = 0.25f;
    // Picks and keys throw this when set.
    std::optional<misc::twException> inputFailure;
    // GetWorkpieceGeometry throws this when set.
    std::optional<misc::twException> geometryFailure;

    // ---- Written down for the test ----
    std::vector<vnWindowPoint> picksAt; // the window point of every pick
    std::vector<float> edgeThresholds;  // the threshold of every edge pick
    int keysS = 0;
    int keysW = 0;

    void SetEventHandler(const misc::twAutoPointer<twVNEventHandler>&) override {}
    int SetCollisionModes(int, int, int, int) override { return 0; }

    void GetProcessIDs(std::vector<vnProcessID>& ids) const override { ids = Ids<vnProcessID>(processes); }
    void GetToolIDs(std::vector<vnToolID>& ids) const override { ids = Ids<vnToolID>(tools); }
    void GetMeshChainIDs(std::vector<vnMeshChainID>& ids) const override;
    void GetChainElementIDs(const vnMeshChainID& chain, std::vector<vnChainElementID>& ids) const override;
    vnColor GetChainElementColor(const vnMeshChainID& chain, const vnChainElementID& element) const override;
    misc::twAutoPointer<cadcam::twTMesh<float>>
    GetChainElementMesh(const vnMeshChainID& chain, const vnChainElementID& element) const override;
    vnOrigin GetMeshChainOrigin(const vnMeshChainID& chain, float time) const override;
    bool IsMeshChainVisible(const vnMeshChainID& chain) const override;
    misc::twAutoPointer<vnGeometrieDef> GetWorkpieceGeometry(const vnProcessID& process) const override;

    float GetSimulationTime() const override { return time; }
    void GetOperationIDs(std::vector<vnOperationID>& ids) const override;
    void GetMovesAtTime(float, std::vector<vnOperationID>& ids) const override {
        ids = Ids<vnOperationID>(activeOperations);
    }
    const std::vector<vnSynchronousPosition>* GetSynchronousPositions() const override { return &positions; }
    vnToolID GetOperationTool(const vnOperationID& operation) const override;
    int GetMoveCount(const vnOperationID& operation) const override;
    misc::twAutoPointer<vnMoveDef> GetMove(const vnOperationID& operation,
                                           const vnMoveID& move) const override;
    vnOrigin GetToolContourAtMove(const vnToolID& tool, const vnMoveID& move, float position) const override;

    // A ray through the window point (y from the top) of the current matrices and viewport, cast at
    // the workpiece's square: points anywhere on it, edges where it passes within the threshold of
    // one of its sides (in world units).
    bool PickWorkpiecePoint(const vnProcessID& process, const vnWindowPoint& point,
                            cadcam::twTPoint3d<float>& position, cadcam::twTPoint3d<float>& normal,
                            vnOperationID& operation, vnMoveID& move, float& deviation) override;
    bool PickStockEdge(const vnProcessID& process, const vnWindowPoint& point, float threshold,
                       cadcam::tw3dLine<double>& line) override;
    void HandleKeyS() override;
    void HandleKeyW() override;

    void DrawWorkpiece(const vnProcessID& process, const vnDrawSettings& settings) override;
    void DrawTool(const vnToolID&, const vnDrawSettings&) override {}
    void DrawChainElement(const vnMeshChainID&, const vnChainElementID&) override {}

    // ---- Measurement, stock edge lines and boxes ----
    std::set<int> withoutWorkpiece;
    vnContourListPointer measuredContours = vnContourListPointer(new vnContourList);
    float measuredHeight = 0.0f;
    std::map<int, vnContourListPointer> edgeLines; // by process; none: an empty pointer
    // "CalculateMeasurementContour 0 2", "CalculateMeasurementHeight 0", "GetStockEdgeLines 1 0.25":
    // the operation with its processes or its process and threshold.
    std::vector<std::string> analysisCalls;
    // The analysis operation that fails, with misc::twException("analysis failed") or, when
    // failsUnknown, with std::runtime_error.
    std::string failingAnalysis;
    bool failsUnknown = false;
    cadcam::tw3dBoundingBox<float> toolBox;
    cadcam::tw3dBoundingBox<float> stockBox;
    bool boxesMissing = false; // the boxes come back as null pointers

    bool HasWorkpiece(const vnProcessID& process) const override {
        return withoutWorkpiece.count(process.GetID()) == 0;
    }
    vnContourListPointer CalculateMeasurementContour(std::vector<vnProcessID> processes, const vnPlaneDef&,
                                                     const vnContourList&, float, float) override {
        Analyse("CalculateMeasurementContour", processes);
        return measuredContours;
    }
    float CalculateMeasurementHeight(std::vector<vnProcessID> processes,
                                     misc::twAutoPointer<vnRemainingStockAreaDef>) override {
        Analyse("CalculateMeasurementHeight", processes);
        return measuredHeight;
    }
    vnContourListPointer GetStockEdgeLines(const vnProcessID& process, double threshold) override {
        char text[32];
        std::snprintf(text, sizeof text, " %g", threshold);
        Analyse("GetStockEdgeLines", {process}, text);
        const auto found = edgeLines.find(process.GetID());
        return found != edgeLines.end() ? found->second : vnContourListPointer();
    }
    const cadcam::tw3dBoundingBox<float>* GetToolBoundingBox() const override {
        return boxesMissing ? nullptr : &toolBox;
    }
    const cadcam::tw3dBoundingBox<float>* GetStockBoundingBox() const override {
        return boxesMissing ? nullptr : &stockBox;
    }

private:
    const Chain& FindChain(const vnMeshChainID& chain) const;

    template <class Id>
    static std::vector<Id> Ids(const std::vector<int>& numbers) {
        std::vector<Id> ids;
        for (int number : numbers) {
            ids.emplace_back(number);
        }
        return ids;
    }
    const Operation* FindOperation(const vnOperationID& operation) const;
    void Analyse(const std::string& operation, const std::vector<vnProcessID>& processes,
                 const std::string& more = {});
    // Where the ray through the window point meets the plane z = 0, if it does.
    std::optional<cadcam::twTPoint3d<double>> RayOnPlane(const vnWindowPoint& point);
};
