/*
 * Serves as a test double for the NC interpreter. Each Process override appends a Record holding a
 * slot number unique to that override, from 0 to 27, and a copy of the instruction it was handed.
 * Tests then read `records` in order to check both which handler ran and what it received. `Get`
 * lets a test take a typed view of one record without crashing when the record is missing or holds
 * another type.
 */
#pragma once

#include "twNCInterpreter.h"
#include "twNCTranslatorActions.h"

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

// Records every instruction handed on: the handler slot that received it and a copy.
class RecordingSink : public VerifierUtil::twNCInterpreter {
public:
    // Pairs the handler that fired with the instruction it received; the slot alone tells two
    // records of one type apart from records that went through different handlers.
    struct Record {
        int slot;
        // The variant stores the instruction by value, so the record stays valid after the
        // interpreter drops its own object.
        VerifierUtil::twNCInstructionVariant instruction;
    };
    // Kept in call order and never cleared here; a test that runs several programs on one sink
    // sees all of their records.
    std::vector<Record> records;

    // The instruction of record i as T; fails the test when it is another class.
    template <class T>
    const T& Get(std::size_t i = 0) const {
        // Gives the failure paths a reference that outlives the call, so the caller can keep
        // reading fields after a failure is logged; T must be default-constructible.
        static const T none{};
        // ADD_FAILURE is non-fatal, so the test goes on and reports any later mismatches too,
        // instead of stopping at the first one.
        if (i >= records.size()) {
            ADD_FAILURE() << "no record " << i;
            return none;
        }
        // The pointer form of boost::get returns null on a type mismatch rather than throwing.
        const T* instruction = boost::get<T>(&records[i].instruction);
        if (!instruction) {
            // which() is the index of the type the variant actually holds, which tells the reader
            // what arrived instead.
            ADD_FAILURE() << "record " << i << " holds type " << records[i].instruction.which();
            return none;
        }
        return *instruction;
    }

    // Slot numbers follow the order of the overrides in this class; renumbering one breaks every
    // test that checks that slot.
    void ProcessAdditiveBox(const VerifierUtil::twAdditiveBoxInstruction& i) override {
        records.push_back({0, i});
    }
    void
    ProcessEccentricToolSpindleMode(const VerifierUtil::twEccentricToolSpindleModeInstruction& i) override {
        records.push_back({1, i});
    }
    void ProcessWirePlanes(const VerifierUtil::twWirePlanesInstruction& i) override {
        records.push_back({2, i});
    }
    void ProcessCollisionMeshSafety(const VerifierUtil::twCollisionMeshSafetyInstruction& i) override {
        records.push_back({3, i});
    }
    void ProcessAddCollisionMesh(const VerifierUtil::twAddCollisionMeshInstruction& i) override {
        records.push_back({4, i});
    }
    void ProcessMaxMoveLength(const VerifierUtil::twMaxMoveLengthInstruction& i) override {
        records.push_back({5, i});
    }
    void ProcessTurningSpindleMode(const VerifierUtil::twTurningSpindleModeInstruction& i) override {
        records.push_back({6, i});
    }
    void ProcessEngagementPrecisionDef(const VerifierUtil::twEngagementPrecisionDefInstruction& i) override {
        records.push_back({7, i});
    }
    void
    ProcessEngagementOutputFileDef(const VerifierUtil::twEngagementOutputFileDefInstruction& i) override {
        records.push_back({8, i});
    }
    void ProcessTurningRotaryAxis(const VerifierUtil::twTurningRotaryAxisInstruction& i) override {
        records.push_back({9, i});
    }
    void ProcessFileTargetDef(const VerifierUtil::twFileTargetDefInstruction& i) override {
        records.push_back({10, i});
    }
    void ProcessFileSubstractStock(const VerifierUtil::twFileSubstractStockInstruction& i) override {
        records.push_back({11, i});
    }
    void ProcessFileCombineStock(const VerifierUtil::twFileCombineStockInstruction& i) override {
        records.push_back({12, i});
    }
    void ProcessFileCollisionDef(const VerifierUtil::twFileCollisionDefInstruction& i) override {
        records.push_back({13, i});
    }
    void ProcessWireToolDef(const VerifierUtil::twWireToolDefInstruction& i) override {
        records.push_back({14, i});
    }
    void ProcessGenericToolDef(const VerifierUtil::twGenericToolDefInstruction& i) override {
        records.push_back({15, i});
    }
    void ProcessGenericLatheToolDef(const VerifierUtil::twGenericLatheToolDefInstruction& i) override {
        records.push_back({16, i});
    }
    void ProcessTrapezLatheToolDef(const VerifierUtil::twTrapezLatheToolDefInstruction& i) override {
        records.push_back({17, i});
    }
    void ProcessDrillLatheToolDef(const VerifierUtil::twDrillLatheToolDefInstruction& i) override {
        records.push_back({18, i});
    }
    void ProcessDiamondLatheToolDef(const VerifierUtil::twDiamondLatheToolDefInstruction& i) override {
        records.push_back({19, i});
    }
    void ProcessCylinderLatheToolDef(const VerifierUtil::twCylinderLatheToolDefInstruction& i) override {
        records.push_back({20, i});
    }
    // Arc and straight moves get separate slots, so a test can tell which kind of move an
    // instruction was handled as.
    void ProcessArcMove(const VerifierUtil::twArcMoveInstruction& i) override { records.push_back({21, i}); }
    void ProcessMove(const VerifierUtil::twMoveInstruction& i) override { records.push_back({22, i}); }
    void ProcessBasicToolDef(const VerifierUtil::twBasicToolDefInstruction& i) override {
        records.push_back({23, i});
    }
    void ProcessProfileStockDef(const VerifierUtil::twProfileStockDefInstruction& i) override {
        records.push_back({24, i});
    }
    void ProcessFileStockDef(const VerifierUtil::twFileStockDefInstruction& i) override {
        records.push_back({25, i});
    }
    void ProcessCylinderStockDef(const VerifierUtil::twCylinderStockDefInstruction& i) override {
        records.push_back({26, i});
    }
    void ProcessCubeStockDef(const VerifierUtil::twCubeStockDefInstruction& i) override {
        records.push_back({27, i});
    }
};
