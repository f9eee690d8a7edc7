/*
 * Models cutting tools as one abstract twTool with three branches: a wire or laser, an extruded
 * tool and a revolved tool. Each gives a holder, an arbor, three lengths, unit scaling and two
 * visitor entry points. AcceptFamily is overridden only at the branch classes, while each concrete
 * subclass overrides Accept again, so the visitor a caller picks decides how finely it dispatches.
 * Revolved tools own and validate their arbor and holder; typed revolved tools add a diameter,
 * flute and shoulder lengths and a shoulder object, and the mills refine those. Tools can be
 * copy-constructed but never assigned.
 */
#pragma once

#include "cadcam/twToolPartDefinition.h"
#include "cadcam/twToolShaft.h"
#include "measures/twMeasurable.h"

#include <cstdint>

namespace cadcam {

class twToolVisitor;
class twToolFamilyVisitor;
class twWireTool;
class twExtrudedTool;
class twRevolvedTool;

// A cutting tool. The simulation library reads tools only through these virtual operations, so their
// order is part of the interface and must not change.
class twTool : public measures::twMeasurable {
public:
    ~twTool() override = default;

    // Redeclared pure although twMeasurable already declares it, so every concrete tool must
    // supply its own unit conversion.
    void Scale(std::int32_t units, const double& factor) override = 0;
    virtual const twHolderDefinition<double>& GetHolder() const = 0;
    virtual const twArborDefinition<double>& GetArbor() const = 0;
    // The three lengths are pure here and each branch decides what they mean: a wire returns its
    // one length for all three, and a turning tool returns 0 for shoulder and flute.
    virtual double GetShoulderLength() const = 0;
    virtual double GetOverallLength() const = 0;
    virtual double GetFluteLength() const = 0;
    virtual void AcceptFamily(twToolFamilyVisitor& visitor) const = 0;
    virtual void Accept(twToolVisitor& visitor) const = 0;

protected:
    explicit twTool(std::int32_t units) : measures::twMeasurable(units) {}
    twTool(const twTool&) = default;
    // Copying stays open to subclasses, which all keep a copy constructor, but assignment is
    // deleted here and therefore in every derived tool; to replace a tool, build a new one.
    twTool& operator=(const twTool&) = delete;
};

// Visitor over the tool families. Slots 1 to 8 belong to families defined outside this library; every
// slot that a visitor does not override throws "Not implemented".
class twToolFamilyVisitor {
public:
    virtual ~twToolFamilyVisitor() = default;
    virtual void VisitFamily1(const twTool& tool);
    virtual void VisitFamily2(const twTool& tool);
    virtual void VisitFamily3(const twTool& tool);
    virtual void VisitFamily4(const twTool& tool);
    virtual void VisitFamily5(const twTool& tool);
    virtual void VisitFamily6(const twTool& tool);
    virtual void VisitFamily7(const twTool& tool);
    virtual void VisitFamily8(const twTool& tool);
    // The last three slots take the branch type itself, so an override can read branch members
    // such as GetWireDiameter without a cast.
    virtual void VisitWireTool(const twWireTool& tool);
    virtual void VisitExtrudedTool(const twExtrudedTool& tool);
    virtual void VisitRevolvedTool(const twRevolvedTool& tool);
};

// A wire of an erosion machine or, with the wire flag false, a laser beam.
class twWireTool : public twTool {
public:
    // Negative, infinite or NaN sizes are refused.
    twWireTool(float diameter, float length, std::int32_t units, bool wire);
    twWireTool(const twWireTool&) = default;

    void Scale(std::int32_t units, const double& factor) override;
    const twHolderDefinition<double>& GetHolder() const override;
    const twArborDefinition<double>& GetArbor() const override;
    // All three lengths of a wire are its single length, widened from float to double; it has no
    // separate shoulder or flute.
    double GetShoulderLength() const override { return length_; }
    double GetOverallLength() const override { return length_; }
    double GetFluteLength() const override { return length_; }
    void AcceptFamily(twToolFamilyVisitor& visitor) const override;
    void Accept(twToolVisitor& visitor) const override;

    float GetWireDiameter() const { return diameter_; }
    float GetLength() const { return length_; }
    bool IsWire() const { return wire_; }

private:
    // Kept as float, so values read back through the double getters carry only single precision.
    float diameter_;
    float length_;
    bool wire_;
};

// Owns an arbor and a holder but overrides none of the three length getters, so it is still
// abstract; only subclasses such as twGenericExtrudedTool can be created.
class twExtrudedTool : public twTool {
public:
    twExtrudedTool(const twHolderDefinition<double>& holder, const twArborDefinition<double>& arbor,
                   std::int32_t units);
    twExtrudedTool(const twExtrudedTool&) = default;

    void Scale(std::int32_t units, const double& factor) override;
    const twHolderDefinition<double>& GetHolder() const override { return holder_; }
    const twArborDefinition<double>& GetArbor() const override { return arbor_; }
    void AcceptFamily(twToolFamilyVisitor& visitor) const override;
    void Accept(twToolVisitor& visitor) const override;

protected:
    // Takes both parts as rvalues, so a subclass can move freshly built parts into the fields
    // instead of copying them again.
    void SetParts(twArborDefinition<double>&& arbor, twHolderDefinition<double>&& holder);

private:
    // The arbor is declared first, so it is initialised before the holder whatever order a
    // constructor's initialiser list names them in; the same holds in twRevolvedTool.
    twArborDefinition<double> arbor_;
    twHolderDefinition<double> holder_;
};

// A turning tool: an insert (the cutting part) in a holder.
class twGenericExtrudedTool : public twExtrudedTool {
public:
    twGenericExtrudedTool(const twCuttingPartDefinition<double>& cutting,
                          const twHolderDefinition<double>& holder, std::int32_t units);
    twGenericExtrudedTool(const twGenericExtrudedTool&) = default;

    void Scale(std::int32_t units, const double& factor) override;
    // A turning tool has no shoulder and no flute, so both report 0; only the overall length is
    // computed.
    double GetShoulderLength() const override { return 0; }
    double GetOverallLength() const override;
    double GetFluteLength() const override { return 0; }
    void Accept(twToolVisitor& visitor) const override;

    const twCuttingPartDefinition<double>& GetCuttingPart() const { return cutting_; }

private:
    twCuttingPartDefinition<double> cutting_;
};

class twRevolvedTool : public twTool {
public:
    // Validates the holder and the arbor; a failure becomes 2106 chained to its cause.
    twRevolvedTool(const twHolderDefinition<double>& holder, const twArborDefinition<double>& arbor,
                   std::int32_t units);
    twRevolvedTool(const twRevolvedTool&) = default;

    void Scale(std::int32_t units, const double& factor) override;
    const twHolderDefinition<double>& GetHolder() const override { return holder_; }
    const twArborDefinition<double>& GetArbor() const override { return arbor_; }
    void AcceptFamily(twToolFamilyVisitor& visitor) const override;
    void Accept(twToolVisitor& visitor) const override;

    virtual double GetDiameter() const = 0;
    // Virtual so a subclass can replace the check for its own parts; any call made while
    // twRevolvedTool itself is being constructed runs this class's version, not a subclass
    // override.
    virtual void ValidateHolder(const twHolderDefinition<double>& holder) const;
    virtual void ValidateArbor(const twArborDefinition<double>& arbor) const;

    // Validate the profile of a revolved arbor or holder solid; other solid kinds pass unchecked.
    class ArborValidator : public twSolidDefinitionVisitorGetter<double> {
    public:
        void Visit(const twWireSolidDefinition<double>&) override {}
        void Visit(const twTurningSolidDefinition<double>&) override {}
        void Visit(const twMeshSolidDefinition<double>&) override {}
        void Visit(const twExtrudedSolidDefinition<double>&) override {}
        void Visit(const twRevolvedSolidDefinition<double>& solid) override;
        void Visit(const twSolidDefinition<double>&) override {}
    };
    class HolderValidator : public twSolidDefinitionVisitorGetter<double> {
    public:
        void Visit(const twWireSolidDefinition<double>&) override {}
        void Visit(const twTurningSolidDefinition<double>&) override {}
        void Visit(const twMeshSolidDefinition<double>&) override {}
        void Visit(const twExtrudedSolidDefinition<double>&) override {}
        void Visit(const twRevolvedSolidDefinition<double>& solid) override;
        void Visit(const twSolidDefinition<double>&) override {}
    };

protected:
    // Scales copies of the arbor and the holder and keeps them only when both succeeded.
    void ScaleParts(std::int32_t units, const double& factor);

private:
    // Returned by reference from GetHolder and GetArbor, so those references stay valid only as
    // long as the tool does.
    twArborDefinition<double> arbor_;
    twHolderDefinition<double> holder_;
};

// A revolved tool made of a stack of cutting and non-cutting parts with free profiles.
class twGenericRevolvedTool : public twRevolvedTool {
public:
    // The tool keeps its own deep copies of the parts; failures become 2106 chained to their cause.
    twGenericRevolvedTool(const twHolderDefinition<double>& holder, const twArborDefinition<double>& arbor,
                          const twToolShaft::PartList& parts, std::int32_t units);
    twGenericRevolvedTool(const twGenericRevolvedTool& other);

    void Scale(std::int32_t units, const double& factor) override;
    double GetShoulderLength() const override;
    double GetOverallLength() const override;
    double GetFluteLength() const override;
    void Accept(twToolVisitor& visitor) const override;
    double GetDiameter() const override;

    // Hands out the owning pointer by const reference, so callers can read the shaft without
    // taking it over.
    const misc::twAutoPointer<twToolShaft>& GetShaft() const { return shaft_; }

private:
    misc::twAutoPointer<twToolShaft> shaft_;
};

// A revolved tool given by a diameter, a flute length, a shoulder length and a shoulder.
class twTypedRevolvedTool : public twRevolvedTool {
public:
    // Holds the shoulder's diameter and base length as its own measurable, so it carries units and
    // can be scaled apart from the tool.
    class twShoulderDefinitionExtender : public measures::twMeasurable {
    public:
        // A diameter <= 1e-12 gives 2185, a base length <= 1e-12 gives 2186.
        twShoulderDefinitionExtender(const double& shoulderDiameter, const double& shoulderBaseLength,
                                     const std::int32_t& units);
        void Scale(std::int32_t units, const double& factor) override;

        double GetShoulderDiameter() const { return shoulderDiameter_; }
        double GetShoulderBaseLength() const { return shoulderBaseLength_; }
        void SetShoulderDiameter(double diameter);
        void SetShoulderBaseLength(double length);

    private:
        double shoulderDiameter_;
        double shoulderBaseLength_;
    };

    // The argument order differs from the subclasses: here the flute length precedes the arbor and
    // the shoulder length follows it, while twEndMill and its siblings take shoulder length, then
    // flute length, before the arbor; all are doubles, so a swap compiles silently.
    twTypedRevolvedTool(const double& diameter, const twHolderDefinition<double>& holder,
                        const double& fluteLength, const twArborDefinition<double>& arbor,
                        const double& shoulderLength, std::int32_t units);
    twTypedRevolvedTool(const double& diameter, const twHolderDefinition<double>& holder,
                        const double& fluteLength, const twArborDefinition<double>& arbor,
                        const double& shoulderLength, const twShoulderDefinitionExtender& shoulder,
                        std::int32_t units);
    twTypedRevolvedTool(const twTypedRevolvedTool&) = default;

    void Scale(std::int32_t units, const double& factor) override;
    double GetShoulderLength() const override { return shoulderLength_; }
    double GetOverallLength() const override;
    double GetFluteLength() const override { return fluteLength_; }
    void Accept(twToolVisitor& visitor) const override;
    double GetDiameter() const override { return diameter_; }
    virtual bool HasShoulder() const;
    // Public and virtual, so a subclass can loosen or tighten each dimension check.
    virtual void CheckDiameterNotZero(double diameter) const;
    virtual void CheckDiameterNotNegative(double diameter) const;
    virtual void CheckFluteLength(double fluteLength) const;
    virtual void CheckShoulderLength(double shoulderLength) const;

    const twShoulderDefinitionExtender& GetShoulder() const { return shoulder_; }

protected:
    // Runs the diameter check; a failure becomes the given code chained to its cause.
    void CheckDiameterNotZeroAs(int code) const;

private:
    // Private, so subclasses cannot reset the diameter or lengths directly and must go through the
    // constructors.
    void SetDimensions(const double& diameter, const double& fluteLength, const double& shoulderLength);
    void CheckShoulderBaseLength() const;

    double diameter_;
    double fluteLength_;
    double shoulderLength_;
    // Held by value, so every typed tool carries a shoulder object, including one built with the
    // constructor that takes no shoulder.
    twShoulderDefinitionExtender shoulder_;
};

// Adds no state and differs from twTypedRevolvedTool only in Accept, so a twToolVisitor can tell
// an end mill apart; twSpherMill follows the same pattern.
class twEndMill : public twTypedRevolvedTool {
public:
    twEndMill(const double& diameter, const twHolderDefinition<double>& holder, const double& shoulderLength,
              const double& fluteLength, const twArborDefinition<double>& arbor, std::int32_t units);
    void Accept(twToolVisitor& visitor) const override;
};

class twSpherMill : public twTypedRevolvedTool {
public:
    twSpherMill(const double& diameter, const twHolderDefinition<double>& holder,
                const double& shoulderLength, const double& fluteLength,
                const twArborDefinition<double>& arbor, std::int32_t units);
    void Accept(twToolVisitor& visitor) const override;
};

class twBullMill : public twTypedRevolvedTool {
public:
    twBullMill(const double& diameter, const twHolderDefinition<double>& holder, const double& shoulderLength,
               const double& fluteLength, const twArborDefinition<double>& arbor, const double& cornerRadius,
               std::int32_t units);
    // Overridden because cornerRadius_ is a field the base Scale does not know about.
    void Scale(std::int32_t units, const double& factor) override;
    void Accept(twToolVisitor& visitor) const override;

    double GetCornerRadius() const { return cornerRadius_; }

private:
    double cornerRadius_;
};

class twTaperMill : public twTypedRevolvedTool {
public:
    twTaperMill(const double& diameter, const twHolderDefinition<double>& holder,
                const double& shoulderLength, const double& fluteLength,
                const twArborDefinition<double>& arbor, const double& cornerRadius, const double& taperAngle,
                const std::int32_t& cornerRadiusKind, std::int32_t units);
    void Scale(std::int32_t units, const double& factor) override;
    void Accept(twToolVisitor& visitor) const override;
    bool HasShoulder() const override;

    double GetCornerRadius() const { return cornerRadius_; }
    double GetTaperAngle() const { return taperAngle_; }
    std::int32_t GetCornerRadiusKind() const { return cornerRadiusKind_; }

private:
    double cornerRadius_;
    double taperAngle_;
    std::int32_t cornerRadiusKind_;
};

} // namespace cadcam
