#pragma once

#include "cadcam/twSolidDefinition.h"

namespace cadcam {

template <class T>
class twToolPartDefinitionVisitor;

// A solid with a role in a tool. Each part owns a private deep copy of its solid. The order of the
// virtual operations is read by the simulation library and must not change.
template <class T>
class twToolPartDefinition : public measures::twMeasurable {
public:
    ~twToolPartDefinition() override = default;

    // Converts the solid; fails with "Accessing TW_NULL pointer" when the part has none.
    void Scale(std::int32_t units, const double& factor) override;
    virtual void Accept(twToolPartDefinitionVisitor<T>& visitor) const = 0;

    const misc::twAutoPointer<twSolidDefinition<T>>& GetSolid() const { return solid_; }

protected:
    explicit twToolPartDefinition(const twSolidDefinition<T>& solid);
    // Deep copies: parts never share their solids.
    twToolPartDefinition(const twToolPartDefinition& other);
    twToolPartDefinition(twToolPartDefinition&& other) noexcept = default;
    twToolPartDefinition& operator=(const twToolPartDefinition& other);
    twToolPartDefinition& operator=(twToolPartDefinition&& other) noexcept = default;

private:
    misc::twAutoPointer<twSolidDefinition<T>> solid_;
};

template <class T>
class twHolderDefinition : public twToolPartDefinition<T> {
public:
    explicit twHolderDefinition(const twSolidDefinition<T>& solid) : twToolPartDefinition<T>(solid) {}
    void Accept(twToolPartDefinitionVisitor<T>& visitor) const override;
};

template <class T>
class twArborDefinition : public twToolPartDefinition<T> {
public:
    explicit twArborDefinition(const twSolidDefinition<T>& solid) : twToolPartDefinition<T>(solid) {}
    void Accept(twToolPartDefinitionVisitor<T>& visitor) const override;
};

template <class T>
class twNonCuttingPartDefinition : public twToolPartDefinition<T> {
public:
    explicit twNonCuttingPartDefinition(const twSolidDefinition<T>& solid) : twToolPartDefinition<T>(solid) {}
    void Accept(twToolPartDefinitionVisitor<T>& visitor) const override;
};

template <class T>
class twCuttingPartDefinition : public twToolPartDefinition<T> {
public:
    explicit twCuttingPartDefinition(const twSolidDefinition<T>& solid) : twToolPartDefinition<T>(solid) {}
    void Accept(twToolPartDefinitionVisitor<T>& visitor) const override;
};

// Visitor over the part classes; the last slot receives part classes defined outside this library.
template <class T>
class twToolPartDefinitionVisitor {
public:
    virtual ~twToolPartDefinitionVisitor() = default;
    virtual void Visit(const twHolderDefinition<T>& part) = 0;
    virtual void Visit(const twArborDefinition<T>& part) = 0;
    virtual void Visit(const twNonCuttingPartDefinition<T>& part) = 0;
    virtual void Visit(const twCuttingPartDefinition<T>& part) = 0;
    virtual void Visit(const twToolPartDefinition<T>& part) = 0;
};

// A new deep copy of a part of one of the four classes above; other classes give 2184
// "Unknown tool part definition.".
misc::twAutoPointer<twToolPartDefinition<double>> ClonePart(const twToolPartDefinition<double>& part);

// Cylinder side from (diameter/2, 0) to (diameter/2, height); an empty profile when |height| <= 1e-6.
twArborDefinition<double> MakeCylindricalArbor(const double& diameter, const double& height,
                                               std::int32_t units);
twHolderDefinition<double> MakeCylindricalHolder(const double& diameter, const double& height,
                                                 std::int32_t units);

extern template class twToolPartDefinition<double>;
extern template class twHolderDefinition<double>;
extern template class twArborDefinition<double>;
extern template class twNonCuttingPartDefinition<double>;
extern template class twCuttingPartDefinition<double>;

} // namespace cadcam
