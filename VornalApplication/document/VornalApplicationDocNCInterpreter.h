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

private:
    CVornalApplicationDoc& m_document;
};
