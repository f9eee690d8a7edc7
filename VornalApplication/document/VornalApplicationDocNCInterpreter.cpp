#include "document/VornalApplicationDocNCInterpreter.h"

CVornalApplicationDoc::NCInterpreter::NCInterpreter(CVornalApplicationDoc& document)
    : twNCFileInterpreter(misc::twstring(), misc::twstring()), m_document(document) {}

void CVornalApplicationDoc::NCInterpreter::OnProgress(std::uint32_t count) {
    m_document.Host().SetStatusText(misc::ToString(count) + L" instructions read");
    m_document.PumpMessages();
}
