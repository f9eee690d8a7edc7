#pragma once

#include "document/VornalApplicationDoc.h"

#include "twNCFileInterpreter.h"

// The interpreter the NC import runs over a file: the grammar tables beside the executable, and a
// progress report every 10000 instructions that keeps the window alive. It cannot be stopped; what
// the user does in the pump meanwhile meets the import's running call.
class CVornalApplicationDoc::NCInterpreter : public VerifierUtil::twNCFileInterpreter {
public:
    explicit NCInterpreter(CVornalApplicationDoc& document);

    // "<count> instructions read" on the status bar, then one pass of the message pump.
    void OnProgress(std::uint32_t count) override;

    // A stock, and the first target (the one the library is given), that lie beyond where the
    // library simulates (Vornal::vnShapeBounds) are refused at their statement, naming its line,
    // before anything reaches the library.
    void ProcessFileStockDef(const VerifierUtil::twFileStockDefInstruction& instruction) override;
    void ProcessCylinderStockDef(const VerifierUtil::twCylinderStockDefInstruction& instruction) override;
    void ProcessCubeStockDef(const VerifierUtil::twCubeStockDefInstruction& instruction) override;
    void ProcessFileTargetDef(const VerifierUtil::twFileTargetDefInstruction& instruction) override;

    // The shape of the stock as the library is given it; none for no stock, or a profile stock.
    misc::twAutoPointer<Vornal::vnGeometrieDef> StockGeometry() const;

private:
    // Throws naming the statement being read when the shape (the role's; none: nothing to check)
    // lies beyond reach.
    void RequireWithinReach(const wchar_t* role, const Vornal::vnGeometrieDef* shape) const;

    CVornalApplicationDoc& m_document;
};
