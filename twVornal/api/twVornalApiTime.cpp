/*
 * The interface object's time operations. Each runs inside Guarded under its own name from
 * __func__, so any failure names the operation. Running to a time is left to the time controller.
 * SetProcessToMove first turns an operation and a move into a time, using the model's move times,
 * and then runs there. The update rate and the position flags are written into the model.
 */
#include "twVornal/api/twVornalApi.h"

#include "twVornal/api/twVornalApiSupport.h"

#include <algorithm>
#include <cmath>

namespace Vornal {

void twVornalApi::SetEventHandler(const misc::twAutoPointer<twVNEventHandler>& handler) {
    controller_.SetEventHandler(handler);
}

void twVornalApi::SetSimulationTime(float time) {
    Guarded(__func__, [&](const char* caller) { controller_.RunTo(time, caller); });
}

float twVornalApi::GetSimulationTime() const {
    return controller_.GetSimulationTime();
}

void twVornalApi::SetUpdateRate(float rate) {
    Guarded(__func__, [&](const char* caller) {
        // Checked before the clamp below, because std::max(NaN, minimum) returns the NaN: the
        // comparison is false, so the first argument is kept.
        CheckFinite(rate, caller, L"the update rate");
        // The application may send 0 or less; the run takes such a rate as its smallest one.
        model_.Settings().updateRate = std::max(rate, twTimeController::kMinimumUpdateRate);
    });
}

void twVornalApi::Reset() {
    Guarded(__func__, [&] { controller_.Reset(); });
}

void twVornalApi::ResetKinematics() {
    Guarded(__func__, [&](const char* caller) { controller_.ResetKinematics(caller); });
}

void twVornalApi::SetProcessToMove(const vnProcessID& process, const vnOperationID& operation,
                                   const vnMoveID& move) {
    Guarded(__func__, [&](const char* caller) {
        // An id of -1 names no process, so only other ids must exist; the process found is not
        // used further, the lookup only refuses unknown ids.
        if (process.GetID() != -1)
            Require(model_.FindProcess(process.GetID()), caller, L"process", process);
        // With operation -1 the run goes to time 0.
        float time = 0.0f;
        if (operation.GetID() != -1) {
            const twOperation& op =
                Require(model_.FindOperation(operation.GetID()), caller, L"operation", operation);
            // Moves count from 1 here, so a move equal to the number of moves is accepted. With 3
            // moves, move 3 is the last and move 4 is refused.
            if (move.GetID() > static_cast<int>(op.moves.size()))
                ThrowBadArgument(caller, L"operation " + misc::ToString(operation.GetID()) +
                                             L" has no move " + misc::ToString(move.GetID()) + L".");
            // The start of the move is the end of the one before it.
            double start = 0;
            double end = 0;
            model_.MoveTime(op, move.GetID() - 1, start, end);
            // Move 0 or less runs to the operation's start time. Otherwise the time is the end of
            // move-1 as MoveTime numbers it: with move 3, the end of index 2.
            time = static_cast<float>(move.GetID() <= 0 ? static_cast<double>(op.startTime) : end);
        }
        controller_.RunTo(time, caller);
    });
}

const std::vector<vnSynchronousPosition>* twVornalApi::GetSynchronousPositions() const {
    // The pointer is to the controller's own list, not a copy of it.
    return Guarded(__func__, [&] { return &controller_.Positions(); });
}

void twVornalApi::SetSynchronousPosition(const vnSynchronousPosition& position, bool save) {
    // Only the save flag of that position's setting changes.
    Guarded(__func__,
            [&](const char* caller) { model_.PositionSetting(position.GetPosition(), caller).save = save; });
}

} // namespace Vornal
