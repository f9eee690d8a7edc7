// The NC file interpreter over arbitrary file contents: encoding detection, the per-encoding loops,
// the correcting mode and the handlers that build stocks, tools and moves. The first byte chooses
// the correcting mode; the rest is the program. It is written beside small STL files, valid and
// broken ones and a FIFO and a directory among them, so that its mesh statements reach the STL reader
// and what the handlers do with meshes. Every refusal must be a misc::twException, and nothing that
// is not finite may reach a move record; a stock or target mesh taken must have triangles.
#include "twFuzzSupport.h"

#include "twNCFileInterpreter.h"
#include "twNCGrammarResource.h"
#include "twNCTranslator.h"

#include "misc/twException.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

void PutU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A binary file announcing count triangles and holding records of them.
std::string BinarySTL(std::uint32_t count, std::uint32_t records) {
    std::string out(80, '\0');
    PutU32(out, count);
    for (std::uint32_t r = 0; r < records; ++r) {
        const float v[12] = {0, 0, 1, 0, 0, static_cast<float>(r), 10, 0, 0, 0, 10, 1};
        for (float f : v) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            PutU32(out, bits);
        }
        out += std::string(2, '\0');
    }
    return out;
}

std::string AsciiSTL(const char* coordinate) {
    return std::string("solid s\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 10 0 0\nvertex 0 ") +
           coordinate + " 0\nendloop\nendfacet\nendsolid s\n";
}

// The directory every program is written to, with the files its statements may name: the fuzz
// dictionary holds their names.
class Workspace {
public:
    Workspace() : directory_("nc") {
        directory_.Write("a.stl", BinarySTL(12, 12));
        directory_.Write("b.stl", AsciiSTL("10"));
        directory_.Write("c.stl", "");
        directory_.Write("d.stl", BinarySTL(5, 1));         // ends before its records
        directory_.Write("e.stl", AsciiSTL("1 2 3 4"));     // syntax error
        directory_.Write("f.stl", BinarySTL(0, 1));         // no triangle announced
        directory_.Write("g.stl", AsciiSTL("1e39"));        // a vertex at infinity
        directory_.Write("h.stl", "solid s\nfacet normal"); // ends inside a facet
        std::filesystem::create_directories(directory_.Path() / "dir");
        ::mkfifo((directory_.Path() / "fifo").c_str(), 0600);
        // The example programs name meshes of their own.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(VORNAL_EXAMPLES_DIR, error))
            if (entry.path().extension() == ".stl")
                std::filesystem::copy_file(entry.path(), directory_.Path() / entry.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing, error);
        std::istringstream table(std::string(reinterpret_cast<const char*>(VerifierUtil::GetNCGrammarData()),
                                             VerifierUtil::GetNCGrammarSize()));
        // No names file: it would be read at every syntax error, which most inputs end in; its reader
        // has a target of its own.
        grammar_ = std::make_shared<const VerifierUtil::twNCGrammar>(table, misc::twstring());
    }

    misc::twstring WriteProgram(const std::uint8_t* data, std::size_t size) const {
        return directory_.Write("program.nc", data, size);
    }
    const std::shared_ptr<const VerifierUtil::twNCGrammar>& Grammar() const { return grammar_; }

private:
    fuzz::ScratchDirectory directory_;
    std::shared_ptr<const VerifierUtil::twNCGrammar> grammar_;
};

bool Finite(const VerifierUtil::twNCPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void CheckResult(const VerifierUtil::twNCFileInterpreter& nc, bool complete) {
    for (const VerifierUtil::twNCMoveRecord& record : nc.moveRecords)
        fuzz::Check(Finite(record.toolTipPosition) && Finite(record.toolOrientation) &&
                        Finite(record.arcCenter) && Finite(record.arcNormal),
                    "a move record holds a value that is not finite");
    for (const VerifierUtil::twNCTargetRecord& target : nc.targets)
        fuzz::Check(target.mesh->GetTriangleCount() > 0, "a target without a triangle was taken");
    // A failing stock statement leaves the mesh it was loading in place.
    if (complete && nc.stockKind == VerifierUtil::twNCProcessDefinition::StockMesh)
        fuzz::Check(nc.stockMesh->GetTriangleCount() > 0, "a stock mesh without a triangle was taken");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Workspace workspace;
    if (size == 0)
        return 0;
    const bool autoCorrect = data[0] & 1;
    const misc::twstring path = workspace.WriteProgram(data + 1, size - 1);
    VerifierUtil::twNCFileInterpreter interpreter(L"/nonexistent/parserSpec.bin", L"/nonexistent/names.bin");
    interpreter.SetGrammar(workspace.Grammar());
    bool complete = false;
    try {
        interpreter.Interpret(path, -0.1f, 0.1f, autoCorrect);
        complete = true;
    } catch (const misc::twException&) {
    }
    CheckResult(interpreter, complete);
    return 0;
}
