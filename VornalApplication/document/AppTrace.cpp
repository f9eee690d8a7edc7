#include "document/AppTrace.h"

#include "misc/twTrace.h"

void AppTrace(std::wstring_view message, std::source_location where) {
    misc::Trace("VNApp: ", where.file_name(), static_cast<int>(where.line()), message);
}
