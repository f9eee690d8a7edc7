#include "VornalApplicationApp.h"

#include "platform/twProcessHeap.h"

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse();
    wxApp::SetInstance(new CVornalApplicationApp);
    return wxEntry(argc, argv);
}
