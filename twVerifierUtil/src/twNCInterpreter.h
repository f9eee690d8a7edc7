#pragma once

#include "twNCInstruction.h"

namespace VerifierUtil {

// The sink to which the translator hands every completed instruction, one handler per instruction
// type. A handler reports failure only by throwing; the exception leaves through the byte feed.
// The order of the handlers is part of the interface and is not the type order: implementations keep
// it, and a derived class adds its own virtual operations after the last handler.
class twNCInterpreter {
public:
    virtual void ProcessAdditiveBox(const twAdditiveBoxInstruction& instruction) = 0;
    virtual void
    ProcessEccentricToolSpindleMode(const twEccentricToolSpindleModeInstruction& instruction) = 0;
    virtual void ProcessWirePlanes(const twWirePlanesInstruction& instruction) = 0;
    virtual void ProcessCollisionMeshSafety(const twCollisionMeshSafetyInstruction& instruction) = 0;
    virtual void ProcessAddCollisionMesh(const twAddCollisionMeshInstruction& instruction) = 0;
    virtual void ProcessMaxMoveLength(const twMaxMoveLengthInstruction& instruction) = 0;
    virtual void ProcessTurningSpindleMode(const twTurningSpindleModeInstruction& instruction) = 0;
    virtual void ProcessEngagementPrecisionDef(const twEngagementPrecisionDefInstruction& instruction) = 0;
    virtual void ProcessEngagementOutputFileDef(const twEngagementOutputFileDefInstruction& instruction) = 0;
    virtual void ProcessTurningRotaryAxis(const twTurningRotaryAxisInstruction& instruction) = 0;
    virtual void ProcessFileTargetDef(const twFileTargetDefInstruction& instruction) = 0;
    virtual void ProcessFileSubstractStock(const twFileSubstractStockInstruction& instruction) = 0;
    virtual void ProcessFileCombineStock(const twFileCombineStockInstruction& instruction) = 0;
    virtual void ProcessFileCollisionDef(const twFileCollisionDefInstruction& instruction) = 0;
    virtual void ProcessWireToolDef(const twWireToolDefInstruction& instruction) = 0;
    virtual void ProcessGenericToolDef(const twGenericToolDefInstruction& instruction) = 0;
    virtual void ProcessGenericLatheToolDef(const twGenericLatheToolDefInstruction& instruction) = 0;
    virtual void ProcessTrapezLatheToolDef(const twTrapezLatheToolDefInstruction& instruction) = 0;
    virtual void ProcessDrillLatheToolDef(const twDrillLatheToolDefInstruction& instruction) = 0;
    virtual void ProcessDiamondLatheToolDef(const twDiamondLatheToolDefInstruction& instruction) = 0;
    virtual void ProcessCylinderLatheToolDef(const twCylinderLatheToolDefInstruction& instruction) = 0;
    virtual void ProcessArcMove(const twArcMoveInstruction& instruction) = 0;
    virtual void ProcessMove(const twMoveInstruction& instruction) = 0;
    virtual void ProcessBasicToolDef(const twBasicToolDefInstruction& instruction) = 0;
    virtual void ProcessProfileStockDef(const twProfileStockDefInstruction& instruction) = 0;
    virtual void ProcessFileStockDef(const twFileStockDefInstruction& instruction) = 0;
    virtual void ProcessCylinderStockDef(const twCylinderStockDefInstruction& instruction) = 0;
    virtual void ProcessCubeStockDef(const twCubeStockDefInstruction& instruction) = 0;

protected:
    twNCInterpreter() = default;
    twNCInterpreter(const twNCInterpreter&) = default;
    twNCInterpreter& operator=(const twNCInterpreter&) = default;
    // Not virtual, so that the handlers keep the first slots; an interpreter is never deleted
    // through this interface.
    ~twNCInterpreter() = default;
};

} // namespace VerifierUtil
