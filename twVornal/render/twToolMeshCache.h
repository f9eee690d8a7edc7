#pragma once

#include "surface/twToolMesh.h"

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Vornal {

// The tessellations of the tools drawn, one per tool shape (TessellationKey), kept within a budget
// of bytes: when a new shape would exceed it, the shapes drawn longest ago go first. A program may
// define thousands of distinct tools and show each once; a frame shows one per channel.
class twToolMeshCache {
public:
    // Far more than the shapes one frame shows; a shape larger than the whole budget is still made
    // and kept until the next new shape.
    static constexpr std::uint64_t kDefaultBudget = std::uint64_t(32) << 20;

    explicit twToolMeshCache(std::uint64_t budget = kDefaultBudget) : budget_(budget) {}
    twToolMeshCache(const twToolMeshCache&) = delete;
    twToolMeshCache& operator=(const twToolMeshCache&) = delete;
    // Moving keeps the entries where they are, which the index's keys view.
    twToolMeshCache(twToolMeshCache&&) = default;
    twToolMeshCache& operator=(twToolMeshCache&&) = default;

    // The cutter's tessellation, made now unless kept. The reference holds until the next call.
    const twToolMeshes& Get(const twCutter& cutter);

    bool Holds(const twCutter& cutter) const { return index_.contains(TessellationKey(cutter)); }
    // Everything kept: the meshes, their keys and the bookkeeping.
    std::uint64_t MemoryBytes() const { return bytes_; }
    std::size_t Count() const { return entries_.size(); }
    std::uint64_t Budget() const { return budget_; }
    void Clear();

private:
    struct Entry {
        std::string key;
        twToolMeshes meshes;
        std::uint64_t bytes = 0;
    };

    std::uint64_t budget_;
    std::uint64_t bytes_ = 0;
    // Most recently drawn first; the index's keys view the entries' own keys.
    std::list<Entry> entries_;
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

} // namespace Vornal
