#include "SceneVornal.h"

#include <GL/gl.h>

#include <cstdio>
#include <stdexcept>

void SceneVornal::GetMeshChainIDs(std::vector<vnMeshChainID>& ids) const {
    ids.clear();
    for (const Chain& chain : chains) {
        ids.emplace_back(chain.id);
    }
}

void SceneVornal::GetChainElementIDs(const vnMeshChainID& chain, std::vector<vnChainElementID>& ids) const {
    ids.clear();
    for (const Chain& c : chains) {
        if (c.id == chain.GetID()) {
            for (const auto& [element, colour] : c.elements) {
                ids.emplace_back(element);
            }
        }
    }
}

Vornal::vnColor SceneVornal::GetChainElementColor(const vnMeshChainID& chain,
                                                  const vnChainElementID& element) const {
    for (const Chain& c : chains) {
        for (const auto& [id, colour] : c.elements) {
            if (c.id == chain.GetID() && id == element.GetID()) {
                return colour;
            }
        }
    }
    throw misc::twException(0, L"no such chain element");
}

misc::twAutoPointer<Vornal::vnGeometrieDef>
SceneVornal::GetWorkpieceGeometry(const vnProcessID& process) const {
    const auto found = geometries.find(process.GetID());
    return found != geometries.end() ? found->second : misc::twAutoPointer<vnGeometrieDef>();
}

void SceneVornal::GetOperationIDs(std::vector<vnOperationID>& ids) const {
    ids.clear();
    for (const Operation& operation : operations) {
        ids.emplace_back(operation.id);
    }
}

const SceneVornal::Operation* SceneVornal::FindOperation(const vnOperationID& operation) const {
    for (const Operation& o : operations) {
        if (o.id == operation.GetID()) {
            return &o;
        }
    }
    return nullptr;
}

Vornal::vnToolID SceneVornal::GetOperationTool(const vnOperationID& operation) const {
    const Operation* found = FindOperation(operation);
    return vnToolID(found != nullptr ? found->tool : -1);
}

int SceneVornal::GetMoveCount(const vnOperationID& operation) const {
    const Operation* found = FindOperation(operation);
    return found != nullptr ? static_cast<int>(found->moves.size()) : 0;
}

misc::twAutoPointer<Vornal::vnMoveDef> SceneVornal::GetMove(const vnOperationID& operation,
                                                            const vnMoveID& move) const {
    const Operation* found = FindOperation(operation);
    if (found == nullptr || move.GetID() < 0 || move.GetID() >= static_cast<int>(found->moves.size())) {
        throw misc::twException(0, L"no such move");
    }
    return found->moves[static_cast<std::size_t>(move.GetID())];
}

Vornal::vnOrigin SceneVornal::GetToolContourAtMove(const vnToolID& tool, const vnMoveID& move, float) const {
    const auto found = toolContours.find({tool.GetID(), move.GetID()});
    return found != toolContours.end() ? found->second : vnOrigin();
}

void SceneVornal::DrawWorkpiece(const vnProcessID&, const vnDrawSettings& settings) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    const vnColor& c = settings.stockColor;
    glColor4f(c.red, c.green, c.blue, c.alpha);
    const float s = workpieceHalfSide;
    glBegin(GL_QUADS);
    glVertex3f(-s, -s, 0.0f);
    glVertex3f(s, -s, 0.0f);
    glVertex3f(s, s, 0.0f);
    glVertex3f(-s, s, 0.0f);
    glEnd();
    glPopAttrib();
}

void SceneVornal::Analyse(const std::string& operation, const std::vector<vnProcessID>& processes,
                          const std::string& more) {
    std::string call = operation;
    for (const vnProcessID& process : processes) {
        call += " " + std::to_string(process.GetID());
    }
    analysisCalls.push_back(call + more);
    if (operation == failingAnalysis) {
        if (failsUnknown) {
            throw std::runtime_error("analysis failed");
        }
        throw misc::twException(0, L"analysis failed");
    }
}

Vornal::vnContourListPointer SceneVornal::CalculateMeasurementContour(std::vector<vnProcessID> processes,
                                                                      const vnPlaneDef&, const vnContourList&,
                                                                      float, float) {
    Analyse("CalculateMeasurementContour", processes);
    return measuredContours;
}

float SceneVornal::CalculateMeasurementHeight(std::vector<vnProcessID> processes,
                                              misc::twAutoPointer<vnRemainingStockAreaDef>) {
    Analyse("CalculateMeasurementHeight", processes);
    return measuredHeight;
}

Vornal::vnContourListPointer SceneVornal::GetStockEdgeLines(const vnProcessID& process, double threshold) {
    char text[32];
    std::snprintf(text, sizeof text, " %g", threshold);
    Analyse("GetStockEdgeLines", {process}, text);
    const auto found = edgeLines.find(process.GetID());
    return found != edgeLines.end() ? found->second : vnContourListPointer();
}
