#pragma once

#include "view/OglPathCache.h"

#include <cstddef>
#include <optional>
#include <vector>

// Every vertex a path cache read, in order: each chunk's own, without the vertex it goes on from;
// those of one operation, or of all.
struct PathCacheVertices {
    std::vector<OglPathCache::Point> positions;
    std::vector<OglPathCache::Colour> colours;
};

inline PathCacheVertices ReadVertices(OglPathCache& cache, const Vornal::twVornalInterface& library,
                                      std::optional<std::size_t> operation = std::nullopt) {
    PathCacheVertices read;
    for (std::size_t k = 0; k < cache.GetChunks().size(); ++k) {
        const OglPathCache::Chunk& chunk = cache.GetChunks()[k];
        if (operation && chunk.operation != *operation) {
            continue;
        }
        const OglPathCache::Arrays arrays = cache.GetChunkArrays(library, k);
        for (std::size_t i = chunk.link ? 1 : 0; i < arrays.count; ++i) {
            read.positions.push_back(arrays.positions[i]);
            read.colours.push_back(arrays.colours[i]);
        }
    }
    return read;
}
