/*
 * Maps the document's answer on closing the main window to an action: yes closes; a refusal or an
 * exception gives Stay, or Hide when the close cannot be vetoed.
 */
#include "twVNCloseRule.h"

#include "document/AppTrace.h"
#include "document/VornalApplicationDoc.h"

twVNCloseAction DecideClose(CVornalApplicationDoc& document, bool canVeto) {
    bool close = false;
    try {
        close = document.CanCloseMainWindow();
    } catch (...) {
        AppTrace(L"EXCEPTION: the close question failed; the window stays open.");
    }
    if (close)
        return twVNCloseAction::Close;
    return canVeto ? twVNCloseAction::Stay : twVNCloseAction::Hide;
}
