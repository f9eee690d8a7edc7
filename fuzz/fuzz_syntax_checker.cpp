// The automaton over an arbitrary table and arbitrary input: two bytes give the length of a compact
// table, the table follows, the rest is stepped through. Every state the automaton reaches must be
// one of the table's, and the line and column it reports must follow the line feeds fed.
#include "twFuzzSupport.h"

#include "misc/twException.h"
#include "misc/twSyntaxChecker.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr std::uint32_t kMaxStates = 32;

class Checker : public misc::twSyntaxChecker {
public:
    explicit Checker(std::istream& table) : misc::twSyntaxChecker(table, misc::twstring()) {
        // Every named action does nothing; unnamed or malformed names stay unbound and throw.
        for (const std::string& name : GetOutputNames())
            if (name.size() >= 2 && name.front() == '{' && name.back() == '}')
                RegisterFunction(std::string_view(name).substr(1, name.size() - 2),
                                 [](misc::twFunctionalAsciiFSM&) {});
    }
    std::size_t errors = 0;

protected:
    void OnSyntaxError(unsigned short previousState, unsigned char input, unsigned short newState) override {
        // What a report shows must be available at any error. Once in the error state a table may
        // stay there for the rest of the input: reports for every byte of it would cost time in the
        // square of the line's length and show nothing new.
        if (errors++ >= 8)
            return;
        const std::string text = DescribeState(previousState) + DescribeInput(input) +
                                 DescribeState(newState) + GetCurrentLine() + GetPreviousLine();
        fuzz::Check(!text.empty(), "an empty error report");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t tableSize = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    // The table's first four bytes are its state count; every state costs 256 cells to read and
    // optimise, so large tables are left to the unit tests and the grammar table target.
    if (tableSize >= 4 &&
        (data[2] | data[3] << 8 | data[4] << 16 | std::uint32_t{data[5]} << 24) > kMaxStates)
        return 0;
    std::istringstream table(std::string(reinterpret_cast<const char*>(data) + 2, tableSize));
    std::unique_ptr<Checker> checker;
    try {
        checker = std::make_unique<Checker>(table);
    } catch (const misc::twException&) {
        return 0;
    }
    const std::uint32_t states = checker->GetStateCount();
    fuzz::Check(states >= 1, "an automaton without states was built");
    std::uint64_t lines = 0;
    std::uint64_t column = 0;
    for (std::size_t i = 2 + tableSize; i < size; ++i) {
        try {
            const unsigned short state = checker->ProcessCharacter(data[i]);
            fuzz::Check(state < states, "the automaton left its table");
        } catch (const misc::twException&) {
            // An action without a routine; the step itself has been made.
        }
        if (data[i] == '\n') {
            ++lines;
            column = 0;
        } else {
            ++column;
        }
        fuzz::Check(checker->GetLine() == lines && checker->GetColumn() == column, "line or column is off");
    }
    return 0;
}
