/*
 * Generates the benchmark programs: raster passes over a relief, moves crossing a block, long
 * helices and many small helices. They reach the simulation either directly through the library
 * (AddToLibrary) or as NC text (WriteNcProgram, LongMoveNcProgram, HelicesNcProgram). ForEachMove
 * is the one walk of the raster and crossing paths; ProgramDuration, AddToLibrary and
 * WriteNcProgram all visit it, and MoveCount must count the same moves it makes. Beside these are
 * the timing helpers, an overview camera, and twBenchModule, which loads the library module.
 */
#include "twBenchPrograms.h"

#include "twVornalInterface/vnGeometrieDef.h"
#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twToolPartDefinition.h"
#include "measures/twMeasurable.h"
#include "misc/twException.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace vnbench {

namespace {

// Above the block, where rapids are safe.
constexpr double kSafeHeight = 5.0;
// The flute length of the generated tools ("TOOL d d/2 25").
constexpr double kFluteLength = 25.0;

int LineCount(const twBenchProgram& p) {
    // floor(sizeY / stepover) + 1 lines, one for each y from 0 up to sizeY. The epsilon stops
    // rounding from losing the last line: 80 / 0.5 gives 160, so 161 lines.
    return int(std::floor(p.sizeY / p.stepover + 1e-9)) + 1;
}

int StepsPerLine(const twBenchProgram& p) {
    // The epsilon keeps an exact division from gaining a step, and there is always at least one
    // step. 80 / (80 / 94) gives 94 steps.
    return std::max(1, int(std::ceil(p.sizeX / p.step - 1e-9)));
}

Point At(double x, double y, double z) {
    return {float(x), float(y), float(z)};
}

double Length(const Point& a, const Point& b) {
    const double dx = double(b.x) - a.x;
    const double dy = double(b.y) - a.y;
    const double dz = double(b.z) - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

twBenchProgram SmallReliefProgram() {
    twBenchProgram p;
    p.name = "relief 80 x 80 mm, 3.175 mm ball mill";
    p.sizeX = 80;
    p.sizeY = 80;
    p.height = 20;
    p.toolDiameter = 3.175;
    p.stepover = 0.5;
    // Chosen so each line has 94 steps; with a 0.5 stepover there are 161 lines.
    p.step = 80.0 / 94;
    p.resolution = 0.1;
    return p;
}

twBenchProgram LargeReliefProgram() {
    twBenchProgram p;
    p.name = "relief 167 x 208 mm, 2 mm ball mill";
    p.sizeX = 167;
    p.sizeY = 208;
    p.height = 20;
    p.toolDiameter = 2.0;
    p.stepover = 0.5;
    p.step = 167.0 / 84;
    p.resolution = 0.1;
    return p;
}

twBenchProgram ShortMovesProgram(std::size_t moves) {
    twBenchProgram p;
    p.sizeX = 200;
    p.sizeY = 200;
    p.height = 20;
    p.toolDiameter = 6;
    p.stepover = 0.2;
    const std::size_t lines = 1001;
    // 200 / 0.2 + 1 gives 1001 lines, so the moves are spread over them: 1,001,000 moves give 1000
    // steps of 0.2 mm. Under 1001 moves there is one 200 mm step per line.
    p.step = p.sizeX / double(std::max<std::size_t>(1, moves / lines));
    // Zero leaves the workpiece's default accuracy in AddToLibrary.
    p.resolution = 0;
    // The name carries the count actually generated, which is seldom the count asked for.
    p.name = std::to_string(MoveCount(p)) + " short moves over 200 x 200 mm, 6 mm ball mill";
    return p;
}

twBenchProgram CrossingMovesProgram(std::size_t moves) {
    twBenchProgram p = ShortMovesProgram(moves);
    // Crossings replace the raster entirely, and there is at least one.
    p.crossings = std::max<std::size_t>(1, moves);
    p.name = std::to_string(MoveCount(p)) + " moves crossing 200 x 200 mm, 6 mm ball mill";
    return p;
}

// Smooth hills and valleys, with a finer ripple across them.
double ReliefHeight(const twBenchProgram& p, double x, double y) {
    const double u = x / p.sizeX;
    const double v = y / p.sizeY;
    // The offset keeps the surface inside the block, whose top is z = 0. The factor ranges from
    // -0.64 to -0.12, so a 20 mm height gives -12.8 to -2.4 mm.
    return p.height *
           (-0.38 + 0.18 * std::sin(6.1 * u + 0.4) * std::cos(4.7 * v) + 0.08 * std::sin(17.0 * (u + v)));
}

std::size_t MoveCount(const twBenchProgram& p) {
    // The rapid up, the plunge, one move per crossing, and the rapid out.
    if (p.crossings > 0)
        return 2 + p.crossings + 1;
    const std::size_t lines = std::size_t(LineCount(p));
    // The rapid up, the plunge, the lines and the steps between them, the rapid out.
    return 2 + lines * std::size_t(StepsPerLine(p)) + (lines - 1) + 1;
}

void ForEachMove(const twBenchProgram& p, const std::function<void(const twBenchMove&)>& visit) {
    const int lines = LineCount(p);
    const int steps = StepsPerLine(p);
    // The walk starts at the origin, and each move starts where the one before ended.
    Point here = At(0, 0, 0);
    auto go = [&](const Point& to, bool rapid) {
        visit({here, to, rapid});
        here = to;
    };
    go(At(0, 0, kSafeHeight), true);
    go(At(0, 0, ReliefHeight(p, 0, 0)), false);
    for (std::size_t k = 1; k <= p.crossings; ++k) {
        // Zigzags from side to side: odd crossings end at x = sizeX and even ones at 0, while y
        // rises to sizeY at the last.
        const double x = k % 2 == 1 ? p.sizeX : 0.0;
        const double y = p.sizeY * double(k) / double(p.crossings);
        go(At(x, y, ReliefHeight(p, x, y)), false);
    }
    // The crossings == 0 test makes the raster and the crossings exclusive.
    for (int l = 0; p.crossings == 0 && l < lines; ++l) {
        // The last line is clamped to the block's far edge.
        const double y = std::min(p.sizeY, l * p.stepover);
        const bool forward = l % 2 == 0;
        // Each line after the first begins with a move along y at the end where the line before
        // stopped. These are the lines - 1 moves in MoveCount.
        if (l > 0) {
            const double x = forward ? 0.0 : p.sizeX;
            go(At(x, y, ReliefHeight(p, x, y)), false);
        }
        for (int k = 1; k <= steps; ++k) {
            // Even lines run towards x = sizeX and odd ones back to 0.
            const double x = forward ? p.sizeX * k / steps : p.sizeX * (steps - k) / steps;
            go(At(x, y, ReliefHeight(p, x, y)), false);
        }
    }
    go(At(here.x, here.y, kSafeHeight), true);
}

double ProgramDuration(const twBenchProgram& p) {
    double duration = 0;
    // A length, not seconds: rapids count a tenth of their length.
    ForEachMove(p, [&](const twBenchMove& m) { duration += Length(m.from, m.to) * (m.rapid ? 0.1 : 1.0); });
    return duration;
}

misc::twAutoPointer<cadcam::twTool> MakeTool(const twBenchProgram& p) {
    const double d = p.toolDiameter;
    return misc::twAutoPointer<cadcam::twTool>(new cadcam::twSpherMill(
        d, cadcam::MakeCylindricalHolder(2.0 * d, 4.0 * d, measures::Metric), kFluteLength, kFluteLength,
        cadcam::MakeCylindricalArbor(d, d, measures::Metric), measures::Metric));
}

twLibraryProgram AddToLibrary(Vornal::twVornalInterface& library, const twBenchProgram& p,
                              std::int32_t dataModel) {
    twLibraryProgram made;
    made.process = library.AddProcess();
    library.SetProcessName(made.process, misc::FromUtf8(p.name));

    Vornal::vnWorkpieceSettings settings;
    settings.dataModel = dataModel;
    // Only a positive resolution overrides the accuracy setting.
    if (p.resolution > 0) {
        settings.accuracy = Vornal::vnWorkpieceSettings::Custom;
        settings.precision = float(p.resolution);
    }
    auto* cube = new Vornal::vnGeometrieDefCube;
    const misc::twAutoPointer<Vornal::vnGeometrieDef> geometry(cube);
    cube->box.minX = 0;
    cube->box.minY = 0;
    // The block spans x 0..sizeX, y 0..sizeY and z -height..0, matching the STOCKCUBE that
    // WriteNcProgram writes.
    cube->box.minZ = float(-p.height);
    cube->box.maxX = float(p.sizeX);
    cube->box.maxY = float(p.sizeY);
    cube->box.maxZ = 0;
    // The import initialises the workpiece after the moves are in; before them it cuts the same.
    library.InitializeWorkpiece(made.process, library.AddWorkpiece(made.process, settings, geometry));

    made.channel = library.AddChannel();
    library.SetChannelName(made.channel, misc::FromUtf8(p.name));
    // One tool is added, so front is its identifier.
    made.tool = library.AddTool(Vornal::vnToolList{MakeTool(p)}, made.channel).front();
    made.operation = library.AddOperation(made.tool, 0);
    ForEachMove(p, [&](const twBenchMove& m) {
        auto* frame = new Vornal::vnFrameDefLinear;
        const misc::twAutoPointer<Vornal::vnFrameDef> shared(frame);
        frame->startPosition = m.from;
        frame->endPosition = m.to;
        auto* move = new Vornal::vnMoveDefMill(shared);
        move->rapid = m.rapid;
        library.AddMove(made.operation, misc::twAutoPointer<Vornal::vnMoveDef>(move));
    });
    library.SetOperationStartTime(made.operation, 0.0f);
    // endTime comes from the library's own duration of the operation.
    made.endTime =
        library.GetOperationStartTime(made.operation) + library.GetOperationDuration(made.operation);
    return made;
}

void WriteNcProgram(const twBenchProgram& p, const std::string& path) {
    // The file is closed on every path, including the throws below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot write the NC program " + path);
    std::FILE* f = file.get();
    std::fprintf(f, "# Generated: %s.\n", p.name.c_str());
    std::fprintf(f, "STOCKCUBE 0 0 %.4f %.4f %.4f 0 ;\n", -p.height, p.sizeX, p.sizeY);
    std::fprintf(f, "TOOL %.4f %.4f %.4f ;\n", p.toolDiameter, 0.5 * p.toolDiameter, kFluteLength);
    // Only the coordinates that change, as posts write them.
    ForEachMove(p, [&](const twBenchMove& m) {
        std::fputs(m.rapid ? "RAPID" : "CUT", f);
        if (m.to.x != m.from.x)
            std::fprintf(f, " X %.4f", double(m.to.x));
        if (m.to.y != m.from.y)
            std::fprintf(f, " Y %.4f", double(m.to.y));
        // Z is also written when neither x nor y changes, so every line carries a coordinate. The
        // rapid up from the origin to height 5 writes "RAPID Z 5.0000 ;".
        if (m.to.z != m.from.z || (m.to.x == m.from.x && m.to.y == m.from.y))
            std::fprintf(f, " Z %.4f", double(m.to.z));
        std::fputs(" ;\n", f);
    });
    // The flush and the error flag catch write failures that fprintf would leave unseen.
    if (std::fflush(f) != 0 || std::ferror(f))
        throw std::runtime_error("cannot write the NC program " + path);
}

const std::vector<twBenchLongMove>& LongMoves() {
    // The fields are, in order: name, stock minimum and maximum, tool diameter, flute, start, arc
    // centre, sweep in degrees and height change. 3.6e6 degrees is 10,000 turns. The first radius
    // is 20 - (-980) = 1000 mm, and the third is 3190 - 1600 = 1590 mm.
    static const std::vector<twBenchLongMove> moves = {
        {"helix of radius 1 m, 10,000 turns, crossing the block once a turn",
         {0, 0, 0},
         {40, 40, 20},
         10,
         30,
         {20, 0, 30},
         {-980, 0, 30},
         3.6e6,
         -5},
        {"thread milling: 3,000 turns of radius 4 mm in a hole",
         {0, 0, 0},
         {40, 40, 20},
         6,
         30,
         {24, 20, 18},
         {20, 20, 18},
         3000.0 * 360.0,
         -15},
        {"10,000 turns of radius 1.59 m cutting a 3.2 m block (99.9 km)",
         {0, 0, 0},
         {3200, 3200, 50},
         10,
         30,
         {3190, 1600, 45},
         {1600, 1600, 45},
         3.6e6,
         -10},
    };
    return moves;
}

std::string LongMoveNcProgram(const twBenchLongMove& m, bool withTurns) {
    char text[1024];
    // A rapid to 10 mm above the stock's top, then down to the start. Without the turns only this
    // approach is left.
    std::snprintf(text, sizeof text,
                  "STOCKCUBE %g %g %g %g %g %g ;\nTOOL %g 0 %g ;\nRAPID X %g Y %g Z %g ;\nRAPID Z %g ;\n",
                  double(m.stockMin.x), double(m.stockMin.y), double(m.stockMin.z), double(m.stockMax.x),
                  double(m.stockMax.y), double(m.stockMax.z), m.toolDiameter, m.flute, double(m.start.x),
                  double(m.start.y), double(m.stockMax.z + 10), double(m.start.z));
    std::string program = text;
    if (withTurns) {
        std::snprintf(text, sizeof text, "ARCCUT CX %g CY %g CZ %g NX 0 NY 0 NZ 1 SWEEP %g HCHANGE %g ;\n",
                      double(m.centre.x), double(m.centre.y), double(m.centre.z), m.sweepDegrees,
                      m.heightChange);
        program += text;
    }
    return program;
}

const std::vector<twBenchHelices>& ManySmallHelices() {
    static const std::vector<twBenchHelices> helices = {
        {"100 helices of radius 1 mm", 100, 1.0},
        {"1,000 helices of radius 0.1 mm", 1'000, 0.1},
        {"10,000 helices of radius 0.01 mm", 10'000, 0.01},
    };
    return helices;
}

std::string HelicesNcProgram(const twBenchHelices& h, bool withTurns) {
    constexpr double Side = 40.0;
    constexpr double Top = 20.0;
    constexpr double Above = Top + 5.0;
    // A square grid: 100 helices give 10 a row with 4 mm spacing, and 1000 give 32 with 1.25 mm.
    const auto perRow = static_cast<std::size_t>(std::ceil(std::sqrt(double(h.count))));
    const double spacing = Side / double(perRow);
    char text[256];
    std::snprintf(text, sizeof text, "STOCKCUBE 0 0 0 %g %g %g ;\nTOOL 2 0 10 ;\n", Side, Side, Top);
    std::string program = text;
    for (std::size_t i = 0; i < h.count; ++i) {
        // Beside the block, 10 mm from its side at x = 0.
        const double x = -10.0 - Side + spacing * (double(i / perRow) + 0.5);
        const double y = spacing * (double(i % perRow) + 0.5);
        std::snprintf(text, sizeof text, "RAPID X %.4f Y %.4f Z %g ;\nRAPID Z %g ;\n", x + h.radius, y, Above,
                      Top);
        program += text;
        if (withTurns) {
            // 3,600,000 degrees is 10,000 turns, descending 10 mm over them.
            std::snprintf(text, sizeof text, "ARCCUT CX %.4f CY %.4f CZ %g SWEEP 3600000 HCHANGE -10 ;\n", x,
                          y, Top);
            program += text;
        }
        std::snprintf(text, sizeof text, "RAPID Z %g ;\n", Above);
        program += text;
    }
    return program;
}

double ProcessorSeconds(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    // Seconds of the given clock as one number, for example CLOCK_PROCESS_CPUTIME_ID in Step.
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

double LoadAverage() {
    double load = 0;
    // The first field, the one-minute average. It stays 0 when the file cannot be read.
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

void SetOverviewCamera(const twBenchProgram& p, int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double aspect = double(width) / height;
    const double size = std::max(p.sizeX, p.sizeY);
    // An orthographic box 1.5 times the larger side high, widened by the aspect ratio, and deep
    // enough that the tilted block is not clipped.
    glOrtho(-0.75 * size * aspect, 0.75 * size * aspect, -0.75 * size, 0.75 * size, -10 * size, 10 * size);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(-55, 1, 0, 0);
    glRotated(-25, 0, 0, 1);
    // Moves the block's centre to the origin; the block spans -height..0 in z, so half its height
    // is added back.
    glTranslated(-0.5 * p.sizeX, -0.5 * p.sizeY, 0.5 * p.height);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

twBenchModule::twBenchModule() : loader_(std::make_unique<twVornalLibraryLoader>()) {
    // A false return and a thrown library exception both become runtime_error, and library_ is set
    // only after a successful load.
    try {
        if (!loader_->Load(L"twVornal.dll"))
            throw std::runtime_error("the simulation library module did not load");
    } catch (const misc::twException& e) {
        throw std::runtime_error("the simulation library module did not load: " +
                                 misc::ToUtf8(e.GetErrorMessage()));
    }
    library_ = loader_->GetManager();
}

} // namespace vnbench
