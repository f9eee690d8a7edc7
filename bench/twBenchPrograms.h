#pragma once

// Generated NC programs for the benchmarks, shaped like the finishing programs users run: a dense
// zig-zag raster of a ball mill over a relief cut into a block. They are generated, never stored,
// and reach the simulation library the way the application's import hands them over (one process
// with a box stock, one channel, one tool, one operation, the moves), or as NC text that the
// document imports. The real module is loaded as the application loads it.
//
// The block lies below z = 0 (from -height to 0), so that the interpreter's start at the origin is
// on the stock's top corner; every program begins with a rapid up to a safe height, plunges at the
// corner, runs the raster and ends with a rapid back up.

#include "twVornalInterface/twVornalInterface.h"
#include "twVornalInterface/twVornalLibraryLoader.h"

#include "cadcam/twPoint.h"
#include "cadcam/twTool.h"
#include "misc/twAutoPointer.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vnbench {

using Point = cadcam::twTPoint3d<float>;

struct twBenchProgram {
    std::string name;
    // The block, from (0, 0, -height) to (sizeX, sizeY, 0).
    double sizeX = 0;
    double sizeY = 0;
    double height = 0;
    // Diameter of the ball mill.
    double toolDiameter = 0;
    // Distance between raster lines (along y) and the length of one move along a line (along x).
    double stepover = 0;
    double step = 0;
    // Column spacing the stock is simulated with (accuracy Custom); 0 leaves the default accuracy.
    double resolution = 0;
    // When not 0, in place of the raster: that many moves, each crossing the block along x from one
    // side to the other, zig-zagging from y = 0 to the far side.
    std::size_t crossings = 0;
};

struct twBenchMove {
    Point from;
    Point to;
    bool rapid = false;
};

// 80 x 80 x 20 mm at 0.1 mm, a 3.175 mm ball mill, about 15,000 moves.
twBenchProgram SmallReliefProgram();
// 167 x 208 x 20 mm at 0.1 mm, a 2 mm ball mill, about 35,000 moves.
twBenchProgram LargeReliefProgram();
// About that many short moves of a 6 mm ball mill over 200 x 200 x 20 mm at the default accuracy:
// a thousand raster lines 0.2 mm apart.
twBenchProgram ShortMovesProgram(std::size_t moves);
// About that many moves of the same mill over the same block, each crossing it.
twBenchProgram CrossingMovesProgram(std::size_t moves);

// The height of the finished relief at (x, y), between -0.64 and -0.12 of the block's height.
double ReliefHeight(const twBenchProgram& program, double x, double y);
std::size_t MoveCount(const twBenchProgram& program);
// The moves in program order, generated one at a time (programs of millions of moves need no list).
void ForEachMove(const twBenchProgram& program, const std::function<void(const twBenchMove&)>& visit);
// The sum of the moves' durations in the library's time model: cutting moves count their length,
// rapid moves a tenth of it.
double ProgramDuration(const twBenchProgram& program);

// The ball mill as the NC import builds it from "TOOL d d/2 25".
misc::twAutoPointer<cadcam::twTool> MakeTool(const twBenchProgram& program);

// A single long move the library takes: the tool comes down from above at the start, beside or
// into a box stock, then turns about the centre on Z.
struct twBenchLongMove {
    const char* name;
    Point stockMin;
    Point stockMax;
    double toolDiameter;
    double flute;
    Point start;
    Point centre;
    double sweepDegrees;
    double heightChange;
};

// The first is a helix of radius 1 m and 10,000 turns (62.8 km) beside a 40 mm block, crossing it
// once a turn; then thread milling, 3,000 turns of radius 4 mm in a hole of a 40 mm block, cutting
// all along; then the longest path the library takes that cuts along most of it, 10,000 turns of
// radius 1.59 m (99.9 km) about the middle of a 3.2 m block, 10 mm into it.
const std::vector<twBenchLongMove>& LongMoves();
// The move as an NC program the document's import reads; without its turns, the same program's
// stock, tool and way down only.
std::string LongMoveNcProgram(const twBenchLongMove& move, bool withTurns);

// Helices of 10,000 turns each, the most the library plays, in a square grid beside a 40 mm block: a
// 2 mm end mill comes down from 5 mm above each one's start and turns 10 mm down about the centre on
// Z, cutting nothing. The grid fills a 40 mm square.
struct twBenchHelices {
    const char* name;
    std::size_t count;
    double radius;
};

// 100 helices of radius 1 mm, 1,000 of radius 0.1 mm and 10,000 of radius 0.01 mm (6.3 km of path).
const std::vector<twBenchHelices>& ManySmallHelices();
// The helices as an NC program the document's import reads; without their turns, the same program's
// stock, tool and moves from one helix to the next only.
std::string HelicesNcProgram(const twBenchHelices& helices, bool withTurns);

// What AddToLibrary made.
struct twLibraryProgram {
    Vornal::vnProcessID process;
    Vornal::vnChannelID channel;
    Vornal::vnToolID tool;
    Vornal::vnOperationID operation;
    // The operation's end on the time axis: the program's end time.
    float endTime = 0;
};

// Builds the program in the library as the import does; the data model is the application's
// default unless given (vnWorkpieceSettings::DataModel).
twLibraryProgram AddToLibrary(Vornal::twVornalInterface& library, const twBenchProgram& program,
                              std::int32_t dataModel = Vornal::vnWorkpieceSettings::FiveAxis);

// Writes the program as an NC file the document's import reads; throws std::runtime_error when the
// file cannot be written.
void WriteNcProgram(const twBenchProgram& program, const std::string& path);

// An orthographic view from the front and above onto the whole block, into the current context's
// viewport of that size, with depth test and one light.
void SetOverviewCamera(const twBenchProgram& program, int width, int height);

// The processor time the calling thread (CLOCK_THREAD_CPUTIME_ID), or the whole process
// (CLOCK_PROCESS_CPUTIME_ID), has used, in seconds: beside a wall time, what a step costs when
// other work shares the machine.
double ProcessorSeconds(clockid_t clock);
// The load average over the last minute: figures taken while other work runs are worth less.
double LoadAverage();

// The real module beside the executable, loaded through the application's loader.
class twBenchModule {
public:
    twBenchModule();
    Vornal::twVornalInterface& Library() const { return *library_; }

private:
    std::unique_ptr<twVornalLibraryLoader> loader_;
    Vornal::twVornalInterface* library_ = nullptr;
};

} // namespace vnbench
