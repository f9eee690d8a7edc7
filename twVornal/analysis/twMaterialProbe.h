#pragma once

#include "stock/twStock.h"

#include <optional>
#include <vector>

namespace Vornal {

// A stock and where it stands in the world.
struct twPlacedStock {
    const twStock* stock = nullptr;
    twRigidTransform placement;
};

// Asks the material of several stocks at world points. The value is a signed distance to the
// nearest end of material along a column (or radially for a turned stock), positive inside, clipped
// to half a cell either way: a wall between two columns then lies exactly halfway between their
// values, and a sloped surface keeps its exact height.
class twMaterialProbe {
public:
    explicit twMaterialProbe(std::vector<twPlacedStock> stocks);

    bool Empty() const { return stocks_.empty(); }
    const twPlacedStock* First() const { return stocks_.empty() ? nullptr : &stocks_.front().placed; }
    // The finest column spacing of the stocks.
    double Spacing() const { return spacing_; }
    // The box of all material in the world.
    const twBox3& Bounds() const { return bounds_; }

    double Value(const twVec3& world) const;
    bool Inside(const twVec3& world) const { return Value(world) > 0; }

    // The farthest material along the ray from the origin (t >= 0 with a unit direction); nothing
    // when the ray meets none.
    std::optional<double> FarthestMaterial(const twVec3& origin, const twVec3& direction) const;

private:
    struct Entry {
        twPlacedStock placed;
        twRigidTransform toStock;
        double spacing = 1;
    };
    double ValueIn(const Entry& e, const twVec3& local) const;

    std::vector<Entry> stocks_;
    double spacing_ = 1;
    twBox3 bounds_;
    mutable std::vector<twInterval> column_;
};

} // namespace Vornal
