#pragma once

#include "cadcam/twToolPartDefinition.h"

#include <vector>

namespace cadcam {

// The stack of cutting and non-cutting parts of a generic revolved tool, from the tip upwards.
class twToolShaft {
public:
    using PartList = std::vector<misc::twAutoPointer<twToolPartDefinition<double>>>;

    // Validates every part in order, then keeps the list (the parts are shared with the caller).
    explicit twToolShaft(const PartList& parts);

    const PartList& GetParts() const { return parts_; }

    double GetLength() const;
    double GetFluteLength() const;
    double GetMaxDiameter() const;

    // Only cutting and non-cutting parts with revolved solids whose profiles pass their validation may
    // stand in a shaft: holders give 2232, arbors 2231, other part classes 2184.
    class twToolShaftPartsValidator : public twToolPartDefinitionVisitor<double> {
    public:
        void Visit(const twHolderDefinition<double>& part) override;
        void Visit(const twArborDefinition<double>& part) override;
        void Visit(const twNonCuttingPartDefinition<double>& part) override;
        void Visit(const twCuttingPartDefinition<double>& part) override;
        void Visit(const twToolPartDefinition<double>& part) override;
    };

    // Stacks each part on the previous one, shifted by its own profile's lowest Y; the flute runs from
    // where the first cutting part begins to the top of the last cutting part.
    class twBasicToolShaftAnalyser : public twToolPartDefinitionVisitor<double> {
    public:
        explicit twBasicToolShaftAnalyser(bool hasParts) : lowestY_(hasParts ? 1e308 : 0) {}
        void Visit(const twHolderDefinition<double>& part) override;
        void Visit(const twArborDefinition<double>& part) override;
        void Visit(const twNonCuttingPartDefinition<double>& part) override;
        void Visit(const twCuttingPartDefinition<double>& part) override;
        void Visit(const twToolPartDefinition<double>& part) override;

        double GetLength() const { return length_; }
        double GetFluteLength() const { return fluteLength_; }
        double GetMaxDiameter() const { return maxDiameter_; }

    private:
        // Returns false when the part's solid has an empty planar box and is skipped.
        bool Stack(const twSolidDefinition<double>& solid);

        double top_ = 0;
        double lowestY_;
        double length_ = 0;
        double fluteLength_ = 0;
        double maxDiameter_ = 0;
        double fluteStart_ = 1e308;
    };

private:
    friend class twGenericRevolvedTool;
    struct Unchecked {};
    // For parts that already passed validation and were only converted to other units since.
    twToolShaft(const PartList& parts, Unchecked) : parts_(parts) {}

    twBasicToolShaftAnalyser Analyse() const;

    PartList parts_;
};

} // namespace cadcam
