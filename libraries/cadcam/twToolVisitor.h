#pragma once

#include "cadcam/twMatrix.h"
#include "cadcam/twTool.h"

#include <cstdint>
#include <vector>

namespace cadcam {

class twToolVisitor;

// Base of the tool classes of the wider tool library that this library does not define: a class
// derived from twExternalTool<N> is visited in slot N of twToolVisitor.
template <int Slot>
class twExternalTool : public twTool {
public:
    void Accept(twToolVisitor& visitor) const override;

protected:
    explicit twExternalTool(std::int32_t units) : twTool(units) {}
};

// One part of a generic tool with its placement, a 4x4 row-major matrix.
struct twPlacedToolPart {
    misc::twAutoPointer<twToolPartDefinition<double>> part;
    misc::twAutoPointer<tw3dMatrix<double>> placement;
};

// The generic tool, made of placed parts, is built outside this library; classification needs only
// its list of parts. The slots continue those of twTool and must not change.
class twGenericTool : public twTool {
public:
    void Accept(twToolVisitor& visitor) const override;
    virtual void AddPart(const twPlacedToolPart& part) = 0;
    virtual void RemoveParts() = 0;
    virtual const std::vector<twPlacedToolPart>& GetParts() const = 0;

protected:
    explicit twGenericTool(std::int32_t units) : twTool(units) {}
};

// Double dispatch over every tool class of the wider tool library. Each Visit of this base calls
// Default, which throws 2020. The overload taking twTool itself receives tools whose dynamic class is
// abstract. A visitor that overrides only some overloads brings the others in with
// `using twToolVisitor::Visit;`.
class twToolVisitor {
public:
    virtual ~twToolVisitor() = default;
    virtual void Visit(const twGenericTool& tool);
    virtual void Visit(const twExternalTool<2>& tool);
    virtual void Visit(const twExternalTool<3>& tool);
    virtual void Visit(const twExternalTool<4>& tool);
    virtual void Visit(const twExternalTool<5>& tool);
    virtual void Visit(const twExternalTool<6>& tool);
    virtual void Visit(const twExternalTool<7>& tool);
    virtual void Visit(const twExternalTool<8>& tool);
    virtual void Visit(const twExternalTool<9>& tool);
    virtual void Visit(const twExternalTool<10>& tool);
    virtual void Visit(const twExternalTool<11>& tool);
    virtual void Visit(const twExternalTool<12>& tool);
    virtual void Visit(const twWireTool& tool);
    virtual void Visit(const twGenericExtrudedTool& tool);
    virtual void Visit(const twGenericRevolvedTool& tool);
    virtual void Visit(const twExternalTool<16>& tool);
    virtual void Visit(const twExternalTool<17>& tool);
    virtual void Visit(const twExternalTool<18>& tool);
    virtual void Visit(const twExternalTool<19>& tool);
    virtual void Visit(const twExternalTool<20>& tool);
    virtual void Visit(const twTaperMill& tool);
    virtual void Visit(const twExternalTool<22>& tool);
    virtual void Visit(const twSpherMill& tool);
    virtual void Visit(const twExternalTool<24>& tool);
    virtual void Visit(const twExternalTool<25>& tool);
    virtual void Visit(const twExternalTool<26>& tool);
    virtual void Visit(const twExternalTool<27>& tool);
    virtual void Visit(const twExternalTool<28>& tool);
    virtual void Visit(const twEndMill& tool);
    virtual void Visit(const twExternalTool<30>& tool);
    virtual void Visit(const twExternalTool<31>& tool);
    virtual void Visit(const twExternalTool<32>& tool);
    virtual void Visit(const twExternalTool<33>& tool);
    virtual void Visit(const twExternalTool<34>& tool);
    virtual void Visit(const twExternalTool<35>& tool);
    virtual void Visit(const twBullMill& tool);
    virtual void Visit(const twExternalTool<37>& tool);
    virtual void Visit(const twTool& tool);
    virtual void Default(const twTool& tool);
};

template <int Slot>
void twExternalTool<Slot>::Accept(twToolVisitor& visitor) const {
    visitor.Visit(*this);
}

// Maps a tool to its tool type, family (0 milling, 1 turning, 2 wire, 3 unclassified, 20 generic) and
// flag (0 only for the generic tools).
class twToolFinder : public twToolVisitor {
public:
    twToolFinder(std::int32_t* toolType, std::int32_t* family, std::int32_t* flag);

    void Visit(const twGenericTool& tool) override;
    void Visit(const twExternalTool<2>& tool) override;
    void Visit(const twExternalTool<3>& tool) override;
    void Visit(const twExternalTool<4>& tool) override;
    void Visit(const twExternalTool<5>& tool) override;
    void Visit(const twExternalTool<6>& tool) override;
    void Visit(const twExternalTool<7>& tool) override;
    void Visit(const twExternalTool<8>& tool) override;
    void Visit(const twExternalTool<9>& tool) override;
    void Visit(const twExternalTool<10>& tool) override;
    void Visit(const twExternalTool<11>& tool) override;
    void Visit(const twExternalTool<12>& tool) override;
    void Visit(const twWireTool& tool) override;
    void Visit(const twGenericExtrudedTool& tool) override;
    void Visit(const twGenericRevolvedTool& tool) override;
    void Visit(const twExternalTool<16>& tool) override;
    void Visit(const twExternalTool<17>& tool) override;
    void Visit(const twExternalTool<18>& tool) override;
    void Visit(const twExternalTool<19>& tool) override;
    void Visit(const twExternalTool<20>& tool) override;
    void Visit(const twTaperMill& tool) override;
    void Visit(const twExternalTool<22>& tool) override;
    void Visit(const twSpherMill& tool) override;
    void Visit(const twExternalTool<24>& tool) override;
    void Visit(const twExternalTool<25>& tool) override;
    void Visit(const twExternalTool<26>& tool) override;
    void Visit(const twExternalTool<27>& tool) override;
    void Visit(const twExternalTool<28>& tool) override;
    void Visit(const twEndMill& tool) override;
    void Visit(const twExternalTool<30>& tool) override;
    void Visit(const twExternalTool<31>& tool) override;
    void Visit(const twExternalTool<32>& tool) override;
    void Visit(const twExternalTool<33>& tool) override;
    void Visit(const twExternalTool<34>& tool) override;
    void Visit(const twExternalTool<35>& tool) override;
    void Visit(const twBullMill& tool) override;
    void Visit(const twExternalTool<37>& tool) override;
    void Visit(const twTool& tool) override;

private:
    void Set(int slot);

    std::int32_t* toolType_;
    std::int32_t* family_;
    std::int32_t* flag_;
};

struct twToolCaster {
    // Admits only the generic tool: every other tool reaches Default, which throws.
    class twCastingToGenericToolChecker : public twToolVisitor {
    public:
        using twToolVisitor::Visit;
        void Visit(const twGenericTool& tool) override;
        void Default(const twTool& tool) override;
    };

    static const twGenericTool& AsGenericTool(const twTool& tool);
};

// The kind of a solid: wire 5, turning 4, mesh 3, extruded 2, revolved 1, other classes 0.
class SolidDefinitionTypeFinder : public twSolidDefinitionVisitorGetter<double> {
public:
    explicit SolidDefinitionTypeFinder(std::int32_t* kind) : kind_(kind) {}
    void Visit(const twWireSolidDefinition<double>&) override { *kind_ = 5; }
    void Visit(const twTurningSolidDefinition<double>&) override { *kind_ = 4; }
    void Visit(const twMeshSolidDefinition<double>&) override { *kind_ = 3; }
    void Visit(const twExtrudedSolidDefinition<double>&) override { *kind_ = 2; }
    void Visit(const twRevolvedSolidDefinition<double>&) override { *kind_ = 1; }
    void Visit(const twSolidDefinition<double>&) override { *kind_ = 0; }

private:
    std::int32_t* kind_;
};

bool IsMillingTool(const twTool& tool);
bool IsWireTool(const twTool& tool);
// Turning tools, and generic tools made only of extruded parts that are not rotated.
bool IsTurningTool(const twTool& tool);

} // namespace cadcam
