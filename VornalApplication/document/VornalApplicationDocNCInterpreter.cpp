/*
 * Extends the NC file interpreter. It reports reading progress on the status bar and keeps the
 * message pump running. After the base class handles a stock or the first target, it builds that
 * shape as library geometry and throws a semantic error naming the statement when vnShapeBounds
 * gives a reason the shape is out of reach.
 */
#include "document/VornalApplicationDocNCInterpreter.h"

#include "twVornalInterface/vnGeometrieDef.h"

CVornalApplicationDoc::NCInterpreter::NCInterpreter(CVornalApplicationDoc& document)
    : twNCFileInterpreter(misc::twstring(), misc::twstring()), m_document(document) {}

void CVornalApplicationDoc::NCInterpreter::OnProgress(std::uint32_t count) {
    m_document.Host().SetStatusText(misc::ToString(count) + L" instructions read");
    m_document.PumpMessages();
}

void CVornalApplicationDoc::NCInterpreter::ProcessFileStockDef(
    const VerifierUtil::twFileStockDefInstruction& instruction) {
    // The check runs after the base call, on the stock fields as they stand once this statement is
    // handled.
    twNCFileInterpreter::ProcessFileStockDef(instruction);
    // The temporary pointer lives until the end of the full expression, so the raw pointer stays
    // valid through the check.
    RequireWithinReach(L"stock", StockGeometry().Get());
}

void CVornalApplicationDoc::NCInterpreter::ProcessCylinderStockDef(
    const VerifierUtil::twCylinderStockDefInstruction& instruction) {
    twNCFileInterpreter::ProcessCylinderStockDef(instruction);
    RequireWithinReach(L"stock", StockGeometry().Get());
}

void CVornalApplicationDoc::NCInterpreter::ProcessCubeStockDef(
    const VerifierUtil::twCubeStockDefInstruction& instruction) {
    twNCFileInterpreter::ProcessCubeStockDef(instruction);
    RequireWithinReach(L"stock", StockGeometry().Get());
}

void CVornalApplicationDoc::NCInterpreter::ProcessFileTargetDef(
    const VerifierUtil::twFileTargetDefInstruction& instruction) {
    twNCFileInterpreter::ProcessFileTargetDef(instruction);
    // A size of one means this statement made the first target. Later targets are not checked.
    if (targets.size() == 1) {
        // The wrapper lives on the stack; only its address is passed, for the length of the call.
        const Vornal::vnGeometrieDefMesh target(targets.front().mesh);
        RequireWithinReach(L"target shape", &target);
    }
}

misc::twAutoPointer<Vornal::vnGeometrieDef> CVornalApplicationDoc::NCInterpreter::StockGeometry() const {
    switch (stockKind) {
    case StockMesh:
        // A mesh stock without a mesh falls through to no geometry.
        if (!stockMesh.IsNull())
            return misc::twAutoPointer<Vornal::vnGeometrieDef>(new Vornal::vnGeometrieDefMesh(stockMesh));
        break;
    case StockBox: {
        auto* cube = new Vornal::vnGeometrieDefCube;
        // The shared pointer owns the cube before its fields are filled.
        misc::twAutoPointer<Vornal::vnGeometrieDef> geometry(cube);
        cube->box.minX = stockBox.minimum.x;
        cube->box.minY = stockBox.minimum.y;
        cube->box.minZ = stockBox.minimum.z;
        cube->box.maxX = stockBox.maximum.x;
        cube->box.maxY = stockBox.maximum.y;
        cube->box.maxZ = stockBox.maximum.z;
        return geometry;
    }
    case StockCylinder: {
        auto* cylinder = new Vornal::vnGeometrieDefCylinder;
        misc::twAutoPointer<Vornal::vnGeometrieDef> geometry(cylinder);
        cylinder->SetCylinder(cylinderHeight, cylinderRadius, cylinderPosition, cylinderAxis);
        return geometry;
    }
    default:
        break;
    }
    return {};
}

void CVornalApplicationDoc::NCInterpreter::RequireWithinReach(const wchar_t* role,
                                                              const Vornal::vnGeometrieDef* shape) const {
    if (shape == nullptr)
        return;
    // A shape without bounds gives an empty reason, so nothing is thrown.
    const std::optional<Vornal::vnShapeBounds> bounds = Vornal::vnShapeBounds::Of(*shape);
    const std::string why = bounds ? bounds->Refusal() : std::string();
    // For example, "The stock <reason> (<statement>)".
    if (!why.empty())
        throw SemanticErrorException(L"The " + misc::twstring(role) + L" " + misc::FromUtf8(why) + L" (" +
                                     DescribeStatement() + L")");
}
