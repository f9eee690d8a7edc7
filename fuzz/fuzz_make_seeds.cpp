// Writes the generated part of the seed corpora of the fuzz targets into <dir>/<target>/: the
// built-in grammar tables in both layouts and through every source, the names file, STL files and NC
// programs with the selector bytes their targets read first (the text ones from fuzz/seeds/ and
// examples/), stream scripts, saved simulations made by the library module from the examples and
// those of fuzz/seeds/vnap (whole and as sections), and the recording of a session of the module.
#include "grammar/twGrammarEngine.h"
#include "misc/twParserTables.h"
#include "twModuleSeeds.h"
#include "twVornal/io/twSimulationFile.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <vector>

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

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

struct SmallGrammar {
    std::string name;
    grammar::Automaton automaton;
    std::string program; // a valid program, then a syntax error
};

std::vector<SmallGrammar> SmallGrammars() {
    using namespace grammar;
    const ByteSet ws = ByteSet::Of(" \t\r\n");
    const Expr blanks = Plus(Bytes(ws));
    std::vector<SmallGrammar> out;
    {
        Grammar g;
        g.DeclareActions({"PushCurrentSymbol", "GetFloat", "SetX", "SetY"});
        const Expr number = Plus(Bytes(ByteSet::Of("+-.0123456789Ee"), {"PushCurrentSymbol"}));
        const Expr program =
            Star(Alt({blanks, Label("x", Seq({Lit("x"), blanks, number, Bytes(ws, {"GetFloat", "SetX"})})),
                      Label("y", Seq({Lit("y"), blanks, number, Bytes(ws, {"GetFloat", "SetY"})}))}));
        out.push_back({"numbers", g.Build(program), "x 1.5\ny -2e1 \nx 3 y"});
    }
    {
        Grammar g;
        g.DeclareActions({"Short", "Long", "Name", "End"});
        const ByteSet text = ByteSet::Range(0x20, 0xFF) - ByteSet::Single(0x7F);
        const Expr comment = Seq({Byte('#'), Plus(Bytes(text)), Bytes(ByteSet::Of("\r\n"))});
        const Expr name = Seq({Byte('\''), Plus(Bytes(text - ByteSet::Single('\''), {"Name"})), Byte('\'')});
        const Expr statement =
            Seq({Alt({Seq({Lit("ab"), Bytes(ws, {"Short"})}), Seq({Lit("abc"), Bytes(ws, {"Long"})})}),
                 Star(Bytes(ws)), Opt(Seq({name, blanks})), Byte(';', {"End"})});
        const Expr program = Seq({Star(Alt({blanks, comment, statement})), Opt(Byte(0))});
        out.push_back({"words", g.Build(program), "# note\nab ;abc 'n m' ;\nab\t;\0x"});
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
    // Tables: small grammars of the shapes the real ones have (classes, keywords, numbers, names,
    // comments, actions on several bytes); the targets refuse tables of more than a few dozen
    // states, as every state costs 256 cells to read and check.
    for (const SmallGrammar& grammar : SmallGrammars()) {
        const std::vector<std::uint8_t> compactBytes = grammar.automaton.Compact();
        const std::string compact(compactBytes.begin(), compactBytes.end());
        misc::twByteOutputFSMSpecification loaded;
        loaded.ReadCompact(std::span<const unsigned char>(compactBytes));
        const std::string indexed = Indexed(loaded);
        // Selector: even compact, odd indexed; /2 memory, stream, file.
        for (char selector = 0; selector < 6; ++selector)
            Write(dir / "fuzz_grammar_table" / (grammar.name + "-" + std::to_string(int{selector})),
                  selector + (selector % 2 == 0 ? compact : indexed));
        std::string checker;
        PutU16(checker, static_cast<unsigned>(compact.size()));
        checker += compact + grammar.program;
        Write(dir / "fuzz_syntax_checker" / grammar.name, checker);
        std::cout << grammar.name << ": " << grammar.automaton.stateCount << " states\n";
        const std::vector<std::uint8_t> names = grammar.automaton.DebugSymbols();
        Write(dir / "fuzz_names_file" / grammar.name, std::string(names.begin(), names.end()));
    }
    Write(dir / "fuzz_names_file" / "nc", ReadFile(argv[2]));
    // STL files: a selector byte (precision and flags), then the file.
    const auto stlSeed = [&](const std::string& name, const std::string& file) {
        for (char selector : {'\0', '\3', '\4', '\7'})
            Write(dir / "fuzz_stl" / (name + "-" + std::to_string(int{selector})), selector + file);
    };
    stlSeed("binary-1", BinarySTL("binary", 1, 1));
    stlSeed("binary-color", BinarySTL("COLOR=\x10\x20\x30\xFF,MATERIAL=abcdefghijkl", 3, 3));
    stlSeed("binary-short", BinarySTL("solid but binary", 2, 1));
    for (const fs::path& folder :
         {fs::path(VORNAL_SOURCE_DIR) / "fuzz/seeds/stl", fs::path(VORNAL_SOURCE_DIR) / "examples"})
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".stl")
                stlSeed(entry.path().stem().string(), ReadFile(entry.path()));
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
        // The written programs and the examples, and every statement that names a mesh with each of
        // the files the target puts beside the program.
        for (const fs::path& folder :
             {fs::path(VORNAL_SOURCE_DIR) / "fuzz/seeds/nc", fs::path(VORNAL_SOURCE_DIR) / "examples"})
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".nc")
                    Write(dir / "fuzz_nc_file" / entry.path().stem(), '\0' + ReadFile(entry.path()));
        std::string meshes;
        for (const char* statement :
             {"STOCKFILE", "TARGETFILE", "COLLISIONFILE", "ADDCOLLISIONMESH",
              "GENERICTOOL LINE ps 0 0 pe 1 5 CUTTINGFILE", "LATHETOOL GENERIC HOLDERFILE"})
            for (const char* file :
                 {"a.stl", "b.stl", "c.stl", "d.stl", "e.stl", "f.stl", "g.stl", "h.stl", "dir", "fifo"})
                meshes += std::string(statement) + " " + file + " ;\n";
        Write(dir / "fuzz_nc_file" / "meshes", '\0' + meshes);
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
    // Saved simulations made by the library module from the examples, whole for the file target
    // and as sections for the sections target, with those among the stored seeds; the recording of
    // the session that made the machine's.
    std::vector<std::pair<std::string, std::string>> simulations;
    try {
        for (const fuzz::ModuleSeed& seed : fuzz::MakeModuleSeeds(VORNAL_SOURCE_DIR, dir / "scratch",
                                                                  dir / "fuzz_recording" / "machine.ipb"))
            simulations.emplace_back(seed.name,
                                     std::string(seed.savedSimulation.begin(), seed.savedSimulation.end()));
    } catch (const std::exception& e) {
        std::cerr << "saved simulations of the library module: " << e.what() << "\n";
        return 1;
    }
    fs::remove_all(dir / "scratch");
    for (const auto& entry : fs::directory_iterator(fs::path(VORNAL_SOURCE_DIR) / "fuzz" / "seeds" / "vnap"))
        simulations.emplace_back(entry.path().stem().string(), ReadFile(entry.path()));
    for (const auto& [name, file] : simulations) {
        const auto sections = Vornal::io::UnpackSections(
            std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()), L"seed");
        std::string bytes;
        for (std::size_t k = 0; k < sections.size(); ++k) {
            const auto& contents = sections[k].section.contents;
            if (k + 1 < sections.size())
                PutU32(bytes, static_cast<std::uint32_t>(contents.size()));
            bytes.append(contents.begin(), contents.end());
        }
        Write(dir / "fuzz_simulation_sections" / name, bytes);
        Write(dir / "fuzz_simulation_file" / name, file);
        std::cout << name << ": saved simulation of " << file.size() << " bytes, " << bytes.size()
                  << " bytes of sections\n";
    }
    return 0;
}
