#pragma once

// An interface object whose every operation throws misc::twException naming the operation: a test
// double derives from it and overrides only what its test needs, so a call the test did not plan
// for fails loudly.

#include "twVornalInterface/twVornalOperations.h"

#include "misc/twException.h"

class twStubVornal : public Vornal::twVornalRelay<twStubVornal> {
public:
    // The interface's types, for doubles written outside its namespace.
    using vnProcessID = Vornal::vnProcessID;
    using vnOperationID = Vornal::vnOperationID;
    using vnMoveID = Vornal::vnMoveID;
    using vnNodeID = Vornal::vnNodeID;
    using vnToolID = Vornal::vnToolID;
    using vnMeshChainID = Vornal::vnMeshChainID;
    using vnChainElementID = Vornal::vnChainElementID;
    using vnChannelID = Vornal::vnChannelID;
    using vnWorkpieceID = Vornal::vnWorkpieceID;
    using vnOrigin = Vornal::vnOrigin;
    using vnToolList = Vornal::vnToolList;
    using vnMoveDef = Vornal::vnMoveDef;
    using vnSynchronousPosition = Vornal::vnSynchronousPosition;
    using vnWorkpieceSettings = Vornal::vnWorkpieceSettings;
    using vnGeometrieDef = Vornal::vnGeometrieDef;
    using vnFixtureList = Vornal::vnFixtureList;
    using vnKinematicNode = Vornal::vnKinematicNode;
    using vnColor = Vornal::vnColor;
    using vnColorList = Vornal::vnColorList;
    using vnDrawSettings = Vornal::vnDrawSettings;
    using vnWindowPoint = Vornal::vnWindowPoint;
    using vnContourListPointer = Vornal::vnContourListPointer;
    using vnContourList = Vornal::vnContourList;
    using vnPlaneDef = Vornal::vnPlaneDef;
    using vnRemainingStockAreaDef = Vornal::vnRemainingStockAreaDef;
    using twVNEventHandler = Vornal::twVNEventHandler;

private:
    friend Vornal::twVornalRelay<twStubVornal>;

    template <auto Member, class... Args>
    [[noreturn]] typename Vornal::twMemberTraits<decltype(Member)>::Result Relay(Args&...) const {
        throw misc::twException(
            0, L"not faked: " + misc::FromUtf8(Vornal::kOperationNames[Vornal::kOperationNumber<Member>]));
    }
};
