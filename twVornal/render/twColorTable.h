#pragma once

#include "twVornalInterface/vnTypes.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Vornal {

using twRGB = std::array<float, 3>;

// The colours of one keyed draw mode. Operation colours wrap as the colour list does, so that the
// document's 24 colours repeat for operation 24 and up. Deviation colours do not wrap: a deviation
// beyond the last key takes the last colour, since wrapping would paint a large excess like a small
// gouge. The lists' alphas are not used; the stock colour gives the alpha.
class twColorTable {
public:
    enum class Keys { Wrapping, Clamped };

    twColorTable() = default;
    twColorTable(const vnColorList& list, Keys keys);

    bool Empty() const { return list_.GetEntries().empty(); }
    // Nothing for an empty table, a key that is not a number, or a key the list cannot wrap.
    std::optional<twRGB> Lookup(float key) const;

private:
    vnColorList list_;
    Keys keys_ = Keys::Wrapping;
};

// The colour lists of draw modes 2 (by operation) and 3 (by deviation), with a revision that changes
// with every new list so that coloured surfaces know when to colour again.
class twDrawPalette {
public:
    // The application's defaults: its 24 operation colours and its 17-step deviation gradient from
    // -0.2 mm (red, gouged) to 0.2 mm (blue, material left).
    twDrawPalette();

    // Modes 1 and 2 set the operation colours, 3 the deviation colours; other modes are ignored and
    // false comes back.
    bool Set(int drawMode, const vnColorList& colors);

    const twColorTable& Operations() const { return operations_; }
    const twColorTable& Deviations() const { return deviations_; }
    std::uint64_t Revision() const { return revision_; }

    static vnColorList DefaultOperationColors();
    static vnColorList DefaultDeviationColors();

private:
    twColorTable operations_;
    twColorTable deviations_;
    std::uint64_t revision_ = 1;
};

} // namespace Vornal
