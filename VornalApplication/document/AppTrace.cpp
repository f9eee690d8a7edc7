/*
 * Writes a trace line prefixed "VNApp: " with the caller's file and line.
 */
#include "document/AppTrace.h"

#include "misc/twTrace.h"

void AppTrace(std::wstring_view message, misc::twSourcePlace where) {
    misc::Trace("VNApp: ", where.file, where.line, message);
}
