/*
 * Provides shared checks for surface tests: ClosedProblem reports the first edge that keeps a
 * triangle list from being closed and consistently turned, and Area sums triangle areas, which
 * tests use to scale volume tolerances.
 */
#pragma once

#include "stock_test_support.h"
#include "surface/twStockSurface.h"

#include <map>
#include <string>

namespace surfacetest {

using namespace stocktest;

// Closed and consistently turned: every directed edge once, and its reverse once.
inline std::string ClosedProblem(const std::vector<std::array<std::uint32_t, 3>>& triangles) {
    // Counts each directed edge a→b over all triangles.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    for (const auto& t : triangles)
        for (int k = 0; k < 3; ++k)
            ++edges[{t[std::size_t(k)], t[std::size_t((k + 1) % 3)]}];
    for (const auto& [edge, count] : edges) {
        // A count above one means more than two triangles meet there, or two neighbours are turned
        // the same way.
        if (count != 1)
            return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " used " +
                   std::to_string(count) + " times in one direction";
        const auto reverse = edges.find({edge.second, edge.first});
        // A missing reverse is an open border edge.
        if (reverse == edges.end())
            return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " has no twin";
    }
    // An empty string means no problem; callers compare against "".
    return {};
}

inline double Area(const twSurfaceMesh& mesh) {
    double area = 0;
    for (const auto& t : mesh.triangles) {
        const auto& a = mesh.points[t[0]];
        const auto& b = mesh.points[t[1]];
        const auto& c = mesh.points[t[2]];
        const twVec3 n = Cross(twVec3{double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]},
                               twVec3{double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]});
        // Half the length of the cross product of two edges is the triangle's area.
        area += 0.5 * Length(n);
    }
    return area;
}

} // namespace surfacetest
