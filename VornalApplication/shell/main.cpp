#include "VornalApplicationApp.h"

int main(int argc, char** argv) {
    wxApp::SetInstance(new CVornalApplicationApp);
    return wxEntry(argc, argv);
}
