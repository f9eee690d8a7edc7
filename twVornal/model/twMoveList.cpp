/*
 * Packs each appended move into a fixed Record, optional side words and a shared orientation
 * table, and rebuilds the full move when asked. Append classifies the move and stores only the
 * values that differ from what Decode assumes: the previous end as start, an unchanged
 * orientation, and the default factor, kind and mode. It flags each stored value in the record's
 * pieces bits, and Decode reads those words back in the same order. Shape, PathLength and
 * Definition all start from Decode or the record. RemoveLast relies on Append only ever adding at
 * the ends of the tables.
 */
#include "twVornal/model/twMoveList.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace Vornal {

namespace {

using Point = cadcam::twTPoint3d<float>;

// Stored in two bits of the class byte, so the values must stay below 4.
enum class FrameClass : std::uint8_t { Linear = 0, Circular = 1, Helix = 2 };

// The side values a move may have, in the order they follow each other in the word table, with
// their sizes in words. The second frame is last: its size depends on its class.
enum Piece : std::uint16_t {
    StartPoint = 1 << 0,    // 3: the move does not start where the previous one ended
    ArcValues = 1 << 1,     // 6: centre, normal
    HelixValues = 1 << 2,   // 9: sweep, centre, normal, height change, radius change
    TurningAxis = 1 << 3,   // 3: other than (1, 0, 0)
    SpeedFactor = 1 << 4,   // 1: other than 1
    MoveKind = 1 << 5,      // 1: other than the default kind
    MillMode = 1 << 6,      // 1: other than 0
    NoSecondFrame = 1 << 7, // 0: a wire move without second frame
    SecondFrame = 1 << 8,   // 15, 21 or 24: a wire move's second frame other than the default one
};

// The bits of a record's class byte.
constexpr std::uint8_t kTypeMask = 0x03;
// The frame class sits in bits 2 and 3, above the two type bits; kTurns marks a move whose end
// orientation is the table entry after its start one.
constexpr int kFrameShift = 2;
constexpr std::uint8_t kFrameMask = 0x0C;
constexpr std::uint8_t kRapid = 0x10;
constexpr std::uint8_t kJump = 0x20;
constexpr std::uint8_t kTurns = 0x40;

// Turn moves with this axis store no axis words, and Decode returns it whenever the TurningAxis
// bit is absent.
const Point kNoTurningAxis{1.0f, 0.0f, 0.0f};

// Values compare by their bits: what is handed back is exactly what was handed over, -0 included.
template <class T>
bool SameBits(const T& a, const T& b) {
    // Two NaNs with identical bits count as equal here, while 0 and -0 do not.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The values of one frame.
struct FrameValues {
    FrameClass kind = FrameClass::Linear;
    Point start;
    Quaternion startOrientation;
    Point end;
    Quaternion endOrientation;
    Point centre;
    Point normal;
    float sweep = 0;
    float heightChange = 0;
    float radiusChange = 0;
};

// Any frame that casts to neither the circular nor the helix class is kept as Linear, with only
// its ends and orientations.
FrameValues Read(const vnFrameDef& frame) {
    FrameValues v;
    v.start = frame.startPosition;
    v.startOrientation = frame.startOrientation;
    v.end = frame.endPosition;
    v.endOrientation = frame.endOrientation;
    if (const auto* arc = dynamic_cast<const vnFrameDefCircular*>(&frame)) {
        v.kind = FrameClass::Circular;
        v.centre = arc->centre;
        v.normal = arc->normal;
    } else if (const auto* helix = dynamic_cast<const vnFrameDefHelix*>(&frame)) {
        v.kind = FrameClass::Helix;
        v.sweep = helix->sweepAngle;
        v.centre = helix->centre;
        v.normal = helix->normal;
        v.heightChange = helix->heightChange;
        v.radiusChange = helix->radiusChange;
    }
    return v;
}

void SetEnds(vnFrameDef& frame, const FrameValues& v) {
    frame.startPosition = v.start;
    frame.startOrientation = v.startOrientation;
    frame.endPosition = v.end;
    frame.endOrientation = v.endOrientation;
}

misc::twAutoPointer<vnFrameDef> NewFrame(const FrameValues& v) {
    vnFrameDef* frame = nullptr;
    switch (v.kind) {
    case FrameClass::Linear:
        frame = new vnFrameDefLinear;
        break;
    case FrameClass::Circular:
        frame = new vnFrameDefCircular(v.centre, v.normal);
        break;
    case FrameClass::Helix:
        frame = new vnFrameDefHelix(v.sweep, v.centre, v.normal, v.heightChange, v.radiusChange);
        break;
    }
    misc::twAutoPointer<vnFrameDef> shared(frame);
    SetEnds(*frame, v);
    return shared;
}

// Calls use with the frame built on the stack: the kernels ask for paths move by move.
template <class Use>
auto WithFrame(const FrameValues& v, Use use) {
    // Each branch returns use's result, so use must give the same type for every frame class;
    // Linear falls through to the code after the switch.
    switch (v.kind) {
    case FrameClass::Circular: {
        vnFrameDefCircular frame(v.centre, v.normal);
        SetEnds(frame, v);
        return use(frame);
    }
    case FrameClass::Helix: {
        vnFrameDefHelix frame(v.sweep, v.centre, v.normal, v.heightChange, v.radiusChange);
        SetEnds(frame, v);
        return use(frame);
    }
    case FrameClass::Linear:
        break;
    }
    vnFrameDefLinear frame;
    SetEnds(frame, v);
    return use(frame);
}

// ---- Words ----

void Put(std::vector<std::uint32_t>& words, float value) {
    // Floats are stored as their raw bits, which Float reads back unchanged.
    words.push_back(std::bit_cast<std::uint32_t>(value));
}
void Put(std::vector<std::uint32_t>& words, const Point& p) {
    for (float value : {p.x, p.y, p.z})
        Put(words, value);
}
void Put(std::vector<std::uint32_t>& words, const Quaternion& q) {
    for (float value : {q.w, q.x, q.y, q.z})
        Put(words, value);
}

// Reads the words of one move in order.
class WordReader {
public:
    explicit WordReader(const std::uint32_t* at) : at_(at) {}
    // There is no bounds check: a reader must take exactly the words the pieces flags say were
    // written, in the same order.
    std::uint32_t Word() { return *at_++; }
    float Float() { return std::bit_cast<float>(Word()); }
    Point ReadPoint() {
        Point p;
        p.x = Float();
        p.y = Float();
        p.z = Float();
        return p;
    }
    Quaternion ReadQuaternion() {
        Quaternion q;
        q.w = Float();
        q.x = Float();
        q.y = Float();
        q.z = Float();
        return q;
    }

private:
    const std::uint32_t* at_;
};

void PutArc(std::vector<std::uint32_t>& words, const FrameValues& v) {
    Put(words, v.centre);
    Put(words, v.normal);
}
void PutHelix(std::vector<std::uint32_t>& words, const FrameValues& v) {
    Put(words, v.sweep);
    Put(words, v.centre);
    Put(words, v.normal);
    Put(words, v.heightChange);
    Put(words, v.radiusChange);
}
void GetArc(WordReader& r, FrameValues& v) {
    v.centre = r.ReadPoint();
    v.normal = r.ReadPoint();
}
void GetHelix(WordReader& r, FrameValues& v) {
    v.sweep = r.Float();
    v.centre = r.ReadPoint();
    v.normal = r.ReadPoint();
    v.heightChange = r.Float();
    v.radiusChange = r.Float();
}

// A whole frame, for the rare second frame of a wire move.
void PutFrame(std::vector<std::uint32_t>& words, const FrameValues& v) {
    // The class word comes first, so GetFrame knows whether 0, 6 or 9 parameter words follow the
    // 14 words of positions and orientations.
    words.push_back(static_cast<std::uint32_t>(v.kind));
    Put(words, v.start);
    Put(words, v.startOrientation);
    Put(words, v.end);
    Put(words, v.endOrientation);
    if (v.kind == FrameClass::Circular)
        PutArc(words, v);
    else if (v.kind == FrameClass::Helix)
        PutHelix(words, v);
}
FrameValues GetFrame(WordReader& r) {
    FrameValues v;
    v.kind = static_cast<FrameClass>(r.Word());
    v.start = r.ReadPoint();
    v.startOrientation = r.ReadQuaternion();
    v.end = r.ReadPoint();
    v.endOrientation = r.ReadQuaternion();
    if (v.kind == FrameClass::Circular)
        GetArc(r, v);
    else if (v.kind == FrameClass::Helix)
        GetHelix(r, v);
    return v;
}

// A Linear frame whose points and orientations are bit-equal to default-constructed ones needs no
// words, because Decode's Values already holds such a second frame.
bool IsDefaultSecondFrame(const FrameValues& v) {
    return v.kind == FrameClass::Linear && SameBits(v.start, Point{}) && SameBits(v.end, Point{}) &&
           SameBits(v.startOrientation, Quaternion{}) && SameBits(v.endOrientation, Quaternion{});
}

} // namespace

// One move with every value, as handed over.
struct twMoveList::Values {
    twMoveShape::Type type = twMoveShape::Type::Mill;
    FrameValues frame;
    bool hasSecondFrame = true;
    FrameValues secondFrame;
    Point turningAxis = kNoTurningAxis;
    float speedFactor = 1.0f;
    std::int32_t kind = vnMoveDef::KindDefault;
    std::int32_t mode = 0;
    bool rapid = false;
    bool jump = false;
};

void twMoveList::RemoveLast() {
    if (records_.empty())
        return;
    // The record's extra offset is where its side words began, so shrinking to it drops exactly
    // those words.
    words_.resize(records_.back().extra);
    records_.pop_back();
    // Appending adds orientations only past those the move before it ends with.
    std::size_t kept = 0;
    if (!records_.empty()) {
        const Record& last = records_.back();
        // For example, if the new last move's start orientation is entry 4 and it turns, entries
        // 0..5 stay and anything the removed move added is dropped.
        kept = last.orientation + 1u + ((last.classes & kTurns) != 0 ? 1u : 0u);
    }
    orientations_.resize(kept);
}

// The largest side record is a wire move with a helix frame and a helix second frame, plus a start
// point, speed factor and kind. It takes 3 + 9 + 1 + 1 + 24 = 38 words, within the 40 checked
// below.
void twMoveList::Append(const vnMoveDef& move, double duration) {
    // The tables are indexed with 32 bits; a move adds at most two orientations and 40 words.
    if (orientations_.size() > UINT32_MAX - 2 || words_.size() > UINT32_MAX - 40)
        throw std::length_error("the moves of one operation fill their tables");
    Values v;
    const misc::twAutoPointer<vnFrameDef> frame = move.GetFrame();
    if (frame.IsNull())
        throw std::logic_error("a move without frame cannot be kept");
    v.frame = Read(*frame);
    // A move that casts to none of the three classes keeps type Mill with mode 0.
    if (const auto* turn = dynamic_cast<const vnMoveDefTurn*>(&move)) {
        v.type = twMoveShape::Type::Turn;
        v.turningAxis = turn->direction;
    } else if (const auto* wire = dynamic_cast<const vnMoveDefWire*>(&move)) {
        v.type = twMoveShape::Type::Wire;
        v.hasSecondFrame = !wire->secondFrame.IsNull();
        if (v.hasSecondFrame)
            v.secondFrame = Read(*wire->secondFrame);
    } else if (const auto* mill = dynamic_cast<const vnMoveDefMill*>(&move)) {
        v.mode = mill->mode;
    }

    Record record;
    record.endX = v.frame.end.x;
    record.endY = v.frame.end.y;
    record.endZ = v.frame.end.z;
    // End times are running sums in double; the record keeps the duration only as a float, which
    // Definition hands back.
    record.end = (records_.empty() ? 0.0 : records_.back().end) + duration;
    record.duration = static_cast<float>(duration);
    record.classes = static_cast<std::uint8_t>(static_cast<std::uint8_t>(v.type) |
                                               (static_cast<std::uint8_t>(v.frame.kind) << kFrameShift) |
                                               (move.rapid ? kRapid : 0) | (move.jump ? kJump : 0));

    // Orientations: a move that keeps the one before it adds nothing.
    if (orientations_.empty() || !SameBits(orientations_.back(), v.frame.startOrientation))
        orientations_.push_back(v.frame.startOrientation);
    // For example, moves q1→q1, q1→q2 and q2→q2 give the table [q1, q2] with start indexes 0, 0
    // and 1, and only the middle move is flagged as turning.
    record.orientation = static_cast<std::uint32_t>(orientations_.size() - 1);
    if (!SameBits(v.frame.startOrientation, v.frame.endOrientation)) {
        orientations_.push_back(v.frame.endOrientation);
        record.classes |= kTurns;
    }

    record.extra = static_cast<std::uint32_t>(words_.size());
    // The first move compares its start with a default point, which Decode also assumes for move
    // 0.
    const Point previous =
        records_.empty() ? Point{} : Point{records_.back().endX, records_.back().endY, records_.back().endZ};
    std::uint16_t pieces = 0;
    if (!SameBits(v.frame.start, previous)) {
        pieces |= StartPoint;
        Put(words_, v.frame.start);
    }
    if (v.frame.kind == FrameClass::Circular) {
        pieces |= ArcValues;
        PutArc(words_, v.frame);
    } else if (v.frame.kind == FrameClass::Helix) {
        pieces |= HelixValues;
        PutHelix(words_, v.frame);
    }
    if (v.type == twMoveShape::Type::Turn && !SameBits(v.turningAxis, kNoTurningAxis)) {
        pieces |= TurningAxis;
        Put(words_, v.turningAxis);
    }
    if (!SameBits(move.speedFactor, 1.0f)) {
        pieces |= SpeedFactor;
        Put(words_, move.speedFactor);
    }
    if (move.kind != vnMoveDef::KindDefault) {
        pieces |= MoveKind;
        words_.push_back(static_cast<std::uint32_t>(move.kind));
    }
    if (v.mode != 0) {
        pieces |= MillMode;
        words_.push_back(static_cast<std::uint32_t>(v.mode));
    }
    if (v.type == twMoveShape::Type::Wire && !v.hasSecondFrame) {
        pieces |= NoSecondFrame;
    } else if (v.type == twMoveShape::Type::Wire && !IsDefaultSecondFrame(v.secondFrame)) {
        pieces |= SecondFrame;
        PutFrame(words_, v.secondFrame);
    }
    record.pieces = pieces;
    // The record goes in last, after its side words and orientations.
    records_.push_back(record);
}

// Reads the pieces in the order Append wrote them. A move without a StartPoint word starts at the
// previous record's end, or at the default point for move 0. Its end orientation is the next entry
// only when kTurns is set. An index past the end makes at throw std::out_of_range.
twMoveList::Values twMoveList::Decode(std::size_t move) const {
    const Record& record = records_.at(move);
    Values v;
    v.type = static_cast<twMoveShape::Type>(record.classes & kTypeMask);
    v.frame.kind = static_cast<FrameClass>((record.classes & kFrameMask) >> kFrameShift);
    v.rapid = (record.classes & kRapid) != 0;
    v.jump = (record.classes & kJump) != 0;
    v.frame.end = {record.endX, record.endY, record.endZ};
    v.frame.startOrientation = orientations_[record.orientation];
    v.frame.endOrientation = orientations_[record.orientation + ((record.classes & kTurns) != 0 ? 1 : 0)];
    if (move > 0) {
        const Record& before = records_[move - 1];
        v.frame.start = {before.endX, before.endY, before.endZ};
    }
    WordReader r(words_.data() + record.extra);
    if (record.pieces & StartPoint)
        v.frame.start = r.ReadPoint();
    if (record.pieces & ArcValues)
        GetArc(r, v.frame);
    if (record.pieces & HelixValues)
        GetHelix(r, v.frame);
    if (record.pieces & TurningAxis)
        v.turningAxis = r.ReadPoint();
    if (record.pieces & SpeedFactor)
        v.speedFactor = r.Float();
    if (record.pieces & MoveKind)
        v.kind = static_cast<std::int32_t>(r.Word());
    if (record.pieces & MillMode)
        v.mode = static_cast<std::int32_t>(r.Word());
    if (record.pieces & NoSecondFrame)
        v.hasSecondFrame = false;
    if (record.pieces & SecondFrame)
        v.secondFrame = GetFrame(r);
    return v;
}

// Binary search on the running end times, which are ascending while durations are not negative.
// With ends 1, 3, 3, 5, time 3 gives index 1 and time 6 gives 4, which is size().
std::size_t twMoveList::FirstEndingFrom(double time) const {
    return static_cast<std::size_t>(std::lower_bound(records_.begin(), records_.end(), time,
                                                     [](const Record& r, double t) { return r.end < t; }) -
                                    records_.begin());
}

bool twMoveList::IsRapid(std::size_t move) const {
    return (records_.at(move).classes & kRapid) != 0;
}

bool twMoveList::IsJump(std::size_t move) const {
    return (records_.at(move).classes & kJump) != 0;
}

twMoveShape::Type twMoveList::Type(std::size_t move) const {
    return static_cast<twMoveShape::Type>(records_.at(move).classes & kTypeMask);
}

twMoveShape twMoveList::Shape(std::size_t move) const {
    const Values v = Decode(move);
    misc::twstring why;
    // The inner WithFrame builds the second frame only for a wire move that has one; both frames
    // live on the stack just for the ReadMoveShape call.
    std::optional<twMoveShape> shape = WithFrame(v.frame, [&](const vnFrameDef& frame) {
        if (v.type != twMoveShape::Type::Wire || !v.hasSecondFrame)
            return ReadMoveShape(v.type, &frame, nullptr, v.turningAxis, v.speedFactor, why);
        return WithFrame(v.secondFrame, [&](const vnFrameDef& second) {
            return ReadMoveShape(v.type, &frame, &second, v.turningAxis, v.speedFactor, why);
        });
    });
    // Only moves that read are kept, and they read back as they were.
    if (!shape)
        throw std::logic_error("a kept move no longer reads: " + misc::ToUtf8(why));
    return std::move(*shape);
}

double twMoveList::PathLength(std::size_t move) const {
    const Record& record = records_.at(move);
    // Arcs and helices need the built path; a straight move's length is the distance from its
    // start to its end, read the same way Decode reads them.
    if (static_cast<FrameClass>((record.classes & kFrameMask) >> kFrameShift) != FrameClass::Linear)
        return Shape(move).path.Length();
    Point start{};
    if (record.pieces & StartPoint) {
        // When stored, the start point is always the first of the side words, so reading three
        // words from extra is enough.
        WordReader r(words_.data() + record.extra);
        start = r.ReadPoint();
    } else if (move > 0) {
        const Record& before = records_[move - 1];
        start = {before.endX, before.endY, before.endZ};
    }
    return math::Length(math::ToVec(Point{record.endX, record.endY, record.endZ}) - math::ToVec(start));
}

misc::twAutoPointer<vnMoveDef> twMoveList::Definition(std::size_t move) const {
    const Values v = Decode(move);
    vnMoveDef* made = nullptr;
    misc::twAutoPointer<vnFrameDef> frame = NewFrame(v.frame);
    switch (v.type) {
    case twMoveShape::Type::Turn: {
        auto* turn = new vnMoveDefTurn(std::move(frame));
        turn->direction = v.turningAxis;
        made = turn;
        break;
    }
    case twMoveShape::Type::Wire:
        made = new vnMoveDefWire(std::move(frame), v.hasSecondFrame ? NewFrame(v.secondFrame)
                                                                    : misc::twAutoPointer<vnFrameDef>());
        break;
    case twMoveShape::Type::Mill: {
        auto* mill = new vnMoveDefMill(std::move(frame));
        mill->mode = v.mode;
        made = mill;
        break;
    }
    }
    misc::twAutoPointer<vnMoveDef> shared(made);
    made->speedFactor = v.speedFactor;
    made->rapid = v.rapid;
    made->jump = v.jump;
    made->kind = v.kind;
    // The duration comes from the stored float, and the end time is the double sum narrowed to
    // float, so both may differ slightly from what Append received.
    made->duration = records_[move].duration;
    made->endTime = static_cast<float>(records_[move].end);
    return shared;
}

// A move that starts where the last one ended, keeps its orientation and has only default values
// adds just its record.
std::size_t twMoveList::LeastBytesPerMove() {
    return sizeof(Record);
}

// Counts every side word the move's classes could need, whatever its values. A mill move with a
// linear frame gives 6 words; a turn move with a helix frame gives 6 + 9 + 3 = 18.
std::size_t twMoveList::MostBytesFor(const vnMoveDef& move) {
    auto arcWords = [](const vnFrameDef* frame) -> std::size_t {
        if (dynamic_cast<const vnFrameDefCircular*>(frame) != nullptr)
            return 6;
        return dynamic_cast<const vnFrameDefHelix*>(frame) != nullptr ? 9 : 0;
    };
    // A start point, a speed factor, a kind and a mill mode.
    std::size_t words = 3 + 1 + 1 + 1 + arcWords(move.GetFrame().Get());
    if (dynamic_cast<const vnMoveDefTurn*>(&move) != nullptr)
        words += 3;
    // A second frame adds its class word, two points and two orientations, plus its own arc words.
    if (const auto* wire = dynamic_cast<const vnMoveDefWire*>(&move);
        wire != nullptr && !wire->secondFrame.IsNull())
        words += 1 + 3 + 4 + 3 + 4 + arcWords(wire->secondFrame.Get());
    // The tables grow by doubling: what they reserve may be as much again as what they hold.
    return sizeof(Record) + 2 * (2 * sizeof(Quaternion) + words * sizeof(std::uint32_t));
}

// A deque reports no reserve, so the records count by size while the two vectors count by
// capacity.
std::uint64_t twMoveList::MemoryBytes() const {
    return records_.size() * sizeof(Record) + orientations_.capacity() * sizeof(Quaternion) +
           words_.capacity() * sizeof(std::uint32_t);
}

} // namespace Vornal
