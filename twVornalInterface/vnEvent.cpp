/*
 * Reads a collision party's identifier by its kind, and stores the adapter's seven question flags,
 * one per event kind, each with a plain setter and getter.
 */
#include "twVornalInterface/vnEvent.h"

namespace Vornal {

// Only a stock party carries a process identifier; any other kind, KindNone included, gives -1.
vnProcessID vnCollisionObject::GetProcessID() const {
    return vnProcessID(kind == KindStock ? id : -1);
}

vnToolID vnCollisionObject::GetToolID() const {
    return vnToolID(kind == KindTool ? id : -1);
}

// Both chain kinds keep the chain in id, and a chain element adds its index in elementId: kind 7,
// id 3, elementId 5 gives chain 3, element 5 and tool -1.
vnMeshChainID vnCollisionObject::GetMeshChainID() const {
    return vnMeshChainID(kind == KindMeshChain || kind == KindChainElement ? id : -1);
}

vnChainElementID vnCollisionObject::GetChainElementID() const {
    return vnChainElementID(kind == KindChainElement ? elementId : -1);
}

} // namespace Vornal

void twVNSimulationCallbackAdapter::SetFlag0(bool flag) {
    flag0_ = flag;
}
bool twVNSimulationCallbackAdapter::GetFlag0() const {
    return flag0_;
}
void twVNSimulationCallbackAdapter::SetFlag1(bool flag) {
    flag1_ = flag;
}
bool twVNSimulationCallbackAdapter::GetFlag1() const {
    return flag1_;
}
void twVNSimulationCallbackAdapter::SetFlag2(bool flag) {
    flag2_ = flag;
}
bool twVNSimulationCallbackAdapter::GetFlag2() const {
    return flag2_;
}
void twVNSimulationCallbackAdapter::SetFlag3(bool flag) {
    flag3_ = flag;
}
bool twVNSimulationCallbackAdapter::GetFlag3() const {
    return flag3_;
}
void twVNSimulationCallbackAdapter::SetFlag4(bool flag) {
    flag4_ = flag;
}
bool twVNSimulationCallbackAdapter::GetFlag4() const {
    return flag4_;
}
void twVNSimulationCallbackAdapter::SetFlag5(bool flag) {
    flag5_ = flag;
}
bool twVNSimulationCallbackAdapter::GetFlag5() const {
    return flag5_;
}
void twVNSimulationCallbackAdapter::SetFlag6(bool flag) {
    flag6_ = flag;
}
bool twVNSimulationCallbackAdapter::GetFlag6() const {
    return flag6_;
}
