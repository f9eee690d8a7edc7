// Writes the header that repeats the simulation library's interface mechanically: its operation
// list and names, and the relay base from which the recording decorator and the test doubles derive.
// The interface header stays the one list of the operations.
//
// Usage: vornal_interface_operations <twVornalInterface.h> <twVornalOperations.h>

#include "interface/twInterfaceOperations.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <interface header> <output header>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        const auto operations = interfacegen::ReadOperations(header, "twVornalInterface");
        const std::string text = interfacegen::WriteOperationsHeader(
            operations, {"twVornalInterface/twVornalInterface.h", "twVornalInterface/twVornalInterface.h",
                         "twVornalInterface/twOperationList.h", "Vornal", "twVornalInterface"});
        // An unchanged text is not written again, so that what includes it is not rebuilt.
        std::ifstream old(argv[2], std::ios::binary);
        const std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
        if (previous == text)
            return 0;
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::cerr << argv[2] << ": cannot be written\n";
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
