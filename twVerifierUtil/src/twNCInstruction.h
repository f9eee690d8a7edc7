/*
 * Declares the typed instruction objects that NC statements become. An abstract twNCInstruction
 * gives each one a type id, a category and an Accept hook, and there is one concrete class per
 * twNCInstructionType value, grouped under stock, tool and move bases that fix the category and
 * add a kind or family. Each class is a plain value holder whose setters store what a statement
 * gave. An omitted value is marked in one of three ways: NaN (UnsetFloat), a separate given bool,
 * or a bit in a given-flags word. Classes that name a file add twFilenameData as a second base,
 * and consumers either switch on GetType and GetCategory or go through twNCInstructionVisitor.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace VerifierUtil {

// Marks a value that a statement may omit and did not give.
inline constexpr float UnsetFloat = std::numeric_limits<float>::quiet_NaN();

// The type id of an instruction; it is also the index of its class in the translator's variant.
enum class twNCInstructionType : std::int32_t {
    // Values are fixed and contiguous from 0 to 27, and the name table in the .cpp is indexed by
    // them. A new type therefore goes at the end, together with a name entry, a larger count, a
    // class with Accept, and a Visit overload.
    CubeStockDef = 0,
    CylinderStockDef = 1,
    ProfileStockDef = 2,
    FileStockDef = 3,
    BasicToolDef = 4,
    CylinderLatheToolDef = 5,
    DiamondLatheToolDef = 6,
    DrillLatheToolDef = 7,
    TrapezLatheToolDef = 8,
    GenericLatheToolDef = 9,
    GenericToolDef = 10,
    WireToolDef = 11,
    TurningRotaryAxis = 12,
    FileTargetDef = 13,
    FileCombineStock = 14,
    FileSubstractStock = 15,
    FileCollisionDef = 16,
    EngagementOutputFileDef = 17,
    EngagementPrecisionDef = 18,
    Move = 19,
    ArcMove = 20,
    TurningSpindleMode = 21,
    MaxMoveLength = 22,
    AddCollisionMesh = 23,
    CollisionMeshSafety = 24,
    WirePlanes = 25,
    EccentricToolSpindleMode = 26,
    AdditiveBox = 27,
};
// Must equal the last type value plus one. It sizes the name table, and GetInstructionTypeName
// maps any index at or above it to "unknown instruction".
inline constexpr std::size_t twNCInstructionTypeCount = 28;

// A readable name of the type, for messages ("MOVE" style keywords are not unique per type).
std::string_view GetInstructionTypeName(twNCInstructionType type);

// Set by each class's GetCategory. Stocks report Stock, tools report Tool and both moves report
// Move. The combine and subtract files report StockChange, the target file reports Target, and the
// collision file and added collision mesh report CollisionMesh. Engagement file and precision
// report EngagementOutput. The rotary axis, both spindle modes and wire planes report
// MachineSetup, and maximum move length, mesh safety and the additive box report
// SimulationSetting.
enum class twNCInstructionCategory : std::int32_t {
    Stock = 0,
    StockChange = 1,
    Target = 2,
    CollisionMesh = 3,
    Tool = 4,
    MachineSetup = 5,
    EngagementOutput = 6,
    Move = 7,
    SimulationSetting = 8,
};

// Not the type order: the file stock comes before the profile stock.
enum class twNCStockKind : std::int32_t { Cube = 0, Cylinder = 1, File = 2, Profile = 3 };
// Returned by GetToolFamily. The basic tool reports Basic, all five lathe insert classes report
// LatheInsert through their shared base, the generic tool reports Generic, and the wire tool
// reports Wire whether it is built as a wire or a laser.
enum class twNCToolFamily : std::int32_t { Basic = 0, LatheInsert = 1, Generic = 2, Wire = 3 };
// Returned by GetInsertKind of the five lathe insert classes. The class named
// twTrapezLatheToolDefInstruction reports Trapezoid.
enum class twNCInsertKind : std::int32_t { Cylinder = 0, Diamond = 1, Drill = 2, Trapezoid = 3, Generic = 4 };
// Used both for the profile stock's rotation axis and for the turning rotary axis instruction, and
// both default to X.
enum class twNCAxis : std::int32_t { X = 0, Y = 1, Z = 2 };

// One segment of an inline 2d profile. A line reads values 1 to 4 as start x, y and end x, y; an arc
// reads them as centre x, y, radius, start angle and value 5 as sweep angle (degrees). The translator
// writes fixed values whatever the kind, so both readings share the five values.
struct twNCProfileElement {
    // The kind member stores these as a plain int32 rather than as this enum type.
    enum Kind : std::int32_t { Line = 0, Arc = 1 };

    // Value-initialised to zeros, so any value not written reads 0.0.
    std::array<double, 5> values{}; // values 1 to 5 at indices 0 to 4
    std::int32_t kind = Line;

    // Takes the 1-based number used in the statement: Value(1) reads values[0] and Value(5) reads
    // values[4]. Value(0) or Value(6) throws std::out_of_range from array::at, because 0 - 1 wraps
    // to SIZE_MAX.
    double& Value(std::size_t number) { return values.at(number - 1); }
    double Value(std::size_t number) const { return values.at(number - 1); }
    // Member-wise comparison: two elements are equal only when all five doubles and the kind
    // match. A NaN value therefore makes an element compare unequal even to itself.
    bool operator==(const twNCProfileElement&) const = default;
};

// One part of a generic tool or generic lathe tool: either inline elements or a mesh file.
struct twNCToolPart {
    // source decides which member is meant to be read. An Inline part with no elements is what
    // twGenericToolDefInstruction::SetPart treats as an untouched cutting part.
    enum Source : std::int32_t { Inline = 0, File = 1 };

    // Read when source is Inline; each element uses the line or arc reading of twNCProfileElement.
    std::vector<twNCProfileElement> elements;
    // Read when source is File; stored as UTF-32 text exactly as given.
    std::u32string fileName;
    std::int32_t source = Inline;

    // Compares elements, file name and source together, so an inline part still holding a leftover
    // file name differs from one without it.
    bool operator==(const twNCToolPart&) const = default;
};

// Part ids of a generic tool; they also index its parts.
enum class twNCToolPartId : std::uint32_t { Arbor = 0, Cutting = 1, NonCutting = 2, Holder = 3, Shaft = 4 };
// Size of the parts and partOrder arrays of the generic tool. It must stay one more than the
// highest twNCToolPartId value.
inline constexpr std::size_t twNCToolPartCount = 5;

// Second base of the instructions that name a file.
class twFilenameData {
public:
    // Empty until SetFilename is called. Of the classes shown, only
    // twFileStockDefInstruction::IsValid checks it for emptiness.
    const std::u32string& GetFilename() const { return filename; }
    // Stores a copy of the name without checking it, so an empty name is accepted here.
    void SetFilename(const std::u32string& name) { filename = name; }

private:
    std::u32string filename;
};

class twNCInstructionVisitor;

// Abstract root of every instruction. The virtual destructor lets a concrete instruction be owned
// and deleted through a pointer to this base.
class twNCInstruction {
public:
    virtual ~twNCInstruction() = default;
    // Each concrete class returns a constant; the type is not stored in the object.
    virtual twNCInstructionType GetType() const = 0;
    // Overridden once in the stock, tool and move bases and directly in every other concrete
    // class.
    virtual twNCInstructionCategory GetCategory() const = 0;
    // Every concrete class implements it by calling visitor.Visit(*this), which reaches the
    // overload for its own type.
    virtual void Accept(twNCInstructionVisitor& visitor) const = 0;

protected:
    // Construction, copying and assignment are protected, so assigning one base reference to
    // another, which would copy only the base part, does not compile. The concrete classes still
    // get public implicit copies.
    twNCInstruction() = default;
    twNCInstruction(const twNCInstruction&) = default;
    twNCInstruction& operator=(const twNCInstruction&) = default;
};

// ---------------------------------------------------------------------------------------------------
// Stocks

class twStockDefInstruction : public twNCInstruction {
public:
    // Every stock reports the Stock category. The concrete stocks add GetStockKind and IsValid.
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::Stock; }
    virtual twNCStockKind GetStockKind() const = 0;
    // True when the stock can be built from what was given. Cube and cylinder reject NaN values,
    // the file stock needs a non-empty name, and the profile stock always passes.
    virtual bool IsValid() const = 0;
};

// A box given by two corners. All six coordinates start as NaN, and IsValid fails until each has
// been set to a non-NaN value.
class twCubeStockDefInstruction : public twStockDefInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::CubeStockDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCStockKind GetStockKind() const override { return twNCStockKind::Cube; }
    bool IsValid() const override;

    float GetBottomLeftX() const { return bottomLeftX; }
    float GetBottomLeftY() const { return bottomLeftY; }
    float GetBottomLeftZ() const { return bottomLeftZ; }
    float GetUpperRightX() const { return upperRightX; }
    float GetUpperRightY() const { return upperRightY; }
    float GetUpperRightZ() const { return upperRightZ; }
    void SetBottomLeftX(float value) { bottomLeftX = value; }
    void SetBottomLeftY(float value) { bottomLeftY = value; }
    void SetBottomLeftZ(float value) { bottomLeftZ = value; }
    void SetUpperRightX(float value) { upperRightX = value; }
    void SetUpperRightY(float value) { upperRightY = value; }
    void SetUpperRightZ(float value) { upperRightZ = value; }

private:
    float bottomLeftX = UnsetFloat, bottomLeftY = UnsetFloat, bottomLeftZ = UnsetFloat;
    float upperRightX = UnsetFloat, upperRightY = UnsetFloat, upperRightZ = UnsetFloat;
};

// A cylinder given by height, radius, a position and an axis direction. All eight values start as
// NaN, and IsValid needs every one of them set.
class twCylinderStockDefInstruction : public twStockDefInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::CylinderStockDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCStockKind GetStockKind() const override { return twNCStockKind::Cylinder; }
    bool IsValid() const override;

    float GetHeight() const { return height; }
    float GetRadius() const { return radius; }
    float GetPositionX() const { return positionX; }
    float GetPositionY() const { return positionY; }
    float GetPositionZ() const { return positionZ; }
    float GetAxisX() const { return axisX; }
    float GetAxisY() const { return axisY; }
    float GetAxisZ() const { return axisZ; }
    void SetHeight(float value) { height = value; }
    void SetRadius(float value) { radius = value; }
    void SetPositionX(float value) { positionX = value; }
    void SetPositionY(float value) { positionY = value; }
    void SetPositionZ(float value) { positionZ = value; }
    void SetAxisX(float value) { axisX = value; }
    void SetAxisY(float value) { axisY = value; }
    void SetAxisZ(float value) { axisZ = value; }

private:
    float height = UnsetFloat, radius = UnsetFloat;
    float positionX = UnsetFloat, positionY = UnsetFloat, positionZ = UnsetFloat;
    float axisX = UnsetFloat, axisY = UnsetFloat, axisZ = UnsetFloat;
};

// A stock built from inline profile elements and a rotation axis. IsValid is always true, even
// when the element list is empty.
class twProfileStockDefInstruction : public twStockDefInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::ProfileStockDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCStockKind GetStockKind() const override { return twNCStockKind::Profile; }
    bool IsValid() const override { return true; }

    const std::vector<twNCProfileElement>& GetElements() const { return elements; }
    // The non-const overload allows elements to be edited in place. Growing the vector through it
    // invalidates references, just as AddElement does.
    std::vector<twNCProfileElement>& GetElements() { return elements; }
    // Appends the element and returns the stored copy. The reference is valid only until the next
    // append; keep an index to refer to an element for longer.
    twNCProfileElement& AddElement(const twNCProfileElement& element);
    twNCAxis GetRotationAxis() const { return rotationAxis; }
    void SetRotationAxis(twNCAxis axis) { rotationAxis = axis; }

private:
    std::vector<twNCProfileElement> elements;
    // Defaults to X when no axis was given.
    twNCAxis rotationAxis = twNCAxis::X;
};

// A stock read from a named file. It is valid once the file name is non-empty; the file's
// existence is not checked here.
class twFileStockDefInstruction : public twStockDefInstruction, public twFilenameData {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::FileStockDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCStockKind GetStockKind() const override { return twNCStockKind::File; }
    bool IsValid() const override { return !GetFilename().empty(); }
};

// ---------------------------------------------------------------------------------------------------
// Tools

class twToolDefInstruction : public twNCInstruction {
public:
    // Every tool reports the Tool category. The concrete classes refine it through GetToolFamily
    // and, for lathe inserts, GetInsertKind.
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::Tool; }
    virtual twNCToolFamily GetToolFamily() const = 0;
};

// All five dimensions default to 0. Shoulder height and top diameter have given flags that their
// setters raise, so an omitted value can be told from an explicit 0. Diameter, height and corner
// radius have no such flag.
class twBasicToolDefInstruction : public twToolDefInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::BasicToolDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCToolFamily GetToolFamily() const override { return twNCToolFamily::Basic; }

    float GetDiameter() const { return diameter; }
    float GetHeight() const { return height; }
    float GetCornerRadius() const { return cornerRadius; }
    float GetShoulderHeight() const { return shoulderHeight; }
    float GetDiameterTop() const { return diameterTop; }
    // False until SetShoulderHeight is called, even when the value then set is 0.
    bool IsShoulderHeightGiven() const { return shoulderHeightGiven; }
    bool IsDiameterTopGiven() const { return diameterTopGiven; }
    void SetDiameter(float value) { diameter = value; }
    void SetHeight(float value) { height = value; }
    void SetCornerRadius(float value) { cornerRadius = value; }
    // Calling the setter is the only way to raise its flag, and no member clears it again.
    void SetShoulderHeight(float value) {
        shoulderHeight = value;
        shoulderHeightGiven = true;
    }
    void SetDiameterTop(float value) {
        diameterTop = value;
        diameterTopGiven = true;
    }

private:
    float diameter = 0, height = 0, cornerRadius = 0, shoulderHeight = 0, diameterTop = 0;
    // Both flags start false and only go to true.
    bool shoulderHeightGiven = false, diameterTopGiven = false;
};

// Base of the lathe insert tools. It fixes the family to LatheInsert and holds an extrusion vector
// shared by all insert kinds, which defaults to (0, 0, 0).
class twLatheToolDefInstruction : public twToolDefInstruction {
public:
    twNCToolFamily GetToolFamily() const override { return twNCToolFamily::LatheInsert; }
    virtual twNCInsertKind GetInsertKind() const = 0;

    float GetExtrusionVectorX() const { return extrusionVectorX; }
    float GetExtrusionVectorY() const { return extrusionVectorY; }
    float GetExtrusionVectorZ() const { return extrusionVectorZ; }
    void SetExtrusionVectorX(float value) { extrusionVectorX = value; }
    void SetExtrusionVectorY(float value) { extrusionVectorY = value; }
    void SetExtrusionVectorZ(float value) { extrusionVectorZ = value; }

private:
    float extrusionVectorX = 0, extrusionVectorY = 0, extrusionVectorZ = 0;
};

// A cylindrical insert given only by a float diameter that defaults to 0.
class twCylinderLatheToolDefInstruction : public twLatheToolDefInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::CylinderLatheToolDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCInsertKind GetInsertKind() const override { return twNCInsertKind::Cylinder; }

    float GetDiameter() const { return diameter; }
    void SetDiameter(float value) { diameter = value; }

private:
    float diameter = 0;
};

// Unlike the cylinder insert, this class stores its values as doubles; all four default to 0.
class twDiamondLatheToolDefInstruction : public twLatheToolDefInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::DiamondLatheToolDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCInsertKind GetInsertKind() const override { return twNCInsertKind::Diamond; }

    double GetNoseRadius() const { return noseRadius; }
    double GetInternalCircumscribedDiameter() const { return internalCircumscribedDiameter; }
    double GetNoseAngle() const { return noseAngle; }
    double GetMountAngle() const { return mountAngle; }
    void SetNoseRadius(double value) { noseRadius = value; }
    void SetInternalCircumscribedDiameter(double value) { internalCircumscribedDiameter = value; }
    void SetNoseAngle(double value) { noseAngle = value; }
    void SetMountAngle(double value) { mountAngle = value; }

private:
    double noseRadius = 0, internalCircumscribedDiameter = 0, noseAngle = 0, mountAngle = 0;
};

// Radius, length and angle are doubles that default to 0 and carry no given flags.
class twDrillLatheToolDefInstruction : public twLatheToolDefInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::DrillLatheToolDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCInsertKind GetInsertKind() const override { return twNCInsertKind::Drill; }

    double GetRadius() const { return radius; }
    double GetLength() const { return length; }
    double GetAngle() const { return angle; }
    void SetRadius(double value) { radius = value; }
    void SetLength(double value) { length = value; }
    void SetAngle(double value) { angle = value; }

private:
    double radius = 0, length = 0, angle = 0;
};

// The trapezoid insert. Its eight double values default to 0, and there is no flag to tell an
// omitted value from 0.
class twTrapezLatheToolDefInstruction : public twLatheToolDefInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::TrapezLatheToolDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCInsertKind GetInsertKind() const override { return twNCInsertKind::Trapezoid; }

    double GetHorizontalLength() const { return horizontalLength; }
    double GetVerticalHeight() const { return verticalHeight; }
    double GetSideAngle1() const { return sideAngle1; }
    double GetSideAngle2() const { return sideAngle2; }
    double GetCornerRadius() const { return cornerRadius; }
    double GetMountAngle() const { return mountAngle; }
    double GetOffsetX() const { return offsetX; }
    double GetOffsetY() const { return offsetY; }
    void SetHorizontalLength(double value) { horizontalLength = value; }
    void SetVerticalHeight(double value) { verticalHeight = value; }
    void SetSideAngle1(double value) { sideAngle1 = value; }
    void SetSideAngle2(double value) { sideAngle2 = value; }
    void SetCornerRadius(double value) { cornerRadius = value; }
    void SetMountAngle(double value) { mountAngle = value; }
    void SetOffsetX(double value) { offsetX = value; }
    void SetOffsetY(double value) { offsetY = value; }

private:
    double horizontalLength = 0, verticalHeight = 0, sideAngle1 = 0, sideAngle2 = 0;
    double cornerRadius = 0, mountAngle = 0, offsetX = 0, offsetY = 0;
};

// Holds only a cutting part and a holder part, each an empty inline part until set. Unlike the
// generic tool, it keeps no part order or count.
class twGenericLatheToolDefInstruction : public twLatheToolDefInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::GenericLatheToolDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCInsertKind GetInsertKind() const override { return twNCInsertKind::Generic; }

    const twNCToolPart& GetCuttingPart() const { return cuttingPart; }
    const twNCToolPart& GetHolderPart() const { return holderPart; }
    twNCToolPart& GetCuttingPart() { return cuttingPart; }
    twNCToolPart& GetHolderPart() { return holderPart; }
    // Installs the part and returns the stored one, to which elements may then be added.
    twNCToolPart& SetCuttingPart(const twNCToolPart& part) { return cuttingPart = part; }
    // Assigning replaces the whole holder part, including any earlier elements and file name.
    twNCToolPart& SetHolderPart(const twNCToolPart& part) { return holderPart = part; }

private:
    twNCToolPart cuttingPart, holderPart;
};

// A tool built from up to five parts indexed by twNCToolPartId. parts always holds all five, but
// only the first partCount entries of partOrder name declared parts, in the order they were
// declared. SetPart keeps the two in step.
class twGenericToolDefInstruction : public twToolDefInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::GenericToolDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCToolFamily GetToolFamily() const override { return twNCToolFamily::Generic; }

    // Number of valid entries at the start of the part order.
    std::uint32_t GetPartCount() const { return partCount; }
    // Entries past the part count hold 0, which is also the Arbor id, so only the first
    // GetPartCount values mean anything.
    const std::array<std::uint32_t, twNCToolPartCount>& GetPartOrder() const { return partOrder; }
    // The id of the index-th declared part; index must be below the part count.
    twNCToolPartId GetPartIdAt(std::uint32_t index) const;

    // Throws std::out_of_range for an id value of 5 or more. A part that was never set reads as an
    // empty inline part.
    const twNCToolPart& GetPart(twNCToolPartId id) const { return parts.at(static_cast<std::size_t>(id)); }
    // Writes through this overload do not update the part order. Only SetPart records a newly
    // declared id.
    twNCToolPart& GetPart(twNCToolPartId id) { return parts.at(static_cast<std::size_t>(id)); }
    const twNCToolPart& GetArborPart() const { return GetPart(twNCToolPartId::Arbor); }
    const twNCToolPart& GetCuttingPart() const { return GetPart(twNCToolPartId::Cutting); }
    const twNCToolPart& GetNonCuttingPart() const { return GetPart(twNCToolPartId::NonCutting); }
    const twNCToolPart& GetHolderPart() const { return GetPart(twNCToolPartId::Holder); }
    const twNCToolPart& GetShaftPart() const { return GetPart(twNCToolPartId::Shaft); }

    // Installs a part, records its id in the part order the first time it is declared, and returns
    // the stored part. An untouched default cutting part that is the only declared part is dropped
    // from the order first, so that declaring another part before the cutting part's first element
    // does not keep an empty cutting part in front.
    twNCToolPart& SetPart(twNCToolPartId id, const twNCToolPart& part);
    twNCToolPart& SetArborPart(const twNCToolPart& part) { return SetPart(twNCToolPartId::Arbor, part); }
    twNCToolPart& SetCuttingPart(const twNCToolPart& part) { return SetPart(twNCToolPartId::Cutting, part); }
    twNCToolPart& SetNonCuttingPart(const twNCToolPart& part) {
        return SetPart(twNCToolPartId::NonCutting, part);
    }
    twNCToolPart& SetHolderPart(const twNCToolPart& part) { return SetPart(twNCToolPartId::Holder, part); }
    twNCToolPart& SetShaftPart(const twNCToolPart& part) { return SetPart(twNCToolPartId::Shaft, part); }

    bool GetAddingMode() const { return addingMode; }
    // Only stored and returned here; the default is false.
    void SetAddingMode(bool value) { addingMode = value; }

private:
    // Ranges from 0 to twNCToolPartCount and counts the ids recorded in partOrder.
    std::uint32_t partCount = 0;
    // Always holds all five parts, whether or not they are declared.
    std::array<twNCToolPart, twNCToolPartCount> parts; // indexed by part id
    // Value-initialised to zeros, and filled from the front by SetPart.
    std::array<std::uint32_t, twNCToolPartCount> partOrder{};
    bool addingMode = false;
};

class twWireToolDefInstruction : public twToolDefInstruction {
public:
    // wire: true for a wire, false for a laser.
    explicit twWireToolDefInstruction(bool wire = true) : wire(wire) {}

    // The same type id and the family Wire cover both the wire and the laser form; IsWire tells
    // them apart.
    twNCInstructionType GetType() const override { return twNCInstructionType::WireToolDef; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    twNCToolFamily GetToolFamily() const override { return twNCToolFamily::Wire; }

    float GetDiameter() const { return diameter; }
    float GetLength() const { return length; }
    bool IsWire() const { return wire; }
    void SetDiameter(float value) { diameter = value; }
    void SetLength(float value) { length = value; }
    void SetWire(bool value) { wire = value; }

private:
    float diameter = 0, length = 0;
    // Has no default member initialiser; the constructor always sets it.
    bool wire;
};

// ---------------------------------------------------------------------------------------------------
// Files: target, stock changes, collision meshes, engagement output

class twFileTargetDefInstruction : public twNCInstruction, public twFilenameData {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::FileTargetDef; }
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::Target; }
    void Accept(twNCInstructionVisitor& visitor) const override;

    // The thresholds read -0.1 and 0.1 until they are set. IsGougeThresholdGiven and
    // IsExcessThresholdGiven tell those defaults apart from the same values written explicitly.
    float GetGougeThreshold() const { return gougeThreshold; }
    float GetExcessThreshold() const { return excessThreshold; }
    bool IsGougeThresholdGiven() const { return gougeThresholdGiven; }
    bool IsExcessThresholdGiven() const { return excessThresholdGiven; }
    // The colour defaults to (1, 0.5, 0.5, 1) and has no given flags, so a colour set equal to the
    // default cannot be told from one that was omitted.
    float GetRedColorComponent() const { return red; }
    float GetGreenColorComponent() const { return green; }
    float GetBlueColorComponent() const { return blue; }
    float GetAlphaColorComponent() const { return alpha; }
    void SetGougeThreshold(float value) {
        gougeThreshold = value;
        gougeThresholdGiven = true;
    }
    void SetExcessThreshold(float value) {
        excessThreshold = value;
        excessThresholdGiven = true;
    }
    void SetRedColorComponent(float value) { red = value; }
    void SetGreenColorComponent(float value) { green = value; }
    void SetBlueColorComponent(float value) { blue = value; }
    void SetAlphaColorComponent(float value) { alpha = value; }

private:
    float gougeThreshold = -0.1f, excessThreshold = 0.1f;
    float red = 1.0f, green = 0.5f, blue = 0.5f, alpha = 1.0f;
    bool gougeThresholdGiven = false, excessThresholdGiven = false;
};

// Only GetType separates this class from twFileSubstractStockInstruction: both carry just a file
// name and report StockChange.
class twFileCombineStockInstruction : public twNCInstruction, public twFilenameData {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::FileCombineStock; }
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::StockChange; }
    void Accept(twNCInstructionVisitor& visitor) const override;
};

class twFileSubstractStockInstruction : public twNCInstruction, public twFilenameData {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::FileSubstractStock; }
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::StockChange; }
    void Accept(twNCInstructionVisitor& visitor) const override;
};

// Both this class and twAddCollisionMeshInstruction hold only a name and report CollisionMesh, so
// GetType is needed to tell them apart.
class twFileCollisionDefInstruction : public twNCInstruction, public twFilenameData {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::FileCollisionDef; }
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::CollisionMesh; }
    void Accept(twNCInstructionVisitor& visitor) const override;
};

class twAddCollisionMeshInstruction : public twNCInstruction, public twFilenameData {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::AddCollisionMesh; }
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::CollisionMesh; }
    void Accept(twNCInstructionVisitor& visitor) const override;
};

// Holds only the output file name; the precision comes in its own instruction with the same
// category.
class twEngagementOutputFileDefInstruction : public twNCInstruction, public twFilenameData {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::EngagementOutputFileDef; }
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::EngagementOutput; }
    void Accept(twNCInstructionVisitor& visitor) const override;
};

class twEngagementPrecisionDefInstruction : public twNCInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::EngagementPrecisionDef; }
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::EngagementOutput; }
    void Accept(twNCInstructionVisitor& visitor) const override;

    float GetEngagementPrecision() const { return precision; }
    void SetEngagementPrecision(float value) { precision = value; }

private:
    // Defaults to 0 when no value was set.
    float precision = 0;
};

// ---------------------------------------------------------------------------------------------------
// Moves

class twMoveDefInstruction : public twNCInstruction {
public:
    // Shared by both move classes so that they report the Move category.
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::Move; }
};

class twMoveInstruction : public twMoveDefInstruction {
public:
    // Stored in the plain int32 moveKind, so the constructor and SetMoveKind also accept values
    // outside 0 to 9. The default is LinearCut.
    enum MoveKind : std::int32_t {
        ClockwiseCircularCut = 0,
        CounterClockwiseCircularCut = 1,
        LinearCut = 2,
        ToolMove = 3,
        RapidMove = 4,
        TurnMove = 5,
        ThreadMove = 6,
        WireCut = 7,
        WireMove = 8,
        MoveCollisionMesh = 9,
    };
    // Bit numbers of the given flags, one per settable value. The interpreter keeps the previous
    // move's value wherever a flag is clear.
    enum GivenFlag : std::uint32_t {
        ToolTipPosXGiven = 0,
        ToolTipPosYGiven,
        ToolTipPosZGiven,
        ToolOrientationXGiven,
        ToolOrientationYGiven,
        ToolOrientationZGiven,
        ArcCenterXGiven,
        ArcCenterYGiven,
        ArcCenterZGiven,
        ArcNormalXGiven,
        ArcNormalYGiven,
        ArcNormalZGiven,
        WireUpperPosXGiven,
        WireUpperPosYGiven,
        RollAngleGiven,
        ThreadPitchGiven,
        ThreadOffsetGiven,
        SpindleGiven,
    };
    // Must match the number of GivenFlag values, 0 to 17, all of which fit in the 32-bit
    // givenFlags word.
    static constexpr std::uint32_t GivenFlagCount = 18;

    // Every value and every flag starts at 0, so a new move has nothing given.
    explicit twMoveInstruction(std::int32_t moveKind = LinearCut) : moveKind(moveKind) {}

    twNCInstructionType GetType() const override { return twNCInstructionType::Move; }
    void Accept(twNCInstructionVisitor& visitor) const override;

    std::int32_t GetMoveKind() const { return moveKind; }
    void SetMoveKind(std::int32_t kind) { moveKind = kind; }

    float GetToolTipPosX() const { return toolTipPosX; }
    float GetToolTipPosY() const { return toolTipPosY; }
    float GetToolTipPosZ() const { return toolTipPosZ; }
    float GetToolOrientationX() const { return toolOrientationX; }
    float GetToolOrientationY() const { return toolOrientationY; }
    float GetToolOrientationZ() const { return toolOrientationZ; }
    float GetArcCenterX() const { return arcCenterX; }
    float GetArcCenterY() const { return arcCenterY; }
    float GetArcCenterZ() const { return arcCenterZ; }
    float GetArcNormalX() const { return arcNormalX; }
    float GetArcNormalY() const { return arcNormalY; }
    float GetArcNormalZ() const { return arcNormalZ; }
    float GetWireUpperPosX() const { return wireUpperPosX; }
    float GetWireUpperPosY() const { return wireUpperPosY; }
    float GetRollAngle() const { return rollAngle; }
    float GetThreadPitch() const { return threadPitch; }
    float GetThreadOffset() const { return threadOffset; }
    // rapid has no given bit, so a false left at its default cannot be told from a false that was
    // set.
    bool IsRapid() const { return rapid; }
    float GetSpindle() const { return spindle; }

    // Each setter stores the value and raises the matching bit. For example, SetToolTipPosZ(5)
    // sets bit 2, making givenFlags 4 if nothing else was set. No setter clears a bit.
    void SetToolTipPosX(float value) { Set(toolTipPosX, value, ToolTipPosXGiven); }
    void SetToolTipPosY(float value) { Set(toolTipPosY, value, ToolTipPosYGiven); }
    void SetToolTipPosZ(float value) { Set(toolTipPosZ, value, ToolTipPosZGiven); }
    void SetToolOrientationX(float value) { Set(toolOrientationX, value, ToolOrientationXGiven); }
    void SetToolOrientationY(float value) { Set(toolOrientationY, value, ToolOrientationYGiven); }
    void SetToolOrientationZ(float value) { Set(toolOrientationZ, value, ToolOrientationZGiven); }
    void SetArcCenterX(float value) { Set(arcCenterX, value, ArcCenterXGiven); }
    void SetArcCenterY(float value) { Set(arcCenterY, value, ArcCenterYGiven); }
    void SetArcCenterZ(float value) { Set(arcCenterZ, value, ArcCenterZGiven); }
    void SetArcNormalX(float value) { Set(arcNormalX, value, ArcNormalXGiven); }
    void SetArcNormalY(float value) { Set(arcNormalY, value, ArcNormalYGiven); }
    void SetArcNormalZ(float value) { Set(arcNormalZ, value, ArcNormalZGiven); }
    void SetWireUpperPosX(float value) { Set(wireUpperPosX, value, WireUpperPosXGiven); }
    void SetWireUpperPosY(float value) { Set(wireUpperPosY, value, WireUpperPosYGiven); }
    void SetRollAngle(float value) { Set(rollAngle, value, RollAngleGiven); }
    void SetThreadPitch(float value) { Set(threadPitch, value, ThreadPitchGiven); }
    void SetThreadOffset(float value) { Set(threadOffset, value, ThreadOffsetGiven); }
    void SetRapid(bool value) { rapid = value; }
    void SetSpindle(float value) { Set(spindle, value, SpindleGiven); }

    // The raw word, with bit n for GivenFlag n. For example, after SetToolTipPosX and SetSpindle
    // it is 1 + (1 << 17) = 131073.
    std::uint32_t GetGivenFlags() const { return givenFlags; }
    // Shifts the word right by the flag's bit number and tests the low bit. flag must be one of
    // the GivenFlag enumerators, 0 to 17.
    bool IsGiven(GivenFlag flag) const { return (givenFlags >> flag) & 1u; }
    bool IsToolTipPosXGiven() const { return IsGiven(ToolTipPosXGiven); }
    bool IsToolTipPosYGiven() const { return IsGiven(ToolTipPosYGiven); }
    bool IsToolTipPosZGiven() const { return IsGiven(ToolTipPosZGiven); }
    bool IsToolOrientationXGiven() const { return IsGiven(ToolOrientationXGiven); }
    bool IsToolOrientationYGiven() const { return IsGiven(ToolOrientationYGiven); }
    bool IsToolOrientationZGiven() const { return IsGiven(ToolOrientationZGiven); }
    bool IsArcCenterXGiven() const { return IsGiven(ArcCenterXGiven); }
    bool IsArcCenterYGiven() const { return IsGiven(ArcCenterYGiven); }
    bool IsArcCenterZGiven() const { return IsGiven(ArcCenterZGiven); }
    bool IsArcNormalXGiven() const { return IsGiven(ArcNormalXGiven); }
    bool IsArcNormalYGiven() const { return IsGiven(ArcNormalYGiven); }
    bool IsArcNormalZGiven() const { return IsGiven(ArcNormalZGiven); }
    bool IsWireUpperPosXGiven() const { return IsGiven(WireUpperPosXGiven); }
    bool IsWireUpperPosYGiven() const { return IsGiven(WireUpperPosYGiven); }
    bool IsRollAngleGiven() const { return IsGiven(RollAngleGiven); }
    bool IsThreadPitchGiven() const { return IsGiven(ThreadPitchGiven); }
    bool IsThreadOffsetGiven() const { return IsGiven(ThreadOffsetGiven); }
    bool IsSpindleGiven() const { return IsGiven(SpindleGiven); }

private:
    // Shared by all flagged setters. It ORs the bit in, so setting the same value twice leaves a
    // single bit set.
    void Set(float& field, float value, GivenFlag flag) {
        field = value;
        givenFlags |= 1u << flag;
    }

    // Has no default initialiser; the constructor always sets it.
    std::int32_t moveKind;
    float toolTipPosX = 0, toolTipPosY = 0, toolTipPosZ = 0;
    float toolOrientationX = 0, toolOrientationY = 0, toolOrientationZ = 0;
    float arcCenterX = 0, arcCenterY = 0, arcCenterZ = 0;
    float arcNormalX = 0, arcNormalY = 0, arcNormalZ = 0;
    float wireUpperPosX = 0, wireUpperPosY = 0;
    float rollAngle = 0, threadPitch = 0, threadOffset = 0;
    bool rapid = false;
    float spindle = 0;
    // Bit n is set once the setter for GivenFlag n has run.
    std::uint32_t givenFlags = 0;
};

class twArcMoveInstruction : public twMoveDefInstruction {
public:
    // Only the centre and normal are flagged. Sweep angle, height change, radius change, rapid and
    // clockwise have no given bit and read their last set value or their default of 0 or false.
    enum GivenFlag : std::uint32_t {
        ArcCenterXGiven = 0,
        ArcCenterYGiven,
        ArcCenterZGiven,
        ArcNormalXGiven,
        ArcNormalYGiven,
        ArcNormalZGiven,
    };
    // Must match the six GivenFlag values; the same bit numbers as twMoveInstruction's arc flags
    // are not implied.
    static constexpr std::uint32_t GivenFlagCount = 6;

    twNCInstructionType GetType() const override { return twNCInstructionType::ArcMove; }
    void Accept(twNCInstructionVisitor& visitor) const override;

    float GetArcCenterX() const { return arcCenterX; }
    float GetArcCenterY() const { return arcCenterY; }
    float GetArcCenterZ() const { return arcCenterZ; }
    float GetArcNormalX() const { return arcNormalX; }
    float GetArcNormalY() const { return arcNormalY; }
    float GetArcNormalZ() const { return arcNormalZ; }
    float GetSweepAngle() const { return sweepAngle; }
    float GetHeightChange() const { return heightChange; }
    float GetRadiusChange() const { return radiusChange; }
    bool IsRapid() const { return rapid; }
    bool IsClockwise() const { return clockwise; }

    void SetArcCenterX(float value) { Set(arcCenterX, value, ArcCenterXGiven); }
    void SetArcCenterY(float value) { Set(arcCenterY, value, ArcCenterYGiven); }
    void SetArcCenterZ(float value) { Set(arcCenterZ, value, ArcCenterZGiven); }
    void SetArcNormalX(float value) { Set(arcNormalX, value, ArcNormalXGiven); }
    void SetArcNormalY(float value) { Set(arcNormalY, value, ArcNormalYGiven); }
    void SetArcNormalZ(float value) { Set(arcNormalZ, value, ArcNormalZGiven); }
    void SetSweepAngle(float value) { sweepAngle = value; }
    void SetHeightChange(float value) { heightChange = value; }
    void SetRadiusChange(float value) { radiusChange = value; }
    void SetRapid(bool value) { rapid = value; }
    void SetClockwise(bool value) { clockwise = value; }

    std::uint32_t GetGivenFlags() const { return givenFlags; }
    // Works like twMoveInstruction::IsGiven, but over this class's six bits.
    bool IsGiven(GivenFlag flag) const { return (givenFlags >> flag) & 1u; }
    bool IsArcCenterXGiven() const { return IsGiven(ArcCenterXGiven); }
    bool IsArcCenterYGiven() const { return IsGiven(ArcCenterYGiven); }
    bool IsArcCenterZGiven() const { return IsGiven(ArcCenterZGiven); }
    bool IsArcNormalXGiven() const { return IsGiven(ArcNormalXGiven); }
    bool IsArcNormalYGiven() const { return IsGiven(ArcNormalYGiven); }
    bool IsArcNormalZGiven() const { return IsGiven(ArcNormalZGiven); }

private:
    // Stores the value and ORs in the bit; nothing clears a bit once it is set.
    void Set(float& field, float value, GivenFlag flag) {
        field = value;
        givenFlags |= 1u << flag;
    }

    float arcCenterX = 0, arcCenterY = 0, arcCenterZ = 0;
    float arcNormalX = 0, arcNormalY = 0, arcNormalZ = 0;
    float sweepAngle = 0, heightChange = 0, radiusChange = 0;
    bool rapid = false, clockwise = false;
    // Starts at 0, so a new arc move has nothing given.
    std::uint32_t givenFlags = 0;
};

// ---------------------------------------------------------------------------------------------------
// Machine setup and simulation settings

class twTurningRotaryAxisInstruction : public twNCInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::TurningRotaryAxis; }
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::MachineSetup; }
    void Accept(twNCInstructionVisitor& visitor) const override;

    twNCAxis GetAxis() const { return axis; }
    void SetAxis(twNCAxis value) { axis = value; }

private:
    // Defaults to X.
    twNCAxis axis = twNCAxis::X;
};

class twTurningSpindleModeInstruction : public twNCInstruction {
public:
    // Stored in a plain int32 mode, so values other than 0 to 2 can be set. The default is
    // Automatic.
    enum Mode : std::int32_t { Milling = 0, Turning = 1, Automatic = 2 };

    twNCInstructionType GetType() const override { return twNCInstructionType::TurningSpindleMode; }
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::MachineSetup; }
    void Accept(twNCInstructionVisitor& visitor) const override;

    std::int32_t GetMode() const { return mode; }
    void SetMode(std::int32_t value) { mode = value; }

private:
    std::int32_t mode = Automatic;
};

class twWirePlanesInstruction : public twNCInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::WirePlanes; }
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::MachineSetup; }
    void Accept(twNCInstructionVisitor& visitor) const override;
    // Declared here, not in the base, and virtual. The five values start at 0, not at UnsetFloat,
    // so a fresh instruction passes, and the check fails only when NaN was stored.
    virtual bool IsValid() const;

    float GetWirePlanesNormalX() const { return normalX; }
    float GetWirePlanesNormalY() const { return normalY; }
    float GetWirePlanesNormalZ() const { return normalZ; }
    float GetWirePlanesPosition1() const { return position1; }
    float GetWirePlanesPosition2() const { return position2; }
    void SetWirePlanesNormalX(float value) { normalX = value; }
    void SetWirePlanesNormalY(float value) { normalY = value; }
    void SetWirePlanesNormalZ(float value) { normalZ = value; }
    void SetWirePlanesPosition1(float value) { position1 = value; }
    void SetWirePlanesPosition2(float value) { position2 = value; }

private:
    // Default to 0 rather than NaN, unlike the stock fields that share the same NaN check.
    float normalX = 0, normalY = 0, normalZ = 0, position1 = 0, position2 = 0;
};

class twEccentricToolSpindleModeInstruction : public twNCInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::EccentricToolSpindleMode; }
    twNCInstructionCategory GetCategory() const override { return twNCInstructionCategory::MachineSetup; }
    void Accept(twNCInstructionVisitor& visitor) const override;

    bool IsOn() const { return on; }
    float GetAxisPositionX() const { return axisPositionX; }
    float GetAxisPositionY() const { return axisPositionY; }
    float GetAxisPositionZ() const { return axisPositionZ; }
    float GetAxisDirectionX() const { return axisDirectionX; }
    float GetAxisDirectionY() const { return axisDirectionY; }
    float GetAxisDirectionZ() const { return axisDirectionZ; }
    void SetOn(bool value) { on = value; }
    void SetAxisPositionX(float value) { axisPositionX = value; }
    void SetAxisPositionY(float value) { axisPositionY = value; }
    void SetAxisPositionZ(float value) { axisPositionZ = value; }
    void SetAxisDirectionX(float value) { axisDirectionX = value; }
    void SetAxisDirectionY(float value) { axisDirectionY = value; }
    void SetAxisDirectionZ(float value) { axisDirectionZ = value; }

private:
    // Starts false. The axis values default to 0 and have no given flags.
    bool on = false;
    float axisPositionX = 0, axisPositionY = 0, axisPositionZ = 0;
    float axisDirectionX = 0, axisDirectionY = 0, axisDirectionZ = 0;
};

class twMaxMoveLengthInstruction : public twNCInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::MaxMoveLength; }
    twNCInstructionCategory GetCategory() const override {
        return twNCInstructionCategory::SimulationSetting;
    }
    void Accept(twNCInstructionVisitor& visitor) const override;

    float GetMaxMoveLength() const { return maxMoveLength; }
    void SetMaxMoveLength(float value) { maxMoveLength = value; }

private:
    // Defaults to 0 when no value was set.
    float maxMoveLength = 0;
};

class twCollisionMeshSafetyInstruction : public twNCInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::CollisionMeshSafety; }
    twNCInstructionCategory GetCategory() const override {
        return twNCInstructionCategory::SimulationSetting;
    }
    void Accept(twNCInstructionVisitor& visitor) const override;

    float GetCollisionMeshSafety() const { return safetyDistance; }
    void SetCollisionMeshSafety(float value) { safetyDistance = value; }

private:
    // Read and written as the collision mesh safety; the default is 0.
    float safetyDistance = 0;
};

class twAdditiveBoxInstruction : public twNCInstruction {
public:
    twNCInstructionType GetType() const override { return twNCInstructionType::AdditiveBox; }
    twNCInstructionCategory GetCategory() const override {
        return twNCInstructionCategory::SimulationSetting;
    }
    void Accept(twNCInstructionVisitor& visitor) const override;

    // The same six corner values as the cube stock, but they default to 0 instead of NaN and have
    // no IsValid.
    float GetBottomLeftX() const { return bottomLeftX; }
    float GetBottomLeftY() const { return bottomLeftY; }
    float GetBottomLeftZ() const { return bottomLeftZ; }
    float GetUpperRightX() const { return upperRightX; }
    float GetUpperRightY() const { return upperRightY; }
    float GetUpperRightZ() const { return upperRightZ; }
    void SetBottomLeftX(float value) { bottomLeftX = value; }
    void SetBottomLeftY(float value) { bottomLeftY = value; }
    void SetBottomLeftZ(float value) { bottomLeftZ = value; }
    void SetUpperRightX(float value) { upperRightX = value; }
    void SetUpperRightY(float value) { upperRightY = value; }
    void SetUpperRightZ(float value) { upperRightZ = value; }

private:
    float bottomLeftX = 0, bottomLeftY = 0, bottomLeftZ = 0;
    float upperRightX = 0, upperRightY = 0, upperRightZ = 0;
};

// ---------------------------------------------------------------------------------------------------

// Double dispatch over the concrete instruction classes.
class twNCInstructionVisitor {
public:
    // An implementer must override all 28 pure Visit overloads. Each Accept picks one of them by
    // the static type of its argument, so a new instruction class needs its own overload here.
    virtual ~twNCInstructionVisitor() = default;
    // Parameters are const references, so a visitor reads instructions but cannot change them
    // through these calls.
    virtual void Visit(const twAdditiveBoxInstruction& instruction) = 0;
    virtual void Visit(const twEccentricToolSpindleModeInstruction& instruction) = 0;
    virtual void Visit(const twWirePlanesInstruction& instruction) = 0;
    virtual void Visit(const twCollisionMeshSafetyInstruction& instruction) = 0;
    virtual void Visit(const twAddCollisionMeshInstruction& instruction) = 0;
    virtual void Visit(const twMaxMoveLengthInstruction& instruction) = 0;
    virtual void Visit(const twTurningSpindleModeInstruction& instruction) = 0;
    virtual void Visit(const twArcMoveInstruction& instruction) = 0;
    virtual void Visit(const twMoveInstruction& instruction) = 0;
    virtual void Visit(const twTurningRotaryAxisInstruction& instruction) = 0;
    virtual void Visit(const twEngagementPrecisionDefInstruction& instruction) = 0;
    virtual void Visit(const twEngagementOutputFileDefInstruction& instruction) = 0;
    virtual void Visit(const twFileCombineStockInstruction& instruction) = 0;
    virtual void Visit(const twFileSubstractStockInstruction& instruction) = 0;
    virtual void Visit(const twFileCollisionDefInstruction& instruction) = 0;
    virtual void Visit(const twFileTargetDefInstruction& instruction) = 0;
    virtual void Visit(const twWireToolDefInstruction& instruction) = 0;
    virtual void Visit(const twGenericToolDefInstruction& instruction) = 0;
    virtual void Visit(const twGenericLatheToolDefInstruction& instruction) = 0;
    virtual void Visit(const twTrapezLatheToolDefInstruction& instruction) = 0;
    virtual void Visit(const twDrillLatheToolDefInstruction& instruction) = 0;
    virtual void Visit(const twDiamondLatheToolDefInstruction& instruction) = 0;
    virtual void Visit(const twCylinderLatheToolDefInstruction& instruction) = 0;
    virtual void Visit(const twBasicToolDefInstruction& instruction) = 0;
    virtual void Visit(const twFileStockDefInstruction& instruction) = 0;
    virtual void Visit(const twProfileStockDefInstruction& instruction) = 0;
    virtual void Visit(const twCylinderStockDefInstruction& instruction) = 0;
    virtual void Visit(const twCubeStockDefInstruction& instruction) = 0;
};

} // namespace VerifierUtil
