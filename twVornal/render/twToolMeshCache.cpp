#include "render/twToolMeshCache.h"

namespace Vornal {

namespace {

std::uint64_t MeshBytes(const twToolMeshes& meshes) {
    std::uint64_t bytes = 0;
    for (const twDrawMesh& part : meshes.parts)
        bytes += part.MemoryBytes();
    return bytes;
}

} // namespace

const twToolMeshes& twToolMeshCache::Get(const twCutter& cutter) {
    std::string key = TessellationKey(cutter);
    if (const auto found = index_.find(key); found != index_.end()) {
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->meshes;
    }
    // Tessellated before anything is changed: a tool that cannot be drawn leaves the cache as it was.
    twToolMeshes meshes = TessellateTool(cutter);
    Entry& entry = entries_.emplace_front(Entry{std::move(key), std::move(meshes), 0});
    // The list node and the index's node with its bucket, roughly.
    constexpr std::uint64_t kBookkeeping =
        sizeof(Entry) + 2 * sizeof(void*) + 4 * sizeof(void*) + sizeof(std::string_view);
    entry.bytes = MeshBytes(entry.meshes) + entry.key.capacity() + kBookkeeping;
    try {
        index_.emplace(entry.key, entries_.begin());
    } catch (...) {
        entries_.pop_front();
        throw;
    }
    bytes_ += entry.bytes;
    while (bytes_ > budget_ && entries_.size() > 1) {
        const Entry& oldest = entries_.back();
        bytes_ -= oldest.bytes;
        index_.erase(oldest.key);
        entries_.pop_back();
    }
    return entry.meshes;
}

void twToolMeshCache::Clear() {
    index_.clear();
    entries_.clear();
    bytes_ = 0;
}

} // namespace Vornal
