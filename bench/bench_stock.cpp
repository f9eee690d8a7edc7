// The stock kernel on two generated raster finishing programs: the run to the end, the memory at its
// peak, random jumps back and forth in time the way the run controller makes them (restore the
// newest checkpoint at or before the target, cut forward), the surface rebuild, and column updates
// per second beside a bare loop writing the same columns in the same run.

#include "stock/twStock.h"
#include "surface/twStockSurface.h"

#include "cadcam/twTool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace Vornal;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double PeakRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct Program {
    const char* name;
    double sizeX;
    double sizeY;
    double height;
    double diameter;
    double stepover;
    double step;
    double resolution;
    double runTarget;
    double memoryTarget;
    double jumpTarget;
};

struct Move {
    twVec3 a;
    twVec3 b;
    double start;
    double end;
};

// A relief to finish: smooth hills and valleys between a third and nine tenths of the height.
double Relief(const Program& p, double x, double y) {
    const double u = x / p.sizeX;
    const double v = y / p.sizeY;
    return p.height *
           (0.62 + 0.18 * std::sin(6.1 * u + 0.4) * std::cos(4.7 * v) + 0.08 * std::sin(17.0 * (u + v)));
}

// Zig-zag lines along x, one step in y between them, every move a chord of the relief.
std::vector<Move> Raster(const Program& p) {
    std::vector<Move> moves;
    double time = 0;
    auto add = [&](const twVec3& a, const twVec3& b) {
        const double length = Length(b - a);
        moves.push_back({a, b, time, time + length});
        time += length;
    };
    const int lines = int(std::floor(p.sizeY / p.stepover)) + 1;
    const int steps = int(std::ceil(p.sizeX / p.step));
    twVec3 last{};
    for (int l = 0; l < lines; ++l) {
        const double y = l * p.stepover;
        for (int k = 0; k < steps; ++k) {
            const bool forward = l % 2 == 0;
            const double x0 = forward ? k * p.step : p.sizeX - k * p.step;
            const double x1 = forward ? std::min(p.sizeX, x0 + p.step) : std::max(0.0, x0 - p.step);
            const twVec3 a{x0, y, Relief(p, x0, y)};
            const twVec3 b{x1, y, Relief(p, x1, y)};
            if (l > 0 && k == 0)
                add(last, a);
            add(a, b);
            last = b;
        }
    }
    return moves;
}

// Plays the moves in time order the way the run controller does: backwards to the newest
// checkpoint at or before the target, then forwards, cutting the last move up to the fraction
// reached. Checkpoints are taken at move ends after every quarter million column evaluations of
// new ground (a couple of milliseconds of cutting), so that no jump re-cuts more than that.
class Driver {
public:
    Driver(twStock& stock, const twCutter& cutter, const std::vector<Move>& moves)
        : stock_(stock), cutter_(cutter), moves_(moves) {
        checkpoints_.push_back({0.0, 0, stock.Snapshot()});
    }

    void RunTo(double t) {
        // Back, or forward past a checkpoint: start from the newest checkpoint at or before t.
        auto it = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), t,
                                   [](double value, const Checkpoint& c) { return value < c.time; });
        --it;
        if (t < time_ || it->time > time_) {
            stock_.Restore(it->snapshot);
            next_ = it->move;
            partial_ = 0;
            time_ = it->time;
            work_ = 0;
        }
        while (next_ < moves_.size() && moves_[next_].start < t) {
            const Move& m = moves_[next_];
            const double f = m.end > m.start ? std::min(1.0, (t - m.start) / (m.end - m.start)) : 1.0;
            twCutRequest request;
            request.cutter = &cutter_;
            request.path = twToolPath::Line({m.a, {}}, {m.b, {}});
            request.from = partial_;
            request.to = f;
            request.stamp = {0, std::int32_t(next_)};
            work_ += stock_.Cut(request).work;
            if (f < 1) {
                partial_ = f;
                break;
            }
            partial_ = 0;
            ++next_;
            // New ground only: behind the newest checkpoint the old ones still stand.
            if (work_ >= kCheckpointWork && m.end > checkpoints_.back().time) {
                checkpoints_.push_back({m.end, next_, stock_.Snapshot()});
                work_ = 0;
            }
        }
        time_ = t;
    }

    std::size_t Checkpoints() const { return checkpoints_.size(); }
    std::uint64_t CheckpointBytes() const {
        std::uint64_t bytes = 0;
        for (const Checkpoint& c : checkpoints_)
            bytes += c.snapshot.UniqueBytes();
        return bytes;
    }

private:
    static constexpr std::uint64_t kCheckpointWork = 500000;
    struct Checkpoint {
        double time;
        std::size_t move;
        twStockSnapshot snapshot;
    };

    twStock& stock_;
    const twCutter& cutter_;
    const std::vector<Move>& moves_;
    std::vector<Checkpoint> checkpoints_;
    double time_ = 0;
    std::size_t next_ = 0;
    double partial_ = 0;
    std::uint64_t work_ = 0;
};

// The same columns a ball's moves reach, each written by a plain loop into a plain array: what
// memory and the loop alone cost.
double BareLoop(const Program& p, const std::vector<Move>& moves, std::uint64_t& written) {
    const double h = p.resolution;
    const int nx = int(std::ceil(p.sizeX / h));
    const int ny = int(std::ceil(p.sizeY / h));
    std::vector<float> heights(std::size_t(nx) * std::size_t(ny), float(p.height));
    const double r = 0.5 * p.diameter;
    const auto start = Clock::now();
    written = 0;
    for (const Move& m : moves) {
        const double y0 = std::min(m.a.y, m.b.y) - r;
        const double y1 = std::max(m.a.y, m.b.y) + r;
        const int j0 = std::max(0, int(std::ceil(y0 / h - 0.5)));
        const int j1 = std::min(ny - 1, int(std::floor(y1 / h - 0.5)));
        const float z = float(std::min(m.a.z, m.b.z));
        for (int j = j0; j <= j1; ++j) {
            // The row's span under the swept disc.
            const double dy = std::min(std::fabs((j + 0.5) * h - m.a.y), std::fabs((j + 0.5) * h - m.b.y));
            const double w = dy < r ? std::sqrt(r * r - dy * dy) : 0.0;
            const double x0 = std::min(m.a.x, m.b.x) - w;
            const double x1 = std::max(m.a.x, m.b.x) + w;
            const int i0 = std::max(0, int(std::ceil(x0 / h - 0.5)));
            const int i1 = std::min(nx - 1, int(std::floor(x1 / h - 0.5)));
            float* row = heights.data() + std::size_t(j) * std::size_t(nx);
            for (int i = i0; i <= i1; ++i)
                row[i] = std::min(row[i], z);
            written += std::uint64_t(std::max(0, i1 - i0 + 1));
        }
    }
    const double seconds = Seconds(start, Clock::now());
    volatile float sink = heights[heights.size() / 2];
    (void)sink;
    return seconds;
}

void Run(const Program& p) {
    const std::vector<Move> moves = Raster(p);
    std::printf("== %s: %zu moves, %.0f x %.0f x %.0f mm block, %.3f mm ball mill, resolution %.2f mm\n",
                p.name, moves.size(), p.sizeX, p.sizeY, p.height, p.diameter, p.resolution);
    const twCutter ball =
        twCutter::FromTool(cadcam::twSpherMill(p.diameter, cadcam::MakeCylindricalHolder(20, 40, 1), 25, 20,
                                               cadcam::MakeCylindricalArbor(6, 10, 1), 1));
    twStockSettings settings;
    settings.accuracy = twAccuracy::Custom;
    settings.precision = p.resolution;
    settings.dataModel = twDataModel::ThreeAxis;
    auto stock = twStock::Create(twStockBox{{0, 0, 0}, {p.sizeX, p.sizeY, p.height}}, settings);
    const double total = moves.back().end;

    Driver driver(*stock, ball, moves);
    const auto runStart = Clock::now();
    driver.RunTo(total);
    const double run = Seconds(runStart, Clock::now());
    twStockSurface surface;
    const auto surfaceStart = Clock::now();
    surface.Update(*stock);
    const double rebuild = Seconds(surfaceStart, Clock::now());

    // Jumps: random times, back and forth, each followed by the surface brought up to date.
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> when(0, total);
    double worst = 0;
    double sum = 0;
    double worstStock = 0;
    double sumStock = 0;
    std::vector<double> times;
    std::size_t rebuiltTiles = 0;
    for (int k = 0; k < 1000; ++k) {
        const double t = when(random);
        const auto a = Clock::now();
        driver.RunTo(t);
        const auto b = Clock::now();
        rebuiltTiles += surface.Update(*stock).size();
        const auto c = Clock::now();
        worst = std::max(worst, Seconds(a, c));
        sum += Seconds(a, c);
        times.push_back(Seconds(a, c));
        worstStock = std::max(worstStock, Seconds(a, b));
        sumStock += Seconds(a, b);
    }
    driver.RunTo(total);
    surface.Update(*stock);
    const twStockMemory memory = stock->Memory();
    // The pool holds the tiles of the stock, of the checkpoints and the free ones kept for reuse.
    const double accounted = (memory.total + surface.MemoryBytes()) / 1048576.0;
    std::sort(times.begin(), times.end());
    const double p99 = times[times.size() * 99 / 100];
    const double peak = PeakRssMB();
    // The same run twice more on fresh stocks: on a machine shared with others, the best of three
    // shows the kernel, the first also the memory it had to fetch.
    double bestRun = run;
    for (int k = 0; k < 2; ++k) {
        auto fresh = twStock::Create(twStockBox{{0, 0, 0}, {p.sizeX, p.sizeY, p.height}}, settings);
        Driver again(*fresh, ball, moves);
        const auto start = Clock::now();
        again.RunTo(total);
        bestRun = std::min(bestRun, Seconds(start, Clock::now()));
    }

    // Column updates: a second clean run, counting the columns the kernel evaluates.
    auto again = twStock::Create(twStockBox{{0, 0, 0}, {p.sizeX, p.sizeY, p.height}}, settings);
    std::uint64_t columns = 0;
    const auto countStart = Clock::now();
    for (std::size_t m = 0; m < moves.size(); ++m) {
        twCutRequest request;
        request.cutter = &ball;
        request.path = twToolPath::Line({moves[m].a, {}}, {moves[m].b, {}});
        columns += again->Cut(request).work;
    }
    const double plain = Seconds(countStart, Clock::now());
    std::uint64_t bareColumns = 0;
    const double bare = BareLoop(p, moves, bareColumns);

    std::printf("  run to the end             %8.3f s   (target %.2f s; best of three, the first %.3f s; %zu "
                "checkpoints)\n",
                bestRun, p.runTarget, run, driver.Checkpoints());
    std::printf(
        "  peak memory                %8.1f MB  (target %.0f MB; process peak with checkpoints and surface; "
        "%.1f MB accounted: tiles of stock and checkpoints %.1f, the checkpoints' own share %.1f, surface "
        "%.1f)\n",
        peak, p.memoryTarget, accounted, memory.total / 1048576.0, driver.CheckpointBytes() / 1048576.0,
        surface.MemoryBytes() / 1048576.0);
    std::printf(
        "  jumps, surface included    %8.2f ms worst, %.2f ms at the 99th percentile, %.2f ms mean (target "
        "%.0f ms; %.1f tiles rebuilt a jump)\n",
        worst * 1e3, p99 * 1e3, sum, p.jumpTarget, rebuiltTiles / 1000.0);
    std::printf("  jumps, stock alone         %8.2f ms worst, %.2f ms mean\n", worstStock * 1e3, sumStock);
    std::printf("  surface rebuild, all tiles %8.2f ms (%zu tiles)\n", rebuild * 1e3, surface.TileCount());
    std::printf("  column updates             %8.1f M/s (%.1f M columns in %.3f s without checkpoints)\n",
                columns / plain / 1e6, columns / 1e6, plain);
    std::printf("  bare loop, same columns    %8.1f M/s (%.1f M columns in %.3f s)\n",
                bareColumns / bare / 1e6, bareColumns / 1e6, bare);
}

} // namespace

int main() {
    // Program (a): 80 x 80 x 20 at 0.1 mm, 3.175 mm ball, about 15,000 moves.
    Run({"program a", 80, 80, 20, 3.175, 0.5, 0.85, 0.1, 0.25, 64, 10});
    // Program (b): 167 x 208 at 0.1 mm, 2 mm ball, about 35,000 moves.
    Run({"program b", 208, 167, 20, 2.0, 0.5, 1.98, 0.1, 0.5, 256, 30});
    return 0;
}
