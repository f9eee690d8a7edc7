/*
 * Implements the value classes shared with the simulation library: signed identifier comparisons,
 * a colour list whose lookup wraps large keys, origins held as a position plus an unnormalised
 * quaternion, synchronous positions whose time never goes below 0, and a time-keyed origin map.
 * GetOrigin and GetPreviousOrigin rely on FindLastBefore and on the two function-local defaults at
 * the end, which they return when no entry applies.
 */
#include "twVornalInterface/vnTypes.h"

#include "misc/twException.h"

#include <cmath>
#include <numbers>

namespace Vornal {

int vnID::GetID() const {
    return id_;
}
void vnID::SetID(int id) {
    id_ = id;
}
// The self-check skips a pointless write when an identifier is assigned to itself.
vnID& vnID::Assign(const vnID& other) {
    if (this != &other)
        id_ = other.id_;
    return *this;
}
bool vnID::IsEqual(int value) const {
    return id_ == value;
}
bool vnID::IsEqual(const vnID& other) const {
    return id_ == other.id_;
}
bool vnID::IsNotEqual(int value) const {
    return id_ != value;
}
bool vnID::IsNotEqual(const vnID& other) const {
    return id_ != other.id_;
}
bool vnID::IsLess(int value) {
    return id_ < value;
}
bool vnID::IsLess(int value) const {
    return id_ < value;
}
bool vnID::IsLess(const vnID& other) const {
    return id_ < other.id_;
}
bool vnID::IsGreater(int value) {
    return id_ > value;
}
bool vnID::IsGreater(int value) const {
    return id_ > value;
}
bool vnID::IsGreater(const vnID& other) const {
    return id_ > other.id_;
}
bool vnID::IsLessOrEqual(int value) {
    return id_ <= value;
}
bool vnID::IsLessOrEqual(int value) const {
    return id_ <= value;
}
bool vnID::IsLessOrEqual(const vnID& other) const {
    return id_ <= other.id_;
}
bool vnID::IsGreaterOrEqual(int value) {
    return id_ >= value;
}
bool vnID::IsGreaterOrEqual(int value) const {
    return id_ >= value;
}
bool vnID::IsGreaterOrEqual(const vnID& other) const {
    return id_ >= other.id_;
}

vnColor::~vnColor() = default;

vnColorList::~vnColorList() = default;

int vnColorList::AddColor(float key, vnColor color) {
    entries_.push_back(Entry{key, color});
    // The index is the size after the push minus one, so the first colour added gets 0.
    return static_cast<int>(entries_.size()) - 1;
}

const vnColor& vnColorList::GetColor(float key) const {
    if (entries_.empty())
        throw misc::twException(13, L"Colorlist empty.");
    if (std::isnan(key))
        throw misc::twException(13, L"Colorlist: the key is not a number.");
    // Entries are searched in the order added, not sorted by key, so an earlier entry with a
    // larger key hides later ones.
    for (const Entry& entry : entries_) {
        if (entry.key >= key)
            return entry.color;
    }
    // Above every key. The key is wrapped by the period in one step: subtracting the period one at
    // a time would take millions of steps for large keys and stalls for good where the float's
    // spacing exceeds the period.
    const double period = static_cast<double>(entries_.back().key) + 1.0;
    // The negated test also rejects a NaN period, and an infinite key cannot be reduced by fmod.
    if (!(period > 0.0) || !std::isfinite(key))
        throw misc::twException(13, L"Colorlist: the key " + misc::ToString(key) +
                                        L" cannot be wrapped by the last key + 1 (" + misc::ToString(period) +
                                        L").");
    // The highest key is searched for separately, because the order of the keys is not checked.
    double highest = entries_.front().key;
    for (const Entry& entry : entries_)
        highest = std::max(highest, static_cast<double>(entry.key));
    // The wrapped key is the one of key - n * period (n the smallest count that reaches an entry)
    // that lies in (highest - period, highest]; fmod is exact, so only the final shift rounds.
    double wrapped = std::fmod(static_cast<double>(key), period);
    // Worked example with keys 0..23 and key 47.5: fmod gives 23.5, floor((23 - 23.5) / 24) is -1,
    // so wrapped is -0.5 and the entry with key 0 is returned. Key 30 gives 6 and the shift is 0.
    wrapped += std::floor((highest - wrapped) / period) * period;
    // This catches rounding in the shift that leaves the value just above the highest key.
    if (wrapped > highest)
        wrapped -= period;
    for (const Entry& entry : entries_) {
        if (static_cast<double>(entry.key) >= wrapped)
            return entry.color;
    }
    // Once wrapped is no higher than the highest key, the entry holding that key already passes
    // the test above; this return covers keys that do not compare that way.
    return entries_.back().color;
}

vnOrigin::vnOrigin(const cadcam::twTPoint3d<float>& p, float angleDegrees,
                   const cadcam::twTPoint3d<float>& axis)
    : position(p), rotation(QuaternionFromAxisAngle(angleDegrees, axis)) {}

vnOrigin::~vnOrigin() = default;

// AddOrigin copies origins through this record, so only the seven floats are kept.
vnOriginRecord vnOrigin::GetOrigin() const {
    return vnOriginRecord{position, rotation};
}

void vnOrigin::SetOrigin(const vnOriginRecord& record) {
    position = record.position;
    rotation = record.rotation;
}

cadcam::twTPoint3d<float> vnOrigin::GetRotationAxis() const {
    return QuaternionAxis(rotation);
}

// The factor is 360 / pi, which turns the half angle in radians into the full angle in degrees.
// For example, w = 0 and |v| = 1 give a polar angle of pi/2, which becomes 180.
float vnOrigin::GetRotationAngle() const {
    const float vectorLength =
        std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z);
    // Twice the half angle, in degrees, with the factor rounded to a float as the readers expect.
    const float factor = 180.0f / static_cast<float>(std::numbers::pi / 2.0);
    return PolarAngle(vectorLength, rotation.w) * factor;
}

cadcam::twTPoint3d<float> vnOrigin::GetZAxis() const {
    return RotateByQuaternion(rotation, {0.0f, 0.0f, 1.0f});
}

cadcam::tw3dMatrix<float> vnOrigin::GetMatrix() const {
    const auto x = RotateByQuaternion(rotation, {1.0f, 0.0f, 0.0f});
    const auto y = RotateByQuaternion(rotation, {0.0f, 1.0f, 0.0f});
    const auto z = RotateByQuaternion(rotation, {0.0f, 0.0f, 1.0f});
    return cadcam::tw3dMatrix<float>({x.x, y.x, z.x, position.x, //
                                      x.y, y.y, z.y, position.y, //
                                      x.z, y.z, z.z, position.z, //
                                      0.0f, 0.0f, 0.0f, 1.0f});
}

// A time of -0.5 is stored as 0, so every position lies at time 0 or later.
vnSynchronousPosition::vnSynchronousPosition(float time) : time_(time < 0.0f ? 0.0f : time) {}

void vnSynchronousPosition::SetPosition(float time) {
    time_ = time < 0.0f ? 0.0f : time;
}
float vnSynchronousPosition::GetPosition() {
    return time_;
}
// The double is narrowed to float first, so the float setter's clamp applies to it as well.
void vnSynchronousPosition::SetPosition(double time) {
    SetPosition(static_cast<float>(time));
}
float vnSynchronousPosition::GetPosition() const {
    return time_;
}
void vnSynchronousPosition::SetFlag1(bool flag) {
    flag1 = flag;
}
bool vnSynchronousPosition::GetFlag1() const {
    return flag1;
}
void vnSynchronousPosition::SetOperationIDs(std::vector<vnOperationID> operations) {
    operations_ = std::move(operations);
}
const std::vector<vnOperationID>& vnSynchronousPosition::GetOperationIDs() const {
    return operations_;
}
void vnSynchronousPosition::SetFlag3(bool flag) {
    flag3 = flag;
}
bool vnSynchronousPosition::GetFlag3() const {
    return flag3;
}

// The static is built on first use, and every caller gets a reference to that one instance.
const vnSynchronousPosition& DefaultSynchronousPosition() {
    static const vnSynchronousPosition position(0.0f);
    return position;
}

const vnOrigin& DefaultOrigin() {
    static const vnOrigin origin;
    return origin;
}

// The removal comes first because emplace keeps an existing entry of the same time instead of
// replacing it. The stored value is rebuilt from the origin's record, so it is always a plain
// vnOrigin.
void vnOriginListWrapper::AddOrigin(const vnSynchronousPosition& position, const vnOrigin& origin) {
    RemoveOrigin(position);
    origins_.emplace(position, vnOrigin(origin.GetOrigin()));
}

// Building the key clamps a negative time to 0 before the exact lookup.
const vnOrigin& vnOriginListWrapper::GetOrigin(float time) const {
    const vnSynchronousPosition key(time);
    if (HasOrigin(key))
        return FindOrigin(key);
    // The qualified call always runs this class's GetPreviousOrigin, even where a derived class
    // overrides it.
    return vnOriginListWrapper::GetPreviousOrigin(time);
}

// Entries exist at 0 and 5: time 3 finds the key at 0, and so does time 0 through the default key.
// If the only entry is at 5, time 3 gets the default key, has no entry for it and falls back to
// DefaultOrigin.
const vnOrigin& vnOriginListWrapper::GetPreviousOrigin(float time) const {
    const vnSynchronousPosition& before = FindLastBefore(time);
    if (HasOrigin(before))
        return FindOrigin(before);
    return DefaultOrigin();
}

void vnOriginListWrapper::RemoveOrigin(const vnSynchronousPosition& position) {
    origins_.erase(position);
}

bool vnOriginListWrapper::HasOrigin(const vnSynchronousPosition& position) const {
    return origins_.find(position) != origins_.end();
}

std::size_t vnOriginListWrapper::GetCount() const {
    return origins_.size();
}

void vnOriginListWrapper::Clear() {
    origins_.clear();
}

const vnOrigin& vnOriginListWrapper::FindOrigin(const vnSynchronousPosition& position) const {
    const auto found = origins_.find(position);
    if (found == origins_.end())
        throw misc::twException(0, L"FindOrigin() : The given synchronous position is not in the list.");
    return found->second;
}

const vnSynchronousPosition& vnOriginListWrapper::FindLastBefore(float time) const {
    // Walking backwards from the latest time, the first hit is the last entry strictly before the
    // asked time.
    for (auto entry = origins_.rbegin(); entry != origins_.rend(); ++entry) {
        if (entry->first.GetPosition() < time)
            return entry->first;
    }
    return DefaultSynchronousPosition();
}

} // namespace Vornal

// The value is the identifier's raw integer, -1 when it is unset.
int GetIntValue(const Vornal::vnID& id) {
    return id.GetID();
}

SimulationIndex::~SimulationIndex() = default;
