// The main of a fuzz target outside the libFuzzer build: every input named on the command line
// (files, and folders read through with their subfolders, as libFuzzer reads a corpus) is handed to
// the target once, in name order. The normal build runs each target over its seeds this way, so a
// target that no longer builds, or a seed that fails its checks, shows in every test run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The inputs under one argument; false when it names nothing readable.
bool Collect(const fs::path& argument, std::vector<fs::path>& inputs) {
    std::error_code error;
    if (fs::is_regular_file(argument, error)) {
        inputs.push_back(argument);
        return true;
    }
    if (!fs::is_directory(argument, error))
        return false;
    for (fs::recursive_directory_iterator it(argument, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            inputs.push_back(it->path());
    return !error;
}

// The bytes in a block of exactly their size, so that the sanitizers see a read past the end.
bool Replay(const fs::path& input) {
    std::ifstream in(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return false;
    const auto data = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), data.get());
    std::fprintf(stderr, "Running: %s\n", input.c_str());
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int k = 1; k < argc; ++k)
        if (!Collect(argv[k], inputs)) {
            std::fprintf(stderr, "%s: cannot read the inputs under '%s'\n", argv[0], argv[k]);
            return 2;
        }
    // A replay of nothing would pass without having tried the target.
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s <input file or folder>... (at least one input)\n", argv[0]);
        return 2;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs)
        if (!Replay(input)) {
            std::fprintf(stderr, "%s: cannot read '%s'\n", argv[0], input.c_str());
            return 2;
        }
    std::printf("Executed %zu inputs\n", inputs.size());
    return 0;
}
