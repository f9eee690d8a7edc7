#include "VornalApplicationApp.h"

#include "platform/twFileSizeLimit.h"
#include "platform/twProcessHeap.h"

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse();
    platform::ReportWritesPastTheFileSizeLimit();
    wxApp::SetInstance(new CVornalApplicationApp);
    return wxEntry(argc, argv);
}
