#pragma once

// Chunks: the pieces the stock falls apart into when a cut separates them. Two intervals of
// neighbouring columns (or slices) that overlap belong to one piece; the pieces are the connected
// components of that relation, found by union-find.

#include "stock/twStock.h"
#include "surface/twStockSurface.h"

#include "cadcam/twMesh.h"
#include "misc/twAutoPointer.h"

#include <cstdint>
#include <vector>

namespace Vornal {

struct twChunkLabels {
    std::int32_t count = 0;
    // Per column (or slice) the index of its first interval in label; one more entry at the end.
    std::vector<std::uint32_t> columnStart;
    // The piece of every interval, 0 to count - 1.
    std::vector<std::int32_t> label;
    std::int32_t nx = 0;
    std::int32_t ny = 0;

    std::int32_t LabelOf(std::int32_t i, std::int32_t j, std::size_t k) const {
        return label[columnStart[std::size_t(j) * std::size_t(nx) + std::size_t(i)] + k];
    }
};

twChunkLabels LabelChunks(const twStock& stock);

// Material of every piece in cubic millimetres.
std::vector<double> ChunkVolumes(const twStock& stock, const twChunkLabels& labels);

// The pieces that hold a clamp point (workpiece frame) within the tolerance. Without any clamp
// point the largest piece counts as held: it is the part, and removing "what is not clamped" must
// not take everything.
std::vector<bool> FixedChunks(const twStock& stock, const twChunkLabels& labels,
                              const std::vector<twVec3>& fixtures, double tolerance);

struct twChunkRemoval {
    bool removeUnfixed = false;
    bool removeFixed = false;
    // While either removal is on, pieces with less material than this (mm^3) go as well.
    double minimumVolume = 0;
};

// Which pieces the removal settings take away.
std::vector<bool> ChunksToRemove(const std::vector<bool>& fixed, const std::vector<double>& volumes,
                                 const twChunkRemoval& removal);

// Removes the marked pieces from the stock; returns the intervals removed.
std::uint64_t RemoveChunks(twStock& stock, const twChunkLabels& labels, const std::vector<bool>& remove);

// The closed surface of one piece alone (workpiece frame); the stock is the same afterwards.
twSurfaceMesh ChunkSurface(twStock& stock, const twChunkLabels& labels, std::int32_t piece);

// A millimetre mesh of a surface, for a piece that becomes a workpiece of its own.
misc::twAutoPointer<cadcam::twTMesh<float>> MeshOf(const twSurfaceMesh& surface);

// Counts the pieces move by move. Labelling a whole stock costs a pass over all its columns, so
// after a cut it relabels only when the columns around the change connect differently than before.
class twChunkDetector {
public:
    // The pieces now. Without a changed box (or for another stock, a new layout or a turned stock)
    // the whole stock is labelled.
    std::int32_t Count(const twStock& stock, const twBox3* changedBox = nullptr);
    const twChunkLabels& Labels() const { return labels_; }
    void Reset();

private:
    std::uint64_t Signature(const twStock& stock, std::int32_t i, std::int32_t j);
    void Relabel(const twStock& stock);

    const twStock* stock_ = nullptr;
    std::uint64_t generation_ = 0;
    twGridInfo grid_;
    twChunkLabels labels_;
    std::vector<std::uint64_t> signatures_;
    std::vector<twInterval> a_, b_;
};

// What chunk detection did after one move of a process.
struct twChunkOutcome {
    // The number of pieces changed: a chunk event with these counts is due.
    bool changed = false;
    std::int32_t before = 0;
    std::int32_t after = 0;
    // Pieces moved out of the stock for waiting chunk processes, smallest first (workpiece frame).
    std::vector<twSurfaceMesh> handedOver;
    // Intervals removed by the removal settings.
    std::uint64_t removed = 0;
};

// Chunk detection for one stock over a run: counts the pieces after each move, hands the smallest
// free pieces to waiting chunk processes and removes what the removal settings say.
class twChunkMonitor {
public:
    // Starts counting from the stock as it is (the position where detection begins).
    void Start(const twStock& stock);
    bool Started() const { return started_; }
    // After a move that changed the region in the box. fixtures: clamp points in the workpiece frame;
    // waiting: how many chunk processes wait for a piece.
    twChunkOutcome AfterMove(twStock& stock, const twBox3& changedBox, const std::vector<twVec3>& fixtures,
                             const twChunkRemoval& removal, std::size_t waiting);
    void Stop() { started_ = false; }

private:
    twChunkDetector detector_;
    std::int32_t count_ = 0;
    bool started_ = false;
};

} // namespace Vornal
