#pragma once

// Simplifying a closed triangle mesh within an error bound: edges collapse onto one of their ends
// while the squared distances of that end to the planes of every triangle merged into it sum to no
// more than the bound squared, so no original plane is left farther than the bound. Collapses that
// would change the topology (the link condition), fold a triangle over or leave a sliver are
// refused, so a closed mesh stays closed.

#include <array>
#include <cstdint>
#include <vector>

namespace Vornal {

// A symmetric 4 x 4 matrix: the sum of p p^T over planes p = (a, b, c, d) with unit normals.
struct twQuadric {
    std::array<double, 10> m{};

    void AddPlane(double a, double b, double c, double d);
    twQuadric& operator+=(const twQuadric& other);
    // The sum of squared distances of the point to the planes.
    double Error(double x, double y, double z) const;
};

struct twSimplifyMesh {
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    // Optional, per point: the accumulated planes (filled from the triangles when empty).
    std::vector<twQuadric> quadrics;
    // Optional, per point: points that must stay where they are.
    std::vector<char> locked;
};

// Simplifies in place; afterwards the mesh holds only the points its triangles use, and quadrics
// (when there were any) still match the points.
void SimplifyMesh(twSimplifyMesh& mesh, double maxError);

} // namespace Vornal
