#pragma once

class CVornalApplicationDoc;

// What the main window does with a request to close it.
enum class twVNCloseAction {
    // The window stays: the user answered No, or a running call is on the stack. In the second
    // case the document closes the window again once the outermost running call has returned.
    Stay,
    // As Stay, for a close that cannot be refused (the session ends): the window disappears now
    // and closes when the running call has returned.
    Hide,
    // Nothing runs: the frame saves its state, closes the document and goes.
    Close,
};

// The library, its interface object and the bars must not be freed under a running call, so a
// close during a time change asks first ("close application anyway?"), asks to stop, and waits;
// during an NC import it waits without asking. A question the document cannot ask is answered as
// a refusal.
twVNCloseAction DecideClose(CVornalApplicationDoc& document, bool canVeto);
