#pragma once

// The byte form of every value that crosses the library's boundary: identifiers, records, colours,
// origins, and the shared objects (meshes, tools, shapes, moves, nodes, contours) by class and
// content. Recordings and saved simulations both write through these functions, so an object reads
// back as the same class with the same data in either file.
//
// A shared object is written in full where it first appears and as a reference to that first
// appearance afterwards; reader and writer number the objects alike, in order of appearance, so
// that identity (two processes sharing one mesh, the library handing back the object it was given)
// survives the round trip.

#include "twVornal/io/twByteStream.h"

#include "twVornalInterface/twVornalInterface.h"

#include <algorithm>
#include <any>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace Vornal::io {

class twObjectTable {
public:
    // Writing: the number of an object seen before, if any.
    template <class T>
    std::optional<std::uint32_t> Find(const misc::twAutoPointer<T>& object) const {
        const auto found = numbers_.find(Key(object));
        if (found == numbers_.end())
            return std::nullopt;
        return found->second;
    }
    // Writing: numbers the object and keeps it alive, so that its address is not handed to another
    // object while the table lasts.
    template <class T>
    std::uint32_t Add(const misc::twAutoPointer<T>& object) {
        const auto number = Reserve();
        Fill(number, object);
        return number;
    }
    // Writing: numbers an object made only to be written and never written again: it is neither
    // kept nor found later, so its address may serve another object afterwards.
    std::uint32_t Pass() {
        const std::uint32_t number = Next();
        if (!passed_.empty() && passed_.back().end == number)
            ++passed_.back().end;
        else
            passed_.push_back({number, number + 1, passedCount_});
        ++passedCount_;
        return number;
    }
    // Reading: the number of an object whose content follows.
    std::uint32_t Reserve() {
        const std::uint32_t number = Next();
        objects_.emplace_back();
        return number;
    }
    // The object of a number reserved; a reader and a writer sharing the table (a replay reads
    // arguments and writes results) find it when writing.
    template <class T>
    void Fill(std::uint32_t number, const misc::twAutoPointer<T>& object) {
        objects_.at(*Index(number)) = object;
        numbers_[Key(object)] = number;
    }
    // Null when the number is unknown, passed, still being read, or names an object of another
    // class.
    template <class T>
    const misc::twAutoPointer<T>* Get(std::uint32_t number) const {
        const std::optional<std::size_t> index = Index(number);
        if (!index || *index >= objects_.size())
            return nullptr;
        return std::any_cast<misc::twAutoPointer<T>>(&objects_[*index]);
    }

private:
    // Numbers passed one after the other, [first, end), and how many were passed before them.
    struct PassedRun {
        std::uint32_t first;
        std::uint32_t end;
        std::uint32_t before;
    };

    std::uint32_t Next() const { return static_cast<std::uint32_t>(objects_.size()) + passedCount_; }
    // Where the object of a number is kept; none for a number passed.
    std::optional<std::size_t> Index(std::uint32_t number) const {
        if (passed_.empty())
            return number;
        auto after = std::upper_bound(passed_.begin(), passed_.end(), number,
                                      [](std::uint32_t n, const PassedRun& run) { return n < run.first; });
        if (after == passed_.begin())
            return number;
        const PassedRun& run = *(after - 1);
        if (number < run.end)
            return std::nullopt;
        return number - (run.before + (run.end - run.first));
    }

    template <class T>
    static std::pair<const void*, std::type_index> Key(const misc::twAutoPointer<T>& object) {
        return {static_cast<const void*>(object.Get()), std::type_index(typeid(T))};
    }

    std::vector<std::any> objects_;
    std::map<std::pair<const void*, std::type_index>, std::uint32_t> numbers_;
    std::vector<PassedRun> passed_;
    std::uint32_t passedCount_ = 0;
};

class twValueWriter : public twByteWriter {
public:
    // strict: a value that could not be read back (a tool class of another library, a shape or
    // node of an unknown class) fails the write; otherwise it is written as unreadable and the
    // write goes on, as a recording must.
    twValueWriter(twObjectTable& objects, bool strict, Sink sink = {})
        : twByteWriter(std::move(sink)), objects_(objects), strict_(strict) {}
    twObjectTable& Objects() { return objects_; }
    bool Strict() const { return strict_; }
    // While set, the shared objects written are made only to be written (twObjectTable::Pass).
    void SetWritingOnce(bool once) { once_ = once; }
    bool WritingOnce() const { return once_; }

private:
    twObjectTable& objects_;
    bool strict_;
    bool once_ = false;
};

// What the objects read from one file may take in memory, shared by its readers: a count is
// charged before room is made for it, so a file that would need more is refused naming the size.
struct twMemoryBudget {
    std::uint64_t limit = 0;
    std::uint64_t used = 0;
    misc::twstring limitText; // "a quarter of this machine's memory"
};

class twValueReader : public twByteReader {
public:
    twValueReader(std::span<const std::uint8_t> bytes, std::uint64_t baseOffset, twObjectTable& objects)
        : twByteReader(bytes, baseOffset), objects_(objects) {}
    twValueReader(twByteSource& source, std::uint64_t length, std::uint64_t baseOffset,
                  twObjectTable& objects)
        : twByteReader(source, length, baseOffset), objects_(objects) {}
    twObjectTable& Objects() { return objects_; }

    // Without a budget (recordings, whose records are small) nothing is charged.
    void SetBudget(twMemoryBudget* budget) { budget_ = budget; }
    // A count whose items take at least bytesPerItem in the file and bytesInMemory once read.
    std::size_t Items(std::size_t bytesPerItem, std::size_t bytesInMemory);
    // Charges memory about to be taken; `at` is where what needs it begins.
    void Charge(std::uint64_t at, std::uint64_t bytes);
    // What an event handler argument reads as: the application's handler is not in the file, so a
    // replay supplies its own.
    void SupplyHandler(misc::twAutoPointer<twVNEventHandler> handler) { handler_ = std::move(handler); }
    const misc::twAutoPointer<twVNEventHandler>& SuppliedHandler() const { return handler_; }

    // Nesting (contours in contours) is bounded, so a crafted file cannot exhaust the stack.
    class Nest {
    public:
        explicit Nest(twValueReader& reader);
        ~Nest() { --reader_.depth_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        twValueReader& reader_;
    };

private:
    twObjectTable& objects_;
    misc::twAutoPointer<twVNEventHandler> handler_;
    int depth_ = 0;
    twMemoryBudget* budget_ = nullptr;
};

// The fewest bytes a value of the type takes in a file, to check a count of them against the bytes
// left before room is made for it.
template <class T>
constexpr std::size_t MinimumBytes() {
    if constexpr (std::is_same_v<T, bool>)
        return 1;
    else if constexpr (std::is_arithmetic_v<T> || std::is_base_of_v<vnID, T>)
        return 4;
    else if constexpr (std::is_same_v<T, vnSynchronousPosition>)
        return 4 + 3 + 4; // time, flags, an empty list of operations
    else
        return 1; // a shared object: at least its tag
}

// Plain values.
inline void Put(twValueWriter& w, bool value) {
    w.Bool(value);
}
inline void Put(twValueWriter& w, int value) {
    w.I32(value);
}
inline void Put(twValueWriter& w, float value) {
    w.F32(value);
}
inline void Put(twValueWriter& w, double value) {
    w.F64(value);
}
inline void Put(twValueWriter& w, const misc::twstring& value) {
    w.String(value);
}
inline void Get(twValueReader& r, bool& value) {
    value = r.Bool();
}
inline void Get(twValueReader& r, int& value) {
    value = r.I32();
}
inline void Get(twValueReader& r, float& value) {
    value = r.F32();
}
inline void Get(twValueReader& r, double& value) {
    value = r.F64();
}
// A text argument of a recorded call (a path, a name the library may refuse) reads as it was
// handed over: the recording holds every character of it, uncompressed.
inline void Get(twValueReader& r, misc::twstring& value) {
    value = r.String(std::numeric_limits<std::size_t>::max());
}

template <std::derived_from<vnID> Id>
void Put(twValueWriter& w, const Id& id) {
    w.I32(id.GetID());
}
template <std::derived_from<vnID> Id>
void Get(twValueReader& r, Id& id) {
    id.SetID(r.I32());
}

// Records and small value classes.
void Put(twValueWriter& w, const cadcam::twTPoint3d<float>& value);
void Get(twValueReader& r, cadcam::twTPoint3d<float>& value);
void Put(twValueWriter& w, const cadcam::twTPoint3d<double>& value);
void Get(twValueReader& r, cadcam::twTPoint3d<double>& value);
void Put(twValueWriter& w, const cadcam::twTPoint2d<double>& value);
void Get(twValueReader& r, cadcam::twTPoint2d<double>& value);
void Put(twValueWriter& w, const Quaternion& value);
void Get(twValueReader& r, Quaternion& value);
void Put(twValueWriter& w, const cadcam::tw3dBoundingBox<float>& value);
void Get(twValueReader& r, cadcam::tw3dBoundingBox<float>& value);
void Put(twValueWriter& w, const cadcam::tw3dLine<double>& value);
void Get(twValueReader& r, cadcam::tw3dLine<double>& value);
void Put(twValueWriter& w, const vnColor& value);
void Get(twValueReader& r, vnColor& value);
void Put(twValueWriter& w, const vnColorList& value);
void Get(twValueReader& r, vnColorList& value);
void Put(twValueWriter& w, const vnOrigin& value);
void Get(twValueReader& r, vnOrigin& value);
void Put(twValueWriter& w, const vnSynchronousPosition& value);
void Get(twValueReader& r, vnSynchronousPosition& value);
void Put(twValueWriter& w, const vnOriginListWrapper& value);
void Get(twValueReader& r, vnOriginListWrapper& value);
void Put(twValueWriter& w, const vnWorkpieceSettings& value);
void Get(twValueReader& r, vnWorkpieceSettings& value);
void Put(twValueWriter& w, const vnDrawSettings& value);
void Get(twValueReader& r, vnDrawSettings& value);
void Put(twValueWriter& w, const vnWindowPoint& value);
void Get(twValueReader& r, vnWindowPoint& value);
void Put(twValueWriter& w, const vnPlaneDef& value);
void Get(twValueReader& r, vnPlaneDef& value);
void Put(twValueWriter& w, const vnCollisionObject& value);
void Get(twValueReader& r, vnCollisionObject& value);
void Put(twValueWriter& w, const vnSimulationEvent& value);
void Get(twValueReader& r, vnSimulationEvent& value);

// Shared objects by content; the pointer forms below add identity.
void PutContent(twValueWriter& w, const cadcam::twTMesh<float>& mesh);
void GetContent(twValueReader& r, misc::twAutoPointer<cadcam::twTMesh<float>>& mesh);
void PutContent(twValueWriter& w, const vnGeometrieDef& shape);
void GetContent(twValueReader& r, misc::twAutoPointer<vnGeometrieDef>& shape);
void PutContent(twValueWriter& w, const vnFrameDef& frame);
void GetContent(twValueReader& r, misc::twAutoPointer<vnFrameDef>& frame);
void PutContent(twValueWriter& w, const vnMoveDef& move);
void GetContent(twValueReader& r, misc::twAutoPointer<vnMoveDef>& move);
void PutContent(twValueWriter& w, const vnKinematicNode& node);
void GetContent(twValueReader& r, misc::twAutoPointer<vnKinematicNode>& node);
void PutContent(twValueWriter& w, const cadcam::twTool& tool);
void GetContent(twValueReader& r, misc::twAutoPointer<cadcam::twTool>& tool);
void PutContent(twValueWriter& w, const cadcam::tw3dGeometry<double>& curve);
void GetContent(twValueReader& r, misc::twAutoPointer<cadcam::tw3dGeometry<double>>& curve);
void PutContent(twValueWriter& w, const vnContourList& contours);
void GetContent(twValueReader& r, misc::twAutoPointer<vnContourList>& contours);
void PutContent(twValueWriter& w, const vnPlaneDef& plane);
void GetContent(twValueReader& r, misc::twAutoPointer<vnPlaneDef>& plane);
void PutContent(twValueWriter& w, const vnRemainingStockAreaDef& area);
void GetContent(twValueReader& r, misc::twAutoPointer<vnRemainingStockAreaDef>& area);
// The event handler is the application's: only whether there is one is written, and none is read.
void PutContent(twValueWriter& w, const twVNEventHandler& handler);
void GetContent(twValueReader& r, misc::twAutoPointer<twVNEventHandler>& handler);

enum class SharedTag : std::uint8_t { Null = 0, Object = 1, Reference = 2 };

template <class T>
void Put(twValueWriter& w, const misc::twAutoPointer<T>& object) {
    if (object.IsNull()) {
        w.U8(static_cast<std::uint8_t>(SharedTag::Null));
        return;
    }
    if (w.WritingOnce()) {
        w.U8(static_cast<std::uint8_t>(SharedTag::Object));
        w.Objects().Pass();
        PutContent(w, *object);
        return;
    }
    if (const auto number = w.Objects().Find(object)) {
        w.U8(static_cast<std::uint8_t>(SharedTag::Reference));
        w.U32(*number);
        return;
    }
    w.U8(static_cast<std::uint8_t>(SharedTag::Object));
    w.Objects().Add(object);
    PutContent(w, *object);
}

template <class T>
void Get(twValueReader& r, misc::twAutoPointer<T>& object) {
    const std::uint64_t at = r.Offset();
    switch (static_cast<SharedTag>(r.U8())) {
    case SharedTag::Null:
        object.Reset();
        return;
    case SharedTag::Reference: {
        const std::uint32_t number = r.U32();
        const auto* known = r.Objects().template Get<T>(number);
        if (known == nullptr || known->IsNull())
            r.FailAt(at, L"a reference names object " + misc::ToString(number) +
                             L", which is not an earlier object of this kind");
        object = *known;
        return;
    }
    case SharedTag::Object: {
        // The object and its count block, roughly.
        r.Charge(at, sizeof(T) + 64);
        const std::uint32_t number = r.Objects().Reserve();
        misc::twAutoPointer<T> read;
        GetContent(r, read);
        r.Objects().Fill(number, read);
        object = read;
        return;
    }
    default:
        r.FailAt(at, L"an object begins with an unknown tag");
    }
}

// Results handed out by pointer: a flag, then the value.
template <class T>
void Put(twValueWriter& w, const T* value) {
    w.Bool(value != nullptr);
    if (value != nullptr)
        Put(w, *value);
}

template <class T>
void Put(twValueWriter& w, const std::vector<T>& values) {
    w.Count(values.size());
    for (const auto& value : values)
        Put(w, value);
}
template <class T>
void Get(twValueReader& r, std::vector<T>& values) {
    const std::size_t count = r.Items(MinimumBytes<T>(), sizeof(T));
    values.clear();
    // Room grows with the items read: the count alone may be a claim the data does not back.
    values.reserve(std::min<std::size_t>(count, 4096));
    for (std::size_t k = 0; k < count; ++k) {
        T value{};
        Get(r, value);
        values.push_back(std::move(value));
    }
}

} // namespace Vornal::io
