#pragma once

// The small value classes that the application and the simulation library exchange: identifiers,
// colours, origins, synchronous positions and the records of workpiece and draw settings.
//
// Both sides compile these declarations and link one copy of their code (this shared library), so
// member order, widths and the order of the virtual operations are part of the boundary: never
// reorder them. Where a class carries two operations of one behaviour, both slots stay.

#include "cadcam/twMatrix.h"
#include "cadcam/twPoint.h"
#include "cadcam/twQuaternion.h"
#include "misc/twString.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace Vornal {

// An identifier of the library: one signed integer, -1 ("none") until set. Comparisons are signed,
// so -1 sorts before every valid identifier. The derived classes only type the signatures.
//
// The comparisons with an int come in pairs of identical behaviour; the second of each pair is the
// one a const identifier reaches.
class vnID {
public:
    vnID() = default;
    explicit vnID(std::int32_t id) : id_(id) {}
    vnID(const vnID& other) = default;
    vnID& operator=(const vnID& other) = default;

    virtual int GetID() const;
    virtual void SetID(int id);
    virtual vnID& Assign(const vnID& other);
    virtual bool IsEqual(int value) const;
    virtual bool IsEqual(const vnID& other) const;
    virtual bool IsNotEqual(int value) const;
    virtual bool IsNotEqual(const vnID& other) const;
    virtual bool IsLess(int value);
    virtual bool IsLess(int value) const;
    virtual bool IsLess(const vnID& other) const;
    virtual bool IsGreater(int value);
    virtual bool IsGreater(int value) const;
    virtual bool IsGreater(const vnID& other) const;
    virtual bool IsLessOrEqual(int value);
    virtual bool IsLessOrEqual(int value) const;
    virtual bool IsLessOrEqual(const vnID& other) const;
    virtual bool IsGreaterOrEqual(int value);
    virtual bool IsGreaterOrEqual(int value) const;
    virtual bool IsGreaterOrEqual(const vnID& other) const;

    // For containers and tests; the library's code uses the operations above.
    friend bool operator==(const vnID& a, const vnID& b) { return a.id_ == b.id_; }
    friend bool operator<(const vnID& a, const vnID& b) { return a.id_ < b.id_; }

private:
    std::int32_t id_ = -1;
};

// A process: one stock to be machined, with its workpieces; >= 0 when valid.
class vnProcessID : public vnID {
public:
    using vnID::vnID;
};
// An operation: one tool on one channel, with a start time and its moves.
class vnOperationID : public vnID {
public:
    using vnID::vnID;
};
// A move within its operation, numbered 0 to the move count - 1.
class vnMoveID : public vnID {
public:
    using vnID::vnID;
};
// A node of the machine's kinematic tree.
class vnNodeID : public vnID {
public:
    using vnID::vnID;
};
class vnToolID : public vnID {
public:
    using vnID::vnID;
};
// A set of meshes moved together.
class vnMeshChainID : public vnID {
public:
    using vnID::vnID;
};
// One mesh of a mesh chain.
class vnChainElementID : public vnID {
public:
    using vnID::vnID;
};
// One row of the timeline.
class vnChannelID : public vnID {
public:
    using vnID::vnID;
};
// A workpiece within its process, numbered 0 to the workpiece count - 1.
class vnWorkpieceID : public vnID {
public:
    using vnID::vnID;
};

// Colour of four floats in 0..1.
class vnColor {
public:
    vnColor() = default;
    vnColor(float r, float g, float b, float a = 1.0f) : red(r), green(g), blue(b), alpha(a) {}
    vnColor(const vnColor&) = default;
    vnColor& operator=(const vnColor&) = default;
    virtual ~vnColor();

    friend bool operator==(const vnColor& a, const vnColor& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
    }

    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

// Colours by key, in the order added. A lookup takes the first entry whose key is not below the
// asked key; a key above every entry is wrapped by (last key + 1), so that the document's colours
// 0..23 repeat for operation numbers 24 and up.
class vnColorList {
public:
    struct Entry {
        float key = 0.0f;
        vnColor color;
    };

    vnColorList() = default;
    vnColorList(const vnColorList&) = default;
    vnColorList& operator=(const vnColorList&) = default;
    virtual ~vnColorList();

    // Appends; returns the entry's index. The order of the keys is not checked.
    int AddColor(float key, vnColor color);
    // Throws misc::twException 13 "Colorlist empty." on an empty list, and misc::twException when
    // the key is not a number or cannot be wrapped (last key + 1 not above 0).
    const vnColor& GetColor(float key) const;

    const std::vector<Entry>& GetEntries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// The seven floats of an origin, as GetOrigin and SetOrigin exchange them.
struct vnOriginRecord {
    cadcam::twTPoint3d<float> position;
    Quaternion rotation; // w, x, y, z: w first
};

// A placement: a position and a rotation quaternion (used as stored, never normalised).
class vnOrigin {
public:
    vnOrigin() = default;
    explicit vnOrigin(const vnOriginRecord& record) : position(record.position), rotation(record.rotation) {}
    // The rotation by angleDegrees about the axis (of any length; a near-zero axis gives the
    // identity or a half turn about x).
    vnOrigin(const cadcam::twTPoint3d<float>& position, float angleDegrees,
             const cadcam::twTPoint3d<float>& axis);
    vnOrigin(const vnOrigin&) = default;
    vnOrigin& operator=(const vnOrigin&) = default;

    virtual ~vnOrigin();
    virtual vnOriginRecord GetOrigin() const;
    virtual void SetOrigin(const vnOriginRecord& record);
    // The unit axis of the rotation; (0, 0, 1) when the vector part is exactly 0.
    virtual cadcam::twTPoint3d<float> GetRotationAxis() const;
    // In degrees, from the polar angle of (w, |v|): a pure rotation gives 2 atan2(|v|, w), w = 0
    // gives 180, the zero quaternion 540, |v| = 0 gives 0 for w > 0 and 360 otherwise.
    virtual float GetRotationAngle() const;
    virtual cadcam::twTPoint3d<float> GetZAxis() const;
    // Rows of a 4x4 matrix whose columns are the rotated x, y and z axes and the position.
    virtual cadcam::tw3dMatrix<float> GetMatrix() const;

    cadcam::twTPoint3d<float> position;
    Quaternion rotation;
};

// A point on the time axis at which the library synchronises its processes (and keeps origins and
// chunk detection). The meaning of the three flags is the library's; flag2 has no accessor.
//
// Its two SetPosition and two GetPosition slots behave alike: a float argument reaches the first
// setter, a double the second; a const position reaches the second getter.
class vnSynchronousPosition {
public:
    vnSynchronousPosition() : vnSynchronousPosition(0.0f) {}
    // A negative time is stored as 0; flag1 is set, flag2 and flag3 clear, no operations.
    explicit vnSynchronousPosition(float time);
    vnSynchronousPosition(const vnSynchronousPosition&) = default;
    vnSynchronousPosition& operator=(const vnSynchronousPosition&) = default;

    virtual void SetPosition(float time);
    virtual float GetPosition();
    virtual void SetPosition(double time);
    virtual float GetPosition() const;
    virtual void SetFlag1(bool flag);
    virtual bool GetFlag1() const;
    virtual void SetOperationIDs(std::vector<vnOperationID> operations);
    virtual const std::vector<vnOperationID>& GetOperationIDs() const;
    virtual void SetFlag3(bool flag);
    virtual bool GetFlag3() const;

private:
    float time_ = 0.0f;

public:
    bool flag1 = true;
    bool flag2 = false;
    bool flag3 = false;

private:
    std::vector<vnOperationID> operations_;
};

// The origins of one object over time, keyed by synchronous positions compared by time alone.
class vnOriginListWrapper {
public:
    struct ByTime {
        bool operator()(const vnSynchronousPosition& a, const vnSynchronousPosition& b) const {
            return a.GetPosition() < b.GetPosition();
        }
    };
    using Map = std::map<vnSynchronousPosition, vnOrigin, ByTime>;

    vnOriginListWrapper() = default;
    vnOriginListWrapper(const vnOriginListWrapper&) = default;
    vnOriginListWrapper& operator=(const vnOriginListWrapper&) = default;

    // Replaces an entry of the same time.
    virtual void AddOrigin(const vnSynchronousPosition& position, const vnOrigin& origin);
    // The origin at exactly that time (a negative time counts as 0), else the one of the last entry
    // before it, else the one at time 0, else the program's default origin.
    virtual const vnOrigin& GetOrigin(float time) const;
    // As GetOrigin without the exact match.
    virtual const vnOrigin& GetPreviousOrigin(float time) const;
    virtual void RemoveOrigin(const vnSynchronousPosition& position);
    virtual bool HasOrigin(const vnSynchronousPosition& position) const;
    virtual std::size_t GetCount() const;
    virtual void Clear();

    // Throws misc::twException when no entry has the position's time.
    const vnOrigin& FindOrigin(const vnSynchronousPosition& position) const;
    // The key of the last entry strictly before the time, or the default key (time 0).
    const vnSynchronousPosition& FindLastBefore(float time) const;

    const Map& GetEntries() const { return origins_; }

private:
    Map origins_;
};

// The two defaults shared by the whole program: time 0 with flag1 set, and the identity origin.
const vnSynchronousPosition& DefaultSynchronousPosition();
const vnOrigin& DefaultOrigin();

// The record that AddWorkpiece, GetWorkpieceSettings and SetWorkpieceSettings exchange.
struct vnWorkpieceSettings {
    enum Accuracy : std::int32_t { Custom = 0, Low = 1, Medium = 2, High = 3 };
    enum DataModel : std::int32_t { Auto = 0, ThreeAxis = 1, FiveAxis = 2 };

    std::int32_t accuracy = Low;
    float precision = 1.0f; // millimetres, meaningful for Custom
    std::int32_t dataModel = Auto;
    cadcam::twTPoint3d<float> transform; // offset of the workpiece in millimetres
    Quaternion rotation;
};

// How DrawWorkpiece and DrawTool draw; GetDrawSettings gives a process's record back.
class vnDrawSettings {
public:
    enum DrawMode : std::int32_t { ModeDefault = 0, ModeOperation = 2, ModeDeviation = 3, ModeWire = 4 };

    vnDrawSettings() = default;
    vnDrawSettings(const vnDrawSettings&) = default;
    vnDrawSettings& operator=(const vnDrawSettings&) = default;
    ~vnDrawSettings() = default;

    vnColor GetStockColor() const { return stockColor; }
    vnColor GetTargetColor() const { return targetColor; }
    vnColor GetToolEdgeColor() const { return toolEdgeColor; }
    vnColor GetToolNonCuttingEdgeColor() const { return toolNonCuttingEdgeColor; }
    vnColor GetArborColor() const { return arborColor; }
    vnColor GetHolderColor() const { return holderColor; }

    std::int32_t drawMode = ModeDefault;
    bool showTool = false;
    bool showTargetShape = false;
    bool showWorkpiece = false;
    vnColor stockColor;
    vnColor targetColor;
    vnColor toolEdgeColor;
    vnColor toolNonCuttingEdgeColor;
    vnColor arborColor;
    vnColor holderColor;
};

// A point of the view's client area: x from the left, y from the top.
struct vnWindowPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

} // namespace Vornal

// The integer of an identifier, for the places that take tool and process identifiers as numbers.
int GetIntValue(const Vornal::vnID& id);

// A position in the simulation: the selection that the trees, the property bars and the view share.
// Unset is every identifier -1 and time -1.
class SimulationIndex {
public:
    SimulationIndex() = default;
    SimulationIndex(const SimulationIndex&) = default;
    SimulationIndex& operator=(const SimulationIndex&) = default;
    virtual ~SimulationIndex();

    Vornal::vnProcessID process;
    Vornal::vnOperationID operation;
    Vornal::vnMoveID move;
    Vornal::vnNodeID node;
    float time = -1.0f;
};
