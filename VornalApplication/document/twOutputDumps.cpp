/*
 * Builds the output bar's dump texts: the moves of one operation, the measurement plane with its
 * contours, and the stock edge lines of one process. Each Dump function first checks the document
 * and library state and returns nullopt to leave the window unchanged. Otherwise it writes into a
 * twDumpText capped at the given limit. Once that text is full, Format and Append return false,
 * and the loops stop early. DumpContour is shared by the measurement and stock edge dumps; it
 * picks contours and their elements through SelectedPositions, using positions read from settings.
 */
#include "document/twOutputDumps.h"

#include "document/AppTrace.h"
#include "document/SettingsKeys.h"
#include "document/VornalApplicationDoc.h"
#include "document/twContourSelection.h"

#include "twVornalInterface/vnMoveDef.h"

#include "cadcam/tw3dGeometry.h"
#include "cadcam/twcadcamException.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

namespace Key = SettingsKeys;

// The source place that AppTrace gets when DumpContour meets an element type it cannot print.
constexpr misc::twSourcePlace OutputBar{"VornalApplication\\twVNOutputBar", 0};

// The first column of a move line. A type name not listed here gives an empty string, so the
// columns after it start further left.
const char* MoveKindColumn(const misc::twstring& typeName) {
    if (typeName == L"vnMoveDefMill")
        return "MILL  ";
    if (typeName == L"vnMoveDefTurn")
        return "TURN  ";
    if (typeName == L"vnMoveDefWire")
        return "WIRE  ";
    if (typeName == L"vnMoveDefStock")
        return "STOCK ";
    return "";
}

// Appended after the move column. An unknown frame type adds nothing.
const char* FrameKindColumn(const misc::twstring& typeName) {
    if (typeName == L"vnFrameDefLinear")
        return "linear  ";
    if (typeName == L"vnFrameDefCircular")
        return "circular ";
    if (typeName == L"vnFrameDefHelix")
        return "helix    ";
    return "";
}

// ori is the Z axis of the rotated frame; axis and angle describe the same rotation as axis and
// angle. All three come from one quaternion.
struct Orientation {
    cadcam::twTPoint3d<float> ori;
    cadcam::twTPoint3d<float> axis;
    float angle = 0.0f;
};

// Wraps the quaternion in a vnOrigin only to reuse its getters; the origin's position stays at its
// default and is not read.
Orientation OrientationOf(const Quaternion& rotation) {
    Vornal::vnOrigin origin;
    origin.rotation = rotation;
    return {origin.GetZAxis(), origin.GetRotationAxis(), origin.GetRotationAngle()};
}

// The plane's unit normal, in floats as it has always been written.
cadcam::twTPoint3d<float> UnitNormal(const Vornal::vnPlaneDef& plane) {
    const cadcam::twTPoint3d<float>& n = plane.GetNormal();
    // A zero normal cannot be scaled, so it throws instead of dividing by zero. Example: (0,3,4)
    // has length 5 and gives (0,0.6,0.8).
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
        throw twcadcamException(2189, nullptr);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return {n.x / length, n.y / length, n.z / length};
}

// Whatever the bag does for a missing key happens here as well; nothing is caught.
int SettingInt(const Properties& bag, std::wstring_view key) {
    return bag.Get(key).ToInt();
}

} // namespace

// Once full, every later call returns false and leaves the text unchanged. With the default limit
// of 4 << 20 bytes, the notice reads 4096 KiB.
bool twDumpText::Append(const std::string& line) {
    if (m_full)
        return false;
    // A line that would cross the limit is dropped whole, not cut. The notice is then appended
    // beyond the limit, so the text may end slightly over it. A text exactly at the limit is still
    // accepted.
    if (m_text.size() + line.size() > m_limit) {
        m_full = true;
        m_text += "\r\n*** Output cut: the dump is longer than " + std::to_string(m_limit >> 10) +
                  " KiB; the rest is not shown. ***\r\n";
        return false;
    }
    m_text += line;
    return true;
}

bool twDumpText::Format(const char* format, ...) {
    if (m_full)
        return false;
    // The first vsnprintf only measures the length and consumes args. A va_list cannot be reused
    // after that, so the copy feeds the second pass.
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // The size passed is one greater than the string's length because vsnprintf also writes the
    // terminating null, which the string holds at data()[size()]. A negative size from an encoding
    // error appends an empty line.
    std::string line(size > 0 ? static_cast<std::size_t>(size) : 0u, '\0');
    if (size > 0)
        std::vsnprintf(line.data(), line.size() + 1, format, again);
    va_end(again);
    return Append(line);
}

// Returns nullopt when there is no document, no library, no operation at all, or no operation with
// the index's ID. Otherwise it writes a header line and one line per move. Circular and helix
// frames add a second line with centre and normal. Moves without a frame are skipped without a
// line.
std::optional<std::string> DumpOperationText(CVornalApplicationDoc* document, const SimulationIndex& index,
                                             std::size_t limit) {
    if (document == nullptr || document->GetManager() == nullptr)
        return std::nullopt;
    Vornal::twVornalInterface& library = *document->GetManager();
    std::vector<Vornal::vnOperationID> operations;
    library.GetOperationIDs(operations);
    const Vornal::vnOperationID op = index.operation;
    if (operations.empty() || !library.OperationExists(op))
        return std::nullopt;

    twDumpText text(limit);
    const float start = library.GetOperationStartTime(op);
    const float duration = library.GetOperationDuration(op);
    // The end is derived from the duration. For example, a start of 10 and a duration of 2.5 print
    // an end of 12.5.
    const float end = start + duration;
    text.Format("Operation ID %d has %d moves \t Start %.10f  End %.10f \t Duration %.10f\r\n", op.GetID(),
                library.GetMoveCount(op), static_cast<double>(start), static_cast<double>(end),
                static_cast<double>(duration));
    // The loop ends as soon as the text is full, so a long program stops after the cut notice
    // instead of fetching every remaining move.
    for (int i = 0; i < library.GetMoveCount(op) && !text.IsFull(); ++i) {
        const misc::twAutoPointer<Vornal::vnMoveDef> movePointer = library.GetMove(op, Vornal::vnMoveID(i));
        const Vornal::vnMoveDef& move = *movePointer;
        std::string kind = MoveKindColumn(move.GetTypeName());
        const misc::twAutoPointer<Vornal::vnFrameDef> framePointer = move.GetFrame();
        if (!framePointer)
            continue;
        const Vornal::vnFrameDef& frame = *framePointer;
        const misc::twstring frameType = frame.GetTypeName();
        kind += FrameKindColumn(frameType);
        // Jump takes precedence over rapid; a move that is neither counts as a cut.
        kind += move.jump ? "jump  " : move.rapid ? "rapid " : "cut   ";
        const Orientation from = OrientationOf(frame.startOrientation);
        const Orientation to = OrientationOf(frame.endOrientation);
        const auto d = [](float v) { return static_cast<double>(v); };
        text.Format(
            "%s mvID %d\tfrom %.4f/%.4f/%.4f ori(%.2f/%.2f/%.2f) axis(%.2f/%.2f/%.2f) angle %.2f \t to "
            "%.4f/%.4f/%.4f ori(%.2f/%.2f/%.2f) axis(%.2f/%.2f/%.2f) angle %.2f \t dur %.4f end %4f\r\n",
            kind.c_str(), i, d(frame.startPosition.x), d(frame.startPosition.y), d(frame.startPosition.z),
            d(from.ori.x), d(from.ori.y), d(from.ori.z), d(from.axis.x), d(from.axis.y), d(from.axis.z),
            d(from.angle), d(frame.endPosition.x), d(frame.endPosition.y), d(frame.endPosition.z),
            d(to.ori.x), d(to.ori.y), d(to.ori.z), d(to.axis.x), d(to.axis.y), d(to.axis.z), d(to.angle),
            d(move.duration), d(move.endTime + start));
        // Circular is tested first, so a frame that matches it gets only the circular line.
        if (const auto* arc = dynamic_cast<const Vornal::vnFrameDefCircular*>(&frame)) {
            text.Format("                  \tcenter %.4f/%.4f/%.4f normal(%.2f/%.2f/%.2f)\r\n",
                        d(arc->centre.x), d(arc->centre.y), d(arc->centre.z), d(arc->normal.x),
                        d(arc->normal.y), d(arc->normal.z));
        } else if (const auto* helix = dynamic_cast<const Vornal::vnFrameDefHelix*>(&frame)) {
            text.Format(
                "                  \tcenter %.4f/%.4f/%.4f normal(%.2f/%.2f/%.2f) hchange %.2f rchange "
                "%.2f\r\n",
                d(helix->centre.x), d(helix->centre.y), d(helix->centre.z), d(helix->normal.x),
                d(helix->normal.y), d(helix->normal.z), d(helix->heightChange), d(helix->radiusChange));
        }
    }
    // Returned even when the text was cut, so the window shows the cut notice.
    return text.Text();
}

// Returns nullopt only when there is no document. Without a definition and a result, the text is
// empty. Both contour lists use the same list and contour positions from the document settings.
std::optional<std::string> DumpMeasurementText(CVornalApplicationDoc* document, std::size_t limit) {
    if (document == nullptr)
        return std::nullopt;
    twDumpText text(limit);
    const int inList = SettingInt(document->m_settings, Key::PositionInList);
    const int inContour = SettingInt(document->m_settings, Key::PositionInContour);
    if (const auto& definition = document->m_measurementDefinition) {
        const Vornal::vnPlaneDef& plane = *definition->GetPlane();
        const cadcam::twTPoint3d<float> normal = UnitNormal(plane);
        const cadcam::twTPoint3d<float>& point = plane.GetPoint();
        text.Format("\r\nMeasurement plane: point %.6f,%.6f,%.6f\t normale %.6f,%.6f,%.6f \r\n",
                    static_cast<double>(point.x), static_cast<double>(point.y), static_cast<double>(point.z),
                    static_cast<double>(normal.x), static_cast<double>(normal.y),
                    static_cast<double>(normal.z));
        text.Append("\r\nMeasurement initial contour: \r\n");
        // The plane line goes before the contours and is printed only when a definition exists.
        DumpContour(*definition->GetContours(), text, inList, inContour);
    }
    if (const auto& result = document->m_measurementResult) {
        // The normal is discarded. The call only makes a zero-normal result plane throw before any
        // of the result is written.
        UnitNormal(*result->GetPlane());
        text.Append("\r\nMeasurement result contour: \r\n");
        DumpContour(*result->GetContours(), text, inList, inContour);
    }
    return text.Text();
}

// Returns nullopt only when there is no document. The header is always written, followed by either
// the contours or one of two notices.
std::optional<std::string> DumpStockEdgesText(CVornalApplicationDoc* document, const SimulationIndex& index,
                                              std::size_t limit) {
    if (document == nullptr)
        return std::nullopt;
    const Vornal::vnProcessID process = index.process;
    twDumpText text(limit);
    text.Format("\r\nStock edge lines for process %d\r\n", process.GetID());
    Vornal::twVornalInterface* library = document->GetManager();
    // Because of short-circuiting, HasWorkpiece is asked only when there is a library and the
    // process is valid.
    if (library != nullptr && document->IsProcessValid(process) && library->HasWorkpiece(process)) {
        const Properties& bag = document->m_processSettings.Get(process);
        // The threshold and both positions come from that process's own settings, not from the
        // document's.
        const double threshold = bag.Get(Key::StockEdgesThreshold).ToFloat();
        const Vornal::vnContourListPointer edges = library->GetStockEdgeLines(process, threshold);
        if (edges && !edges->empty())
            DumpContour(*edges, text, SettingInt(bag, Key::StockEdgesPositionInList),
                        SettingInt(bag, Key::StockEdgesPositionInContour));
        else
            text.Append("\r\nContour is empty!\r\n");
    } else {
        text.Append("\r\nProcess is not valid or has no stock!\r\n");
    }
    return text.Text();
}

// For each selected contour, writes a separator line carrying its list index, then one line per
// selected element. Arcs and lines get full geometry, and any other element gets a short line plus
// a trace. Returns as soon as any write reports the text full.
void DumpContour(const Vornal::vnContourList& contours, twDumpText& text, int positionInList,
                 int positionInContour) {
    for (std::size_t i : SelectedPositions(positionInList, contours.size())) {
        if (!text.Format("%u --------------------------------------------------------------------------\r\n",
                         static_cast<unsigned>(i)))
            return;
        const cadcam::tw3dGeometry<double>& entry = *contours[i];
        // An entry that is a single curve rather than a contour is listed as its only element.
        std::vector<const cadcam::tw3dGeometry<double>*> elements;
        if (const auto* contour = dynamic_cast<const cadcam::tw3dContour<double>*>(&entry)) {
            for (const auto& element : contour->GetElements())
                elements.push_back(&*element);
        } else {
            elements.push_back(&entry);
        }
        // The element positions are chosen anew for each contour, against that contour's element
        // count.
        for (std::size_t j : SelectedPositions(positionInContour, elements.size())) {
            const cadcam::tw3dGeometry<double>* element = elements[j];
            // The contour index is printed as unsigned and the element index as int, as the
            // formats expect.
            const unsigned ui = static_cast<unsigned>(i);
            const int sj = static_cast<int>(j);
            bool more = true;
            if (const auto* arc = dynamic_cast<const cadcam::tw3dArc<double>*>(element)) {
                const auto& s = arc->GetStartPoint();
                const auto& e = arc->GetEndPoint();
                const auto& c = arc->GetCenter();
                const auto n = arc->GetTraversalNormal();
                more = text.Format(
                    "%u\t%d\t arc from %.8f/%.8f/%.8f to %.8f/%.8f/%.8f\tcenter %.8f,%.8f,%.8f "
                    "normale %.4f,%.4f,%.4f\tsweep angle %6.2f \r\n",
                    ui, sj, s.x, s.y, s.z, e.x, e.y, e.z, c.x, c.y, c.z, n.x, n.y, n.z, arc->GetSweepAngle());
            } else if (const auto* line = dynamic_cast<const cadcam::tw3dLine<double>*>(element)) {
                const auto& s = line->GetStartPoint();
                const auto& e = line->GetEndPoint();
                more = text.Format("%u\t%d\t line from %.8f/%.8f/%.8f\t to %.8f/%.8f/%.8f \r\n", ui, sj, s.x,
                                   s.y, s.z, e.x, e.y, e.z);
            } else {
                // This line carries only the element index, without the contour index.
                more = text.Format("%d\t Contour type unknown \r\n", sj);
                AppTrace(L"Contour type unknown", OutputBar);
            }
            if (!more)
                return;
        }
    }
}
