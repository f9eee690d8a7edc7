// Writes the generated part of the seed corpora of the fuzz targets into <dir>/<target>/: the
// built-in grammar tables in both layouts and through every source, the names file, small binary
// STL files and stream scripts. The text seeds (NC programs, ASCII STL) live in fuzz/seeds/.
#include "cadcam/twSTLAsciiParser.h"
#include "misc/twParserTables.h"
#include "twNCGrammarResource.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>

namespace {

namespace fs = std::filesystem;

void PutU16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void PutFloat(std::string& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The indexed layout of a loaded table: every cell that does not go to the error state, every cell
// with output, the names it has (empty ones where it has none).
std::string Indexed(const misc::twByteOutputFSMSpecification& table) {
    std::string out;
    PutU32(out, table.GetStateCount());
    PutU16(out, table.GetStartState());
    PutU16(out, table.GetReservedState());
    PutU16(out, table.GetErrorState());
    std::string entries, outputs;
    std::uint32_t entryCount = 0, outputCount = 0;
    for (std::uint32_t s = 0; s < table.GetStateCount(); ++s)
        for (unsigned b = 0; b < 256; ++b) {
            const auto state = static_cast<unsigned short>(s);
            const auto input = static_cast<unsigned char>(b);
            const std::uint32_t cell = s * 256 + b;
            if (table.GetNextState(state, input) != table.GetErrorState()) {
                PutU32(entries, cell);
                PutU16(entries, table.GetNextState(state, input));
                ++entryCount;
            }
            const auto symbols = table.GetOutput(state, input);
            if (!symbols.empty()) {
                PutU32(outputs, cell);
                outputs += static_cast<char>(symbols.size());
                outputs.append(symbols.begin(), symbols.end());
                ++outputCount;
            }
        }
    PutU32(out, entryCount);
    out += entries;
    for (std::uint32_t s = 0; s < table.GetStateCount(); ++s)
        PutU32(out, 0);
    for (unsigned b = 0; b < 256; ++b)
        PutU32(out, 0);
    PutU32(out, outputCount);
    out += outputs;
    PutU32(out, table.GetOutputNameCount());
    for (const std::string& name : table.GetOutputNames()) {
        PutU32(out, static_cast<std::uint32_t>(name.size()));
        out += name;
    }
    return out;
}

std::string BinarySTL(const std::string& header, std::uint32_t count, std::uint32_t records) {
    std::string out = header;
    out.resize(80, '\0');
    PutU32(out, count);
    for (std::uint32_t r = 0; r < records; ++r) {
        const float v[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, static_cast<float>(r), 1, 0};
        for (float f : v)
            PutFloat(out, f);
        PutU16(out, 0);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <corpus dir> <parserDebugSymbols.bin>\n";
        return 2;
    }
    const fs::path dir = argv[1];
    const struct {
        const char* name;
        std::string bytes;
    } tables[] = {
        {"nc", std::string(reinterpret_cast<const char*>(VerifierUtil::GetNCGrammarData()),
                           VerifierUtil::GetNCGrammarSize())},
        {"stl", std::string(reinterpret_cast<const char*>(cadcam::GetASTLGrammarData()),
                            cadcam::GetASTLGrammarSize())},
    };
    for (const auto& table : tables) {
        misc::twByteOutputFSMSpecification loaded;
        loaded.ReadCompact(std::span<const unsigned char>(
            reinterpret_cast<const unsigned char*>(table.bytes.data()), table.bytes.size()));
        const std::string indexed = Indexed(loaded);
        // Selector: even compact, odd indexed; /2 memory, stream, file.
        for (char selector = 0; selector < 6; ++selector)
            Write(dir / "fuzz_grammar_table" /
                      (std::string(table.name) + "-" + std::to_string(int{selector})),
                  selector + (selector % 2 == 0 ? table.bytes : indexed));
        std::string checker;
        PutU16(checker, static_cast<unsigned>(table.bytes.size()));
        checker += table.bytes;
        checker += std::string(table.name) == "nc"
                       ? "STOCKCUBE 0 0 0 1 1 1 ;\nCUT X 1.5 Y -2e1 ;\n"
                       : "solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                         "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n";
        Write(dir / "fuzz_syntax_checker" / table.name, checker);
    }
    {
        std::ifstream names(argv[2], std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(names)), std::istreambuf_iterator<char>());
        Write(dir / "fuzz_names_file" / "nc", bytes);
    }
    Write(dir / "fuzz_stl" / "binary-1", BinarySTL("binary", 1, 1));
    Write(dir / "fuzz_stl" / "binary-color", BinarySTL("COLOR=\x10\x20\x30\xFF,MATERIAL=abcdefghijkl", 3, 3));
    Write(dir / "fuzz_stl" / "binary-short", BinarySTL("solid but binary", 2, 1));
    // NC files: correcting-mode byte, then a program in each encoding family.
    {
        const std::string program = "STOCKCUBE 0 0 0 10 10 10 ;\nTOOL 6 1 20 ;\nMOVE X 1 Y 2 Z 3 ;\n"
                                    "ARCCUT CX 0 CY 0 CZ 0 NX 0 NY 0 NZ 1 SWEEP 90 ;\nCUT X 5\nCUT X 6;\n";
        const auto widen = [&](int width, bool little, bool mark) {
            std::string out;
            std::u32string units;
            if (mark)
                units.push_back(0xFEFF);
            for (char c : program)
                units.push_back(static_cast<unsigned char>(c));
            for (char32_t u : units)
                for (int k = 0; k < width; ++k) {
                    const int shift = little ? 8 * k : 8 * (width - 1 - k);
                    out += static_cast<char>((u >> shift) & 0xFF);
                }
            return out;
        };
        const struct {
            const char* name;
            std::string bytes;
        } files[] = {{"utf8", program},
                     {"utf8-bom", "\xEF\xBB\xBF" + program},
                     {"utf16le-bom", widen(2, true, true)},
                     {"utf16be", widen(2, false, false)},
                     {"utf32le", widen(4, true, false)},
                     {"utf32be-bom", widen(4, false, true)}};
        for (const auto& f : files)
            for (char correct = 0; correct < 2; ++correct)
                Write(dir / "fuzz_nc_file" / (std::string(f.name) + "-" + std::to_string(int{correct})),
                      correct + f.bytes);
    }
    // Stream scripts: ring size - 1, page size - 1, file length, file, calls.
    const std::string file = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const struct {
        unsigned ring, page;
        std::string script;
    } streams[] = {{7, 3, std::string("\0\0\2\x05\3\x09\4\5\0", 9)},
                   {255, 255, std::string("\2\x40\0\0\0\5", 6)},
                   {15, 7, std::string("\3\x10\0\4\2\x11\5\0", 8)}};
    int n = 0;
    for (const auto& s : streams) {
        std::string bytes;
        bytes += static_cast<char>(s.ring);
        bytes += static_cast<char>(s.page);
        PutU16(bytes, static_cast<unsigned>(file.size()));
        bytes += file + s.script;
        Write(dir / "fuzz_buffered_stream" / ("script-" + std::to_string(n++)), bytes);
    }
    return 0;
}
