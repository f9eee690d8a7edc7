#include "VornalApplicationApp.h"

#include "platform/twFileSizeLimit.h"
#include "platform/twProcessHeap.h"

#include <wx/strconv.h>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse();
    platform::ReportWritesPastTheFileSizeLimit();
    // The toolkit would read the arguments as text in the locale's encoding and drop one that is not
    // (a file name need not be). Each is read as the toolkit holds UTF-8 file names instead: a byte
    // that is not UTF-8 becomes the private-use character that stands for that byte.
    const wxMBConvUTF8 fileNames(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(wxString(argv[i], fileNames).ToStdWstring());
    std::vector<wxChar*> wide;
    for (std::wstring& argument : arguments)
        wide.push_back(argument.data());
    wide.push_back(nullptr);
    wxApp::SetInstance(new CVornalApplicationApp);
    return wxEntry(argc, wide.data());
}
