// Loads the simulation library as the application does and prints its version word, then interprets
// the NC programs it is given and prints what each defines: stock, tools, moves and targets. It reads the
// grammar from parserSpec.bin beside the executable when that file exists and from the table built into the
// program otherwise, as the application does.
#include "twNCFileInterpreter.h"
#include "twNCGrammarResource.h"

#include "twVornalInterface/twVornalLibraryLoader.h"

#include "cadcam/twSolidDefinition.h"
#include "cadcam/twTool.h"
#include "cadcam/twToolPartDefinition.h"
#include "misc/twException.h"
#include "misc/twFileName.h"
#include "platform/twModuleLoader.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

// Every number in the summary goes through this one formatter, with 3 passed to misc::ToString.
std::string Number(float value) {
    return misc::ToUtf8(misc::ToString(value, 3));
}

std::string Point(const VerifierUtil::twNCPoint& p) {
    return "(" + Number(p.x) + ", " + Number(p.y) + ", " + Number(p.z) + ")";
}

std::string Box(const VerifierUtil::twNCBox& box) {
    return Point(box.minimum) + " - " + Point(box.maximum);
}

// Every stock kind except the box also reports the stock's bounding box; any kind not listed,
// including no stock, prints "none".
std::string DescribeStock(const VerifierUtil::twNCFileInterpreter& nc) {
    switch (nc.stockKind) {
    case VerifierUtil::twNCProcessDefinition::StockBox:
        return "box " + Box(nc.stockBox);
    case VerifierUtil::twNCProcessDefinition::StockCylinder:
        return "cylinder of radius " + Number(nc.cylinderRadius) + " and height " +
               Number(nc.cylinderHeight) + " at " + Point(nc.cylinderPosition) + " along " +
               Point(nc.cylinderAxis) + ", box " + Box(nc.stockBox);
    case VerifierUtil::twNCProcessDefinition::StockProfile:
        return "turned profile of " + std::to_string(nc.profileContour.GetElementCount()) +
               " elements, box " + Box(nc.stockBox);
    case VerifierUtil::twNCProcessDefinition::StockMesh:
        // Dereferences stockMesh without a check, so a mesh stock must come with its mesh.
        return "mesh '" + misc::ToUtf8(nc.GetStockFilePath()) + "' with " +
               std::to_string(nc.stockMesh->GetTriangleCount()) + " triangles, box " + Box(nc.stockBox);
    default:
        return "none";
    }
}

// The casts are tried in order and the first that matches wins, so a tool whose class matches
// several of them is described by the earliest test; keep that in mind when adding or reordering
// tool types.
std::string DescribeTool(const cadcam::twTool& tool) {
    if (const auto* mill = dynamic_cast<const cadcam::twTaperMill*>(&tool))
        return "taper mill, diameter " + Number(static_cast<float>(mill->GetDiameter())) + ", taper angle " +
               Number(static_cast<float>(mill->GetTaperAngle()));
    // A plain tool without a corner radius is built as a bull mill with radius 0: a flat end mill.
    if (const auto* mill = dynamic_cast<const cadcam::twBullMill*>(&tool)) {
        if (mill->GetCornerRadius() == 0.0)
            return "flat end mill, diameter " + Number(static_cast<float>(mill->GetDiameter()));
        return "bull mill, diameter " + Number(static_cast<float>(mill->GetDiameter())) + ", corner radius " +
               Number(static_cast<float>(mill->GetCornerRadius()));
    }
    if (const auto* mill = dynamic_cast<const cadcam::twSpherMill*>(&tool))
        return "ball mill, diameter " + Number(static_cast<float>(mill->GetDiameter()));
    if (const auto* mill = dynamic_cast<const cadcam::twEndMill*>(&tool))
        return "flat end mill, diameter " + Number(static_cast<float>(mill->GetDiameter()));
    if (const auto* generic = dynamic_cast<const cadcam::twGenericRevolvedTool*>(&tool))
        return "generic revolved tool, diameter " + Number(static_cast<float>(generic->GetDiameter())) +
               ", flute length " + Number(static_cast<float>(generic->GetFluteLength()));
    // The reference cast cannot fail after the pointer test; the thickness is the height of the
    // cutting part's solid.
    if (dynamic_cast<const cadcam::twGenericExtrudedTool*>(&tool) != nullptr)
        return "lathe insert, thickness " +
               Number(static_cast<float>(dynamic_cast<const cadcam::twGenericExtrudedTool&>(tool)
                                             .GetCuttingPart()
                                             .GetSolid()
                                             ->GetHeight()));
    if (const auto* wire = dynamic_cast<const cadcam::twWireTool*>(&tool))
        return std::string(wire->IsWire() ? "wire" : "laser") + ", diameter " +
               Number(wire->GetWireDiameter()) + ", length " + Number(wire->GetLength());
    return "tool";
}

// Indexed by a move record's type; it holds 10 names, which is why the summary checks type < 10
// and prints "unknown" otherwise.
const char* const MoveTypeNames[] = {"linear",
                                     "arc clockwise",
                                     "arc counter-clockwise",
                                     "helix clockwise",
                                     "helix counter-clockwise",
                                     "wire",
                                     "thread",
                                     "combine",
                                     "subtract",
                                     "collision mesh"};

void PrintSummary(const char* path, const VerifierUtil::twNCFileInterpreter& nc) {
    std::printf("%s\n", path);
    std::printf("  stock: %s\n", DescribeStock(nc).c_str());
    std::printf("  tools: %zu\n", nc.tools.size());
    for (std::size_t i = 0; i < nc.tools.size(); ++i)
        std::printf("    %zu: %s\n", i, DescribeTool(*nc.tools[i]).c_str());
    // A std::map prints each move type once, in ascending numeric order, with its count.
    std::map<std::uint32_t, std::size_t> byType;
    std::size_t rapid = 0;
    for (const VerifierUtil::twNCMoveRecord& record : nc.moveRecords) {
        ++byType[record.type];
        // Moves not flagged as cutting are counted together, whatever their type.
        if (!record.cutting)
            ++rapid;
    }
    std::printf("  moves: %zu (%zu not cutting)\n", nc.moveRecords.size(), rapid);
    for (const auto& [type, count] : byType)
        std::printf("    %s: %zu\n", type < 10 ? MoveTypeNames[type] : "unknown", count);
    // Guards back(), which is undefined on an empty list.
    if (!nc.moveRecords.empty())
        std::printf("  last tool tip: %s\n", Point(nc.moveRecords.back().toolTipPosition).c_str());
    // The targets line ends only with the newline that starts the collision meshes line.
    std::printf("  targets: %zu", nc.targets.size());
    for (const VerifierUtil::twNCTargetRecord& target : nc.targets)
        std::printf(" [%zu triangles, gouge %s, excess %s]", target.mesh->GetTriangleCount(),
                    Number(target.gougeThreshold).c_str(), Number(target.excessThreshold).c_str());
    std::printf("\n  collision meshes: %zu\n", nc.collisionMeshes.size());
}

// Loads, checks and frees the library through the loader; the word is read from the module the
// loader has kept mapped.
bool LoadSimulationLibrary() {
    try {
        twVornalLibraryLoader loader;
        loader.Load(L"twVornal.dll");
        std::string reason;
        // Loads the same module by name, so the version function is read from the copy the loader
        // has kept mapped; reason explains a lookup failure.
        const platform::twModule module = platform::twModule::Load("twVornal.dll", reason);
        const auto version =
            reinterpret_cast<Vornal::GetVornalVersionFunction>(module.FindSymbol("GetVornalVersion"));
        if (version == nullptr) {
            std::fprintf(stderr, "twVornal.dll: no version word (%s)\n", reason.c_str());
            return false;
        }
        const std::uint32_t word = version();
        // The interface revision is the low 12 bits of the word: 0x0102A005 gives 5.
        std::printf("simulation library %s: version word 0x%X, interface revision %u\n",
                    module.GetPath().c_str(), static_cast<unsigned>(word),
                    static_cast<unsigned>(word & 0xFFF));
        return true;
    } catch (const misc::twException& e) {
        std::fprintf(stderr, "twVornal.dll: %s\n", misc::DescribeException(e).c_str());
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    // A library that fails to load counts as one failure, but the NC files are still interpreted.
    int failures = LoadSimulationLibrary() ? 0 : 1;
    // Checked once for all files; without the file, each interpreter is handed the built-in table
    // and its length.
    const bool tableFileExists = misc::FileExists(VerifierUtil::GetDefaultParserSpecPath());
    for (int i = 1; i < argc; ++i) {
        // A fresh interpreter for each file, so no stock, tools or moves carry over between files.
        VerifierUtil::twNCFileInterpreter nc(L"", L"");
        if (!tableFileExists) {
            nc.inMemoryGrammarTable = VerifierUtil::GetNCGrammarData();
            nc.inMemoryGrammarTableLength = static_cast<std::int32_t>(VerifierUtil::GetNCGrammarSize());
        }
        try {
            nc.Reset();
            nc.Interpret(misc::PathFromBytes(argv[i]), -0.1f, 0.1f, false);
            PrintSummary(argv[i], nc);
        } catch (const misc::twException& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], misc::DescribeException(e).c_str());
            ++failures;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", argv[i], e.what());
            ++failures;
        }
    }
    // The exit status is 0 or 1 only; the number of failures is not returned.
    return failures == 0 ? 0 : 1;
}
