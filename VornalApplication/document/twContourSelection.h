#pragma once

#include <cstddef>
#include <vector>

// The positions a "Position in list" or "Position in contour" setting picks among `count`: -1
// picks all, 0..count-1 that one; any other value (below -1 or past the end) picks nothing. The
// measure box, the stock edge lines and the text dumps all select through this.
inline std::vector<std::size_t> SelectedPositions(int position, std::size_t count) {
    std::vector<std::size_t> picked;
    if (position == -1) {
        picked.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            picked.push_back(i);
    } else if (position >= 0 && static_cast<std::size_t>(position) < count) {
        picked.push_back(static_cast<std::size_t>(position));
    }
    return picked;
}
