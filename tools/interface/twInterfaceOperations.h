#pragma once

// The operations of an interface class, read from its header: every declaration of the form
// `virtual <result> <name>(<parameters>) [const] = 0;` in the class body, in order. The header is
// the one list of the operations; what repeats them mechanically is written from what is read here.

#include <string>
#include <string_view>
#include <vector>

namespace interfacegen {

struct twParameter {
    std::string type; // as written, blanks folded: "const std::vector<float>&"
    std::string name;
};

struct twOperation {
    std::string result;
    std::string name;
    std::vector<twParameter> parameters;
    bool isConst = false;
};

// Throws std::runtime_error naming the declaration it cannot read, or when the class is missing or
// declares no operation.
std::vector<twOperation> ReadOperations(std::string_view header, std::string_view className);

// The header the interface's users include: the operation list, the operations' names and the relay
// base (every operation overridden to hand its arguments to the derived class).
struct twInterfaceNames {
    std::string_view source;      // the header read, as the generated text names it
    std::string_view include;     // how users include that header
    std::string_view listInclude; // the header with twOperationList and its helpers
    std::string_view nameSpace;   // of the interface class
    std::string_view className;
};
std::string WriteOperationsHeader(const std::vector<twOperation>& operations, const twInterfaceNames& names);

} // namespace interfacegen
