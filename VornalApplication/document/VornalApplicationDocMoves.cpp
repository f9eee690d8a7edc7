#include "document/VornalApplicationDoc.h"

#include "document/AppTrace.h"
#include "document/VornalApplicationDocNCInterpreter.h"

#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/twQuaternion.h"
#include "cadcam/twToolVisitor.h"
#include "cadcam/twcadcamException.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace {

using Point = cadcam::twTPoint3d<float>;
using VerifierUtil::twNCMoveRecord;
using Vornal::vnFrameDef;
using Vornal::vnMoveDef;

enum class ToolKind { None, Milling, Turning, Wire };

constexpr std::size_t kMovesBetweenProgress = 10000;

// Where the tool stands after a record: the tip, the unit tool axis and the spin about that axis;
// for a wire, where its upper guide stands across the upper wire plane (the record's U and V, which
// tilt the tool axis).
struct Pose {
    Point position{0.0f, 0.0f, 0.0f};
    Point direction{0.0f, 0.0f, 1.0f};
    float spindleAngle = 0.0f;
    float upperU = 0.0f;
    float upperV = 0.0f;

    Quaternion Orientation() const { return QuaternionFromDirection(direction, spindleAngle); }
};

misc::twstring RecordText(std::size_t index) {
    return L"BlockList[" + misc::ToString(static_cast<std::uint64_t>(index)) + L"]";
}

// How a refusal names a record of the program: "BlockList[3] at line 5 of NC file 'part'", the line
// that of the statement that made it, counted as the interpreter's refusals count it.
class RecordPlaces {
public:
    RecordPlaces(const VerifierUtil::twNCProcessDefinition& definition, misc::twstring program)
        : m_lines(definition.moveRecordLines), m_program(std::move(program)) {}

    misc::twstring Of(std::size_t index) const {
        misc::twstring text = RecordText(index);
        if (const std::optional<std::uint64_t> line = m_lines.LineOf(index))
            text += L" at line " + misc::ToString(*line);
        return text + L" of NC file '" + m_program + L"'";
    }

private:
    const VerifierUtil::twNCRecordLines& m_lines;
    misc::twstring m_program;
};

// The interpreter marks a spindle angle the program never gave with the value a new record holds;
// taken as an angle it would turn every orientation into NaN. Not given is the start pose's 0.
float SpindleAngle(const twNCMoveRecord& record) {
    static const float notGiven = twNCMoveRecord().spindleAngle;
    return record.spindleAngle == notGiven ? 0.0f : record.spindleAngle;
}

// The length in double, so that neither huge nor tiny components lose the direction on the way.
Point UnitToolAxis(const twNCMoveRecord& record, std::size_t index, const RecordPlaces& places) {
    const Point& axis = record.toolOrientation;
    if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f) {
        const misc::twException where(0, L"The tool axis of " + places.Of(index) + L" is zero.");
        AppTrace(L"EXCEPTION: " + where.GetErrorMessage());
        throw twcadcamException(2189, &where);
    }
    const double x = axis.x;
    const double y = axis.y;
    const double z = axis.z;
    const double length = std::sqrt(x * x + y * y + z * z);
    return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

Pose PoseOf(const twNCMoveRecord& record, std::size_t index, const RecordPlaces& places) {
    return {record.toolTipPosition, UnitToolAxis(record, index, places), SpindleAngle(record),
            record.toolOrientation.x, record.toolOrientation.y};
}

bool IsZero(const Point& p) {
    return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f;
}

double SquaredLength(const Point& p) {
    const double x = p.x;
    const double y = p.y;
    const double z = p.z;
    return x * x + y * y + z * z;
}

// Whether making a frame writes its notes to the trace: the check before the build makes every
// frame once already.
enum class Notes { Traced, Quiet };

// The plane of an arc: its own normal, or the tool axis where the program gave none or one too
// short to have a direction; a clockwise arc turns about the opposite normal.
Point ArcPlaneNormal(const twNCMoveRecord& record, std::size_t index, Notes notes) {
    Point normal = IsZero(record.arcNormal) ? record.toolOrientation : record.arcNormal;
    if (SquaredLength(normal) <= 1e-12) {
        normal = record.toolOrientation;
        if (notes == Notes::Traced)
            AppTrace(L"CirclePlaneNormal is zero in " + RecordText(index) + L". Tool axis is used instead.");
    }
    const bool clockwise = record.type == 1 || record.type == 3;
    return clockwise ? -normal : normal;
}

// The frame, shared at once, starting at the previous pose and, unless its end is left to the
// sweep, ending at the record's.
misc::twAutoPointer<vnFrameDef> Placed(vnFrameDef* frame, const Pose& from, const Pose* to) {
    misc::twAutoPointer<vnFrameDef> shared(frame);
    frame->startPosition = from.position;
    frame->startOrientation = from.Orientation();
    if (to != nullptr) {
        frame->endPosition = to->position;
        frame->endOrientation = to->Orientation();
    }
    return shared;
}

// The path from the previous pose to the record's; none for records that move nothing a tool cuts
// with (threads, stock files, the collision mesh).
misc::twAutoPointer<vnFrameDef> MakeFrame(const twNCMoveRecord& record, std::size_t index, const Pose& from,
                                          const Pose& to, Notes notes) {
    switch (record.type) {
    case 0:
    case 5:
        return Placed(new Vornal::vnFrameDefLinear, from, &to);
    case 1:
    case 2:
        return Placed(new Vornal::vnFrameDefCircular(record.arcCenter, ArcPlaneNormal(record, index, notes)),
                      from, &to);
    case 3:
    case 4:
        // The sweep defines the end: the end pose keeps its constructed values.
        return Placed(new Vornal::vnFrameDefHelix(record.sweepAngle, record.arcCenter,
                                                  ArcPlaneNormal(record, index, notes), record.heightChange,
                                                  record.radiusChange),
                      from, nullptr);
    default:
        return {};
    }
}

Point TurningAxis(std::int32_t rotaryAxis) {
    switch (rotaryAxis) {
    case 0:
        return {1.0f, 0.0f, 0.0f};
    case 1:
        return {0.0f, 1.0f, 0.0f};
    case 2:
        return {0.0f, 0.0f, 1.0f};
    default:
        return {};
    }
}

misc::twAutoPointer<vnMoveDef> NewMove(ToolKind kind, const misc::twAutoPointer<vnFrameDef>& frame,
                                       std::int32_t turningRotaryAxis) {
    switch (kind) {
    case ToolKind::Milling:
        return misc::twAutoPointer<vnMoveDef>(new Vornal::vnMoveDefMill(frame));
    case ToolKind::Turning: {
        auto* move = new Vornal::vnMoveDefTurn(frame);
        misc::twAutoPointer<vnMoveDef> shared(move);
        if (turningRotaryAxis >= 0 && turningRotaryAxis <= 2)
            move->SetTurningAxis(TurningAxis(turningRotaryAxis));
        move->SetKind(vnMoveDef::KindTurning);
        return shared;
    }
    case ToolKind::Wire:
        return misc::twAutoPointer<vnMoveDef>(
            new Vornal::vnMoveDefWire(frame, misc::twAutoPointer<vnFrameDef>(new Vornal::vnFrameDefLinear)));
    case ToolKind::None:
        break;
    }
    return {};
}

// The move the build hands the library for a record, or none for a record that makes no move.
misc::twAutoPointer<vnMoveDef> MakeMove(const twNCMoveRecord& record, std::size_t index, ToolKind kind,
                                        const Pose& from, const Pose& to, Notes notes,
                                        std::int32_t turningRotaryAxis) {
    const misc::twAutoPointer<vnFrameDef> frame = MakeFrame(record, index, from, to, notes);
    if (frame.IsNull())
        return {};
    misc::twAutoPointer<vnMoveDef> move = NewMove(kind, frame, turningRotaryAxis);
    if (move.IsNull())
        return {};
    move->rapid = !record.cutting && !record.toolMove;
    move->jump = record.toolMove;
    move->speedFactor = 1.0f;
    return move;
}

misc::twException Refusal(std::size_t index, const RecordPlaces& places, const misc::twstring& why) {
    return misc::twException(0, L"The move of " + places.Of(index) + L" is refused: " + why + L".");
}
misc::twException Refusal(std::size_t index, const RecordPlaces& places, const std::string& why) {
    return Refusal(index, places, misc::FromUtf8(why));
}

// The library's reason for refusing a move, as it goes on after "is refused: ": without the name of
// the operation it puts first and without its full stop.
misc::twstring LibraryReason(const misc::twException& refused, std::wstring_view operation) {
    misc::twstring reason = refused.GetErrorMessage();
    const misc::twstring prefix = misc::twstring(operation) + L": ";
    if (reason.starts_with(prefix))
        reason.erase(0, prefix.size());
    while (!reason.empty() && reason.back() == L'.')
        reason.pop_back();
    return reason;
}

// The operations of a program lie end to end from 0 (BuildOperations). The library judges a move
// under the placements in force where it is cut, so each operation takes its start before its
// first move comes: the end of the one before as far as it is built then, which is where it stays
// unless a program comes back to an earlier tool.
class OperationStarts {
public:
    OperationStarts(Vornal::twVornalInterface& library, const std::vector<Vornal::vnOperationID>& operations)
        : m_library(library), m_operations(operations) {}

    // Sets the start times up to the operation's, each through the call given.
    template <class Call>
    void BeforeMoveOf(std::size_t operation, Call&& call) {
        for (; m_settled <= operation && m_settled < m_operations.size(); ++m_settled) {
            if (m_settled > 0)
                m_start += m_library.GetOperationDuration(m_operations[m_settled - 1]);
            if (m_start != 0.0f)
                call([&] { m_library.SetOperationStartTime(m_operations[m_settled], m_start); });
        }
    }

private:
    Vornal::twVornalInterface& m_library;
    const std::vector<Vornal::vnOperationID>& m_operations;
    std::size_t m_settled = 0;
    float m_start = 0.0f;
};

// Where a wire's upper guide stands: at its U and V, lifted to the upper wire plane along the
// planes' normal (not at all when the program gave no planes).
cadcam::twTPoint3d<double> UpperGuide(const Pose& pose,
                                      const VerifierUtil::twNCProcessDefinition& definition) {
    const Point& normal = definition.wirePlanesNormal;
    const double length = std::sqrt(SquaredLength(normal));
    const double height = length > 0.0 ? definition.wirePlanePosition2 / length : 0.0;
    return {pose.upperU + normal.x * height, pose.upperV + normal.y * height, normal.z * height};
}

// Why a wire's upper guide, where its move starts or ends, stands beyond the limits of every other
// point; empty when it stands within them.
std::string UpperGuideRefusal(const Pose& from, const Pose& to,
                              const VerifierUtil::twNCProcessDefinition& definition) {
    using Vornal::vnMoveLimits;
    std::string why = vnMoveLimits::PointRefusal(UpperGuide(from, definition), "upper guide start point");
    return why.empty() ? vnMoveLimits::PointRefusal(UpperGuide(to, definition), "upper guide end point")
                       : why;
}

ToolKind KindOf(const cadcam::twTool& tool) {
    if (cadcam::IsMillingTool(tool))
        return ToolKind::Milling;
    if (cadcam::IsTurningTool(tool))
        return ToolKind::Turning;
    if (cadcam::IsWireTool(tool))
        return ToolKind::Wire;
    return ToolKind::None;
}

// The kinds of the program's tools, each worked out when a move first needs it.
class ToolKinds {
public:
    ToolKinds(const VerifierUtil::twNCProcessDefinition& definition, std::size_t operationCount,
              const RecordPlaces& places)
        : m_tools(definition.tools), m_kinds(definition.tools.size()), m_operationCount(operationCount),
          m_places(places) {}

    ToolKind Of(std::int32_t toolIndex, std::size_t record) {
        if (toolIndex < 0)
            return ToolKind::None;
        const auto index = static_cast<std::size_t>(toolIndex);
        if (index >= m_tools.size() || index >= m_operationCount)
            throw misc::twException(0, m_places.Of(record) + L" uses tool " + misc::ToString(toolIndex + 1) +
                                           L", but the number of tools defined is " +
                                           misc::ToString(static_cast<std::uint64_t>(m_tools.size())) + L".");
        if (!m_kinds[index])
            m_kinds[index] = KindOf(*m_tools[index]);
        return *m_kinds[index];
    }

private:
    const std::vector<misc::twAutoPointer<cadcam::twTool>>& m_tools;
    std::vector<std::optional<ToolKind>> m_kinds;
    std::size_t m_operationCount;
    const RecordPlaces& m_places;
};

// Walks the program's move records as the build hands them over: the pose after every record, the
// kind of its tool, and `onMove` for every record that moves a tool from the pose before (the
// first record of a tool only brings it to its start). Throws where a record cannot become a move.
template <class OnMove>
void WalkMoveRecords(const VerifierUtil::twNCProcessDefinition& definition, std::size_t operationCount,
                     const RecordPlaces& places, OnMove&& onMove) {
    for (const misc::twAutoPointer<cadcam::twTool>& tool : definition.tools)
        if (tool.IsNull())
            misc::ThrowNullPointerException();
    ToolKinds kinds(definition, operationCount, places);
    std::int32_t previousTool = -1;
    Pose previous;
    const auto& records = definition.moveRecords;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const twNCMoveRecord& record = records[i];
        if (record.toolIndex != previousTool) {
            previous = PoseOf(record, i, places);
            previousTool = record.toolIndex;
            continue;
        }
        const Pose pose = PoseOf(record, i, places);
        onMove(record, i, kinds.Of(record.toolIndex, i), previous, pose);
        previous = pose;
    }
}

} // namespace

void CVornalApplicationDoc::CheckMoveRecords(const NCInterpreter& interpreter) {
    // One operation per tool, as the build makes them. A move the library would refuse, when it is
    // handed over or where it is played, is refused here with its record, like the records that make
    // no move; so is a wire whose upper guide stands beyond the limits of every other point.
    const RecordPlaces places(interpreter, interpreter.GetNCFileName(false));
    WalkMoveRecords(interpreter, interpreter.tools.size(), places,
                    [&](const twNCMoveRecord& record, std::size_t i, ToolKind kind, const Pose& previous,
                        const Pose& pose) {
                        const misc::twAutoPointer<vnMoveDef> move = MakeMove(
                            record, i, kind, previous, pose, Notes::Quiet, interpreter.turningRotaryAxis);
                        if (move.IsNull())
                            return;
                        std::string why = Vornal::vnMoveLimits::Refusal(*move);
                        if (why.empty() && kind == ToolKind::Wire)
                            why = UpperGuideRefusal(previous, pose, interpreter);
                        if (!why.empty())
                            throw Refusal(i, places, why);
                    });
}

void CVornalApplicationDoc::BuildMoves(const NCInterpreter& interpreter,
                                       const std::vector<Vornal::vnOperationID>& operations) {
    Vornal::twVornalInterface* manager = GetManager();
    if (manager == nullptr)
        return;
    const RecordPlaces places(interpreter, interpreter.GetNCFileName(false));
    OperationStarts starts(*manager, operations);
    WalkMoveRecords(
        interpreter, operations.size(), places,
        [&](const twNCMoveRecord& record, std::size_t i, ToolKind kind, const Pose& previous,
            const Pose& pose) {
            const misc::twAutoPointer<vnMoveDef> move =
                MakeMove(record, i, kind, previous, pose, Notes::Traced, interpreter.turningRotaryAxis);
            if (!move.IsNull()) {
                const auto tool = static_cast<std::size_t>(record.toolIndex);
                const Vornal::vnOperationID& operation = operations[tool];
                starts.BeforeMoveOf(tool,
                                    [&](const std::function<void()>& call) { UnderPlacementsInForce(call); });
                // None: left out on trial.
                std::optional<Vornal::vnMoveID> added;
                try {
                    UnderPlacementsInForce([&] { added = manager->AddMove(operation, move); });
                } catch (const misc::twException& refused) {
                    // The placements in force carry it beyond reach: the library says where.
                    if (refused.GetErrorCode() != Vornal::vnMoveLimits::refusedMoveCode)
                        throw;
                    throw Refusal(i, places, LibraryReason(refused, L"AddMove"));
                }
                // The check before the build refused what it knows the library refuses; a move
                // the library refuses all the same fails the program, which a dropped move would
                // leave half cut without a word, and the library says why.
                if (added && added->IsEqual(-1)) {
                    misc::twstring why = manager->GetMoveRefusal();
                    throw Refusal(i, places,
                                  why.empty() ? misc::twstring(L"the simulation library rejects it") : why);
                }
                if (added && manager->GetMove(operation, *added).IsNull())
                    misc::ThrowNullPointerException();
            }
            // A long program keeps the window answering while its moves go to the library, as the
            // interpreter does while it reads them.
            if ((i + 1) % kMovesBetweenProgress == 0) {
                Host().SetStatusText(misc::ToString(static_cast<std::uint64_t>(i + 1)) + L" moves built");
                PumpMessages();
            }
        });
}
