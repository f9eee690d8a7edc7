/*
 * These are the named actions that the grammar automaton fires while a program is read. A word
 * action (GetSingleFP, GetDoubleFP or GetFileName) turns the collected bytes into singleNumber,
 * doubleNumber or fileName. A Create action then replaces the instruction variant current. Each
 * setter copies the latest parsed value into current when its type takes that parameter, and
 * throws twNCTranslatorError otherwise. OutputInstruction hands the finished instruction to the
 * sink through Dispatcher. The grammar must fire a word action before the setter that reads its
 * value. For a profile point, SetDoublePointX/Y must come before the point action. For a generic
 * tool, a tool part must be installed before its file name or elements.
 */
#include "twNCTranslatorActions.h"

#include "misc/twString.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <string_view>
#include <type_traits>

namespace VerifierUtil {

namespace {

// The "C" locale for number parsing, so that a process locale with a decimal comma (which a GUI
// toolkit may install) does not change the values of an NC program.
class CNumericLocale {
public:
    // On failure newlocale returns a null locale_t, which is kept here so that ParseNCNumber can
    // report it instead of parsing in the process locale.
    CNumericLocale() : locale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
    // The locale is freed only when newlocale succeeded.
    ~CNumericLocale() {
        if (locale)
            freelocale(locale);
    }
    // Copying is disabled so that the one locale_t is freed exactly once.
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;
    locale_t Get() const { return locale; }

private:
    locale_t locale;
};

// Hands the instruction to the sink's handler for its class.
class Dispatcher : public boost::static_visitor<void> {
public:
    // Each overload forwards the instruction to the sink method for its own class. apply_visitor
    // selects the overload by the alternative that current holds.
    explicit Dispatcher(twNCInterpreter& sink) : sink(sink) {}
    void operator()(const twCubeStockDefInstruction& i) const { sink.ProcessCubeStockDef(i); }
    void operator()(const twCylinderStockDefInstruction& i) const { sink.ProcessCylinderStockDef(i); }
    void operator()(const twProfileStockDefInstruction& i) const { sink.ProcessProfileStockDef(i); }
    void operator()(const twFileStockDefInstruction& i) const { sink.ProcessFileStockDef(i); }
    void operator()(const twBasicToolDefInstruction& i) const { sink.ProcessBasicToolDef(i); }
    void operator()(const twCylinderLatheToolDefInstruction& i) const { sink.ProcessCylinderLatheToolDef(i); }
    void operator()(const twDiamondLatheToolDefInstruction& i) const { sink.ProcessDiamondLatheToolDef(i); }
    void operator()(const twDrillLatheToolDefInstruction& i) const { sink.ProcessDrillLatheToolDef(i); }
    void operator()(const twTrapezLatheToolDefInstruction& i) const { sink.ProcessTrapezLatheToolDef(i); }
    void operator()(const twGenericLatheToolDefInstruction& i) const { sink.ProcessGenericLatheToolDef(i); }
    void operator()(const twGenericToolDefInstruction& i) const { sink.ProcessGenericToolDef(i); }
    void operator()(const twWireToolDefInstruction& i) const { sink.ProcessWireToolDef(i); }
    void operator()(const twTurningRotaryAxisInstruction& i) const { sink.ProcessTurningRotaryAxis(i); }
    void operator()(const twFileTargetDefInstruction& i) const { sink.ProcessFileTargetDef(i); }
    void operator()(const twFileCombineStockInstruction& i) const { sink.ProcessFileCombineStock(i); }
    void operator()(const twFileSubstractStockInstruction& i) const { sink.ProcessFileSubstractStock(i); }
    void operator()(const twFileCollisionDefInstruction& i) const { sink.ProcessFileCollisionDef(i); }
    void operator()(const twEngagementOutputFileDefInstruction& i) const {
        sink.ProcessEngagementOutputFileDef(i);
    }
    void operator()(const twEngagementPrecisionDefInstruction& i) const {
        sink.ProcessEngagementPrecisionDef(i);
    }
    void operator()(const twMoveInstruction& i) const { sink.ProcessMove(i); }
    void operator()(const twArcMoveInstruction& i) const { sink.ProcessArcMove(i); }
    void operator()(const twTurningSpindleModeInstruction& i) const { sink.ProcessTurningSpindleMode(i); }
    void operator()(const twMaxMoveLengthInstruction& i) const { sink.ProcessMaxMoveLength(i); }
    void operator()(const twAddCollisionMeshInstruction& i) const { sink.ProcessAddCollisionMesh(i); }
    void operator()(const twCollisionMeshSafetyInstruction& i) const { sink.ProcessCollisionMeshSafety(i); }
    void operator()(const twWirePlanesInstruction& i) const { sink.ProcessWirePlanes(i); }
    void operator()(const twEccentricToolSpindleModeInstruction& i) const {
        sink.ProcessEccentricToolSpindleMode(i);
    }
    void operator()(const twAdditiveBoxInstruction& i) const { sink.ProcessAdditiveBox(i); }

private:
    twNCInterpreter& sink;
};

// Gives the enum's number followed by its name in parentheses. Every rejection message in this
// file names the instruction type this way.
std::string TypeText(twNCInstructionType type) {
    return std::to_string(static_cast<int>(type)) + " (" + std::string(GetInstructionTypeName(type)) + ")";
}

} // namespace

namespace {

// Plain decimals as the grammar writes them ("-12.345", "7", "0.5"): when the digits make an integer
// of at most 53 bits and at most 22 of them follow the point, both the integer and the power of ten
// are exact doubles, so one division rounds the value correctly, as strtod would. Anything else,
// zero included, returns false for the general conversion.
bool ParsePlainDecimal(std::string_view text, double& value) {
    // Every power of ten up to 1e22 is exactly representable as a double, which is why fraction is
    // capped at 22 below.
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t i = 0;
    // Only a leading minus is taken. A leading plus reaches the final else branch and goes to
    // strtod_l.
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        i = 1;
    std::uint64_t digits = 0;
    std::size_t count = 0;
    // This records how many digits came before the point. A second point falls to the final else
    // branch and rejects the text.
    std::size_t point = std::string_view::npos;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Nineteen decimal digits always fit in 64 bits, but a twentieth could overflow, so
            // longer numbers go to strtod_l.
            if (++count > 19) // more could overflow the integer
                return false;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        } else if (c == '.' && point == std::string_view::npos) {
            point = count;
        } else {
            // Exponents, signs after the start and any other byte leave the text to the general
            // conversion.
            return false;
        }
    }
    // For example, "-12.345" gives digits 12345, count 5 and point 2, so fraction is 3 and the
    // result is -(12345 / 1e3). For "7." and "7", fraction is 0. For ".5", point is 0 and fraction
    // is 1.
    const std::size_t fraction = point == std::string_view::npos ? 0 : count - point;
    // Zero is excluded so that strtod_l decides "0", "-0" and an empty or sign-only word. This
    // also keeps the sign of -0.0. Integers up to 2^53 convert to double exactly.
    if (digits == 0 || digits > (std::uint64_t{1} << 53) || fraction > 22)
        return false;
    // With an exact numerator and denominator, IEEE division rounds once, to nearest.
    const double magnitude = static_cast<double>(digits) / powersOfTen[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

double ParseNCNumber(std::string_view text) {
    // The function-local static is built once, on the first call, and the C++ runtime makes that
    // first initialisation thread-safe.
    static const CNumericLocale cLocale;
    // Without the C locale, the parse would follow the process locale, so the translation stops
    // instead.
    if (!cLocale.Get())
        throw twNCTranslatorError("NC translator: the C locale for number conversion is not available");
    double value = 0.0;
    if (ParsePlainDecimal(text, value))
        return value;
    // Every other form (a sign, an exponent, a hexadecimal form, trailing bytes, zero, too many digits)
    // is left to strtod_l, whose range and prefix rules stay the reference. It needs the terminated text.
    const std::string terminated(text);
    // Because the end pointer is null, trailing bytes after a valid prefix are ignored, and text
    // with no number gives 0. On overflow strtod_l returns HUGE_VAL, which GetDoubleFP then
    // rejects as not finite.
    return strtod_l(terminated.c_str(), nullptr, cLocale.Get());
}

// text must point to a null-terminated string, since its length is taken from the terminator.
double ParseNCNumber(const char* text) {
    return ParseNCNumber(std::string_view(text));
}

// Narrows a double to float and saturates large values. For example, 3.4028235e38 lies just above
// FLT_MAX but below the overflow bound, so it becomes FLT_MAX, while 1e39 becomes infinity.
float NarrowToFloat(double value) {
    // Half a unit in the last place above the largest float: from there on, rounding to nearest
    // (ties to even, and FLT_MAX has an odd significand) gives infinity.
    constexpr double overflow = static_cast<double>(FLT_MAX) + 0x1p103;
    const double magnitude = std::fabs(value);
    if (magnitude >= overflow)
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    // Between FLT_MAX and the overflow bound, rounding to nearest gives FLT_MAX anyway. Returning
    // it here means the cast below is only done inside float's finite range.
    if (magnitude > static_cast<double>(FLT_MAX))
        return value < 0 ? -FLT_MAX : FLT_MAX;
    // A NaN fails both comparisons above and reaches this cast. GetSingleFP then rejects it as not
    // finite.
    return static_cast<float>(value);
}

// ---------------------------------------------------------------------------------------------------

twNCTranslatorActions::twNCTranslatorActions(twNCInterpreter& sink) : sink(sink) {}

// This binds whichever alternative is held to a reference of its base class, so every alternative
// of current must derive from twNCInstruction.
const twNCInstruction& twNCTranslatorActions::GetCurrentInstruction() const {
    return boost::apply_visitor([](const auto& instruction) -> const twNCInstruction& { return instruction; },
                                current);
}

// Replacing current invalidates the tool part and element positions, which pointed into the
// previous instruction. pending stays true until OutputInstruction has handed the new instruction
// on.
template <class T>
void twNCTranslatorActions::Create(T instruction) {
    current = std::move(instruction);
    currentToolPart.reset();
    currentElement.reset();
    pending = true;
}

// Returns the held instruction when it is a T. Otherwise Reject throws, so the function never ends
// without returning a reference.
template <class T>
T& twNCTranslatorActions::Current(const char* action) {
    if (T* instruction = boost::get<T>(&current))
        return *instruction;
    // The action argument is the caller's __func__, so the message names the action itself, for
    // example SetBottomLeftX.
    Reject(action);
}

// The message has the form "NC translator: <action> does not apply to an instruction of type
// <number> (<name>)".
void twNCTranslatorActions::Reject(const char* action) const {
    throw twNCTranslatorError(std::string("NC translator: ") + action +
                              " does not apply to an instruction of type " + TypeText(GetCurrentType()));
}

// --- tokens -----------------------------------------------------------------------------------------

namespace {

// The start of a word for a message: at most 32 bytes, not cut inside a UTF-8 sequence, and "..."
// where it was cut.
std::string Excerpt(const std::string& word) {
    // A word that fits in 32 bytes is shown whole.
    constexpr std::size_t shown = 32;
    if (word.size() <= shown)
        return word;
    std::size_t cut = shown;
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence. Stepping back from the first excluded
    // byte to a lead byte drops the split character entirely. For example, if a two-byte character
    // starts at byte 31, the excerpt keeps 31 bytes and then adds "...".
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80)
        --cut;
    return word.substr(0, cut) + "...";
}

} // namespace

// The collected bytes are cleared before the throw, so a translator that goes on after catching
// the error does not prefix them to the next word.
void twNCTranslatorActions::RejectWord(const std::string& message) {
    text.clear();
    throw twNCWordError("NC translator: " + message);
}

// The text is returned without clearing it. Each caller clears text itself once the value has been
// taken.
const std::string& twNCTranslatorActions::TakeWord(const char* what) {
    if (text.size() > twNCMaxWordLength)
        RejectWord(std::string(what) + " longer than " + std::to_string(twNCMaxWordLength) +
                   " bytes, the system's path limit: '" + Excerpt(text) + "'");
    return text;
}

void twNCTranslatorActions::GetSingleFP() {
    // The word is parsed at double precision and then rounded to float. A value past float's range
    // becomes infinity in NarrowToFloat and is caught here, not stored.
    const float value = NarrowToFloat(ParseNCNumber(std::string_view(TakeWord("a number"))));
    // An overflow would reach the instruction as infinity, and from there every pose computed from it.
    if (!std::isfinite(value))
        RejectWord("the number '" + Excerpt(text) + "' is beyond the range of single precision");
    // singleNumber holds its value until the next GetSingleFP, and every single-precision setter
    // that fires in between reads it.
    singleNumber = value;
    text.clear();
}

void twNCTranslatorActions::GetDoubleFP() {
    // This is the only precision check: strtod_l's HUGE_VAL on overflow fails isfinite below.
    const double value = ParseNCNumber(std::string_view(TakeWord("a number")));
    if (!std::isfinite(value))
        RejectWord("the number '" + Excerpt(text) + "' is beyond the range of double precision");
    doubleNumber = value;
    text.clear();
}

// The bytes are decoded as UTF-8 into UTF-32. The collected text is cleared whether or not
// decoding succeeds.
void twNCTranslatorActions::GetFileName() {
    TakeWord("a file name");
    std::u32string converted;
    const bool valid =
        misc::Utf8ToUtf32(reinterpret_cast<const unsigned char*>(text.data()), text.size(), converted);
    text.clear();
    // On invalid UTF-8, fileName keeps its previous value and the error is thrown.
    if (!valid)
        throw twNCTranslatorError("NC translator: file name is not valid UTF-8");
    fileName = std::move(converted);
}

// pending becomes false only after the sink has returned, so it stays true if a handler throws.
// currentElement is kept here and is reset by the next Create.
void twNCTranslatorActions::OutputInstruction() {
    boost::apply_visitor(Dispatcher(sink), current);
    pending = false;
    currentToolPart.reset();
}

// For the two generic tools, the file name belongs to the tool part installed last.
// CurrentToolPart throws when there is none.
void twNCTranslatorActions::SetFilename() {
    const char* action = "SetFilename";
    switch (GetCurrentType()) {
    case twNCInstructionType::GenericLatheToolDef:
    case twNCInstructionType::GenericToolDef:
        CurrentToolPart(action).fileName = fileName;
        return;
    default:
        break;
    }
    // if constexpr checks each alternative at compile time. Alternatives derived from
    // twFilenameData yield their address, and all others yield null.
    auto* named = boost::apply_visitor(
        [](auto& instruction) -> twFilenameData* {
            if constexpr (std::is_base_of_v<twFilenameData, std::decay_t<decltype(instruction)>>)
                return &instruction;
            else
                return nullptr;
        },
        current);
    if (!named)
        Reject(action);
    // Every other instruction type is accepted only when it derives from twFilenameData.
    named->SetFilename(fileName);
}

// --- creation ---------------------------------------------------------------------------------------

void twNCTranslatorActions::CreateCubeStock() {
    Create<twCubeStockDefInstruction>();
}
void twNCTranslatorActions::CreateCylinderStock() {
    Create<twCylinderStockDefInstruction>();
}
void twNCTranslatorActions::CreateProfileStock() {
    Create<twProfileStockDefInstruction>();
}
void twNCTranslatorActions::CreateFileStock() {
    Create<twFileStockDefInstruction>();
}
void twNCTranslatorActions::CreateTool() {
    Create<twBasicToolDefInstruction>();
}
void twNCTranslatorActions::CreateCylinderLatheTool() {
    Create<twCylinderLatheToolDefInstruction>();
}
void twNCTranslatorActions::CreateDiamondLatheTool() {
    Create<twDiamondLatheToolDefInstruction>();
}
void twNCTranslatorActions::CreateDrillLatheTool() {
    Create<twDrillLatheToolDefInstruction>();
}
void twNCTranslatorActions::CreateTrapezLatheTool() {
    Create<twTrapezLatheToolDefInstruction>();
}
void twNCTranslatorActions::CreateGenericLatheTool() {
    Create<twGenericLatheToolDefInstruction>();
}
void twNCTranslatorActions::CreateGenericTool() {
    Create<twGenericToolDefInstruction>();
}
void twNCTranslatorActions::CreateWireTool() {
    // Wire and laser tools share one instruction class, and the constructor flag tells them apart:
    // true for a wire, false for a laser.
    Create(twWireToolDefInstruction(true));
}
void twNCTranslatorActions::CreateLaserTool() {
    Create(twWireToolDefInstruction(false));
}
void twNCTranslatorActions::CreateTurningRotaryAxis() {
    Create<twTurningRotaryAxisInstruction>();
}
void twNCTranslatorActions::CreateTargetFile() {
    Create<twFileTargetDefInstruction>();
}
void twNCTranslatorActions::CreateStockCombineFile() {
    Create<twFileCombineStockInstruction>();
}
void twNCTranslatorActions::CreateStockSubstractFile() {
    Create<twFileSubstractStockInstruction>();
}
void twNCTranslatorActions::CreateCollisionFile() {
    Create<twFileCollisionDefInstruction>();
}
void twNCTranslatorActions::CreateEngagementOutput() {
    Create<twEngagementOutputFileDefInstruction>();
}
void twNCTranslatorActions::CreateEngagementPrecision() {
    Create<twEngagementPrecisionDefInstruction>();
}
void twNCTranslatorActions::CreateClockwiseCircularCut() {
    // All ten move statements create the same twMoveInstruction. Only the kind passed to its
    // constructor differs.
    Create(twMoveInstruction(twMoveInstruction::ClockwiseCircularCut));
}
void twNCTranslatorActions::CreateCounterClockwiseCircularCut() {
    Create(twMoveInstruction(twMoveInstruction::CounterClockwiseCircularCut));
}
void twNCTranslatorActions::CreateLinearCut() {
    Create(twMoveInstruction(twMoveInstruction::LinearCut));
}
void twNCTranslatorActions::CreateToolMove() {
    Create(twMoveInstruction(twMoveInstruction::ToolMove));
}
void twNCTranslatorActions::CreateRapidMove() {
    Create(twMoveInstruction(twMoveInstruction::RapidMove));
}
void twNCTranslatorActions::CreateTurnMove() {
    Create(twMoveInstruction(twMoveInstruction::TurnMove));
}
void twNCTranslatorActions::CreateThreadMove() {
    Create(twMoveInstruction(twMoveInstruction::ThreadMove));
}
void twNCTranslatorActions::CreateWireCut() {
    Create(twMoveInstruction(twMoveInstruction::WireCut));
}
void twNCTranslatorActions::CreateWireMove() {
    Create(twMoveInstruction(twMoveInstruction::WireMove));
}
void twNCTranslatorActions::CreateMoveCollisionMesh() {
    Create(twMoveInstruction(twMoveInstruction::MoveCollisionMesh));
}
void twNCTranslatorActions::CreateArcMove() {
    Create<twArcMoveInstruction>();
}
void twNCTranslatorActions::CreateTurningSpindleMode() {
    Create<twTurningSpindleModeInstruction>();
}
void twNCTranslatorActions::CreateMaxMoveLength() {
    Create<twMaxMoveLengthInstruction>();
}
void twNCTranslatorActions::CreateAddCollisionMesh() {
    Create<twAddCollisionMeshInstruction>();
}
void twNCTranslatorActions::CreateCollisionMeshSafety() {
    Create<twCollisionMeshSafetyInstruction>();
}
void twNCTranslatorActions::CreateWirePlanes() {
    Create<twWirePlanesInstruction>();
}
void twNCTranslatorActions::CreateEccentricToolSpindleMode() {
    Create<twEccentricToolSpindleModeInstruction>();
}
void twNCTranslatorActions::CreateAdditiveBox() {
    Create<twAdditiveBoxInstruction>();
}

// --- stocks -----------------------------------------------------------------------------------------

using Cube = twCubeStockDefInstruction;
using Cylinder = twCylinderStockDefInstruction;

void twNCTranslatorActions::SetBottomLeftX() {
    // Cube corners are single precision, so GetSingleFP must fire before each of these setters.
    Current<Cube>(__func__).SetBottomLeftX(singleNumber);
}
void twNCTranslatorActions::SetBottomLeftY() {
    Current<Cube>(__func__).SetBottomLeftY(singleNumber);
}
void twNCTranslatorActions::SetBottomLeftZ() {
    Current<Cube>(__func__).SetBottomLeftZ(singleNumber);
}
void twNCTranslatorActions::SetUpperRightX() {
    Current<Cube>(__func__).SetUpperRightX(singleNumber);
}
void twNCTranslatorActions::SetUpperRightY() {
    Current<Cube>(__func__).SetUpperRightY(singleNumber);
}
void twNCTranslatorActions::SetUpperRightZ() {
    Current<Cube>(__func__).SetUpperRightZ(singleNumber);
}

// The cylinder stock and the basic tool share the height parameter. Both read singleNumber.
void twNCTranslatorActions::SetHeight() {
    if (auto* cylinder = boost::get<Cylinder>(&current))
        cylinder->SetHeight(singleNumber);
    else if (auto* tool = boost::get<twBasicToolDefInstruction>(&current))
        tool->SetHeight(singleNumber);
    else
        Reject(__func__);
}

// The cylinder stock reads the float, and the drill lathe tool reads the double. An arc of a
// profile stores its radius as value 3.
void twNCTranslatorActions::SetRadius() {
    if (auto* cylinder = boost::get<Cylinder>(&current))
        cylinder->SetRadius(singleNumber);
    else if (auto* drill = boost::get<twDrillLatheToolDefInstruction>(&current))
        drill->SetRadius(doubleNumber);
    else if (twNCProfileElement* element = CurrentElement(__func__))
        element->Value(3) = doubleNumber;
}

void twNCTranslatorActions::SetPositionX() {
    Current<Cylinder>(__func__).SetPositionX(singleNumber);
}
void twNCTranslatorActions::SetPositionY() {
    Current<Cylinder>(__func__).SetPositionY(singleNumber);
}
void twNCTranslatorActions::SetPositionZ() {
    Current<Cylinder>(__func__).SetPositionZ(singleNumber);
}
void twNCTranslatorActions::SetAxisX() {
    Current<Cylinder>(__func__).SetAxisX(singleNumber);
}
void twNCTranslatorActions::SetAxisY() {
    Current<Cylinder>(__func__).SetAxisY(singleNumber);
}
void twNCTranslatorActions::SetAxisZ() {
    Current<Cylinder>(__func__).SetAxisZ(singleNumber);
}

namespace {
// The profile stock and the turning rotary axis share the three axis actions. A false return lets
// the caller name itself in the rejection.
template <class Variant>
bool SetRotaryAxis(Variant& current, twNCAxis axis) {
    if (auto* profile = boost::get<twProfileStockDefInstruction>(&current))
        profile->SetRotationAxis(axis);
    else if (auto* rotary = boost::get<twTurningRotaryAxisInstruction>(&current))
        rotary->SetAxis(axis);
    else
        return false;
    return true;
}
} // namespace

void twNCTranslatorActions::SetTurningRotaryAxisX() {
    if (!SetRotaryAxis(current, twNCAxis::X))
        Reject(__func__);
}
void twNCTranslatorActions::SetTurningRotaryAxisY() {
    if (!SetRotaryAxis(current, twNCAxis::Y))
        Reject(__func__);
}
void twNCTranslatorActions::SetTurningRotaryAxisZ() {
    if (!SetRotaryAxis(current, twNCAxis::Z))
        Reject(__func__);
}

// --- tools ------------------------------------------------------------------------------------------

using BasicTool = twBasicToolDefInstruction;
using Diamond = twDiamondLatheToolDefInstruction;
using Drill = twDrillLatheToolDefInstruction;
using Trapez = twTrapezLatheToolDefInstruction;

void twNCTranslatorActions::SetDiameter() {
    // The basic tool, the wire or laser tool and the cylinder lathe tool take a diameter, all at
    // single precision.
    if (auto* tool = boost::get<BasicTool>(&current))
        tool->SetDiameter(singleNumber);
    else if (auto* wire = boost::get<twWireToolDefInstruction>(&current))
        wire->SetDiameter(singleNumber);
    else if (auto* insert = boost::get<twCylinderLatheToolDefInstruction>(&current))
        insert->SetDiameter(singleNumber);
    else
        Reject(__func__);
}

void twNCTranslatorActions::SetCornerRadius() {
    // The basic tool's corner radius is single precision, while the trapezoid lathe tool's is
    // double. The grammar must fire the matching word action for each.
    if (auto* tool = boost::get<BasicTool>(&current))
        tool->SetCornerRadius(singleNumber);
    else if (auto* trapez = boost::get<Trapez>(&current))
        trapez->SetCornerRadius(doubleNumber);
    else
        Reject(__func__);
}

void twNCTranslatorActions::SetShoulderHeight() {
    Current<BasicTool>(__func__).SetShoulderHeight(singleNumber);
}
void twNCTranslatorActions::SetDiameterTop() {
    Current<BasicTool>(__func__).SetDiameterTop(singleNumber);
}

namespace {
// The lathe tools 5 to 8 share the extrusion vector; the generic lathe tool has it too but its
// statement never sets it.
template <class Variant>
twLatheToolDefInstruction* ShapedLatheTool(Variant& current) {
    // The four shaped lathe tools are returned through their common base
    // twLatheToolDefInstruction. The generic lathe tool gives null here and is rejected.
    if (auto* t = boost::get<twCylinderLatheToolDefInstruction>(&current))
        return t;
    if (auto* t = boost::get<Diamond>(&current))
        return t;
    if (auto* t = boost::get<Drill>(&current))
        return t;
    if (auto* t = boost::get<Trapez>(&current))
        return t;
    return nullptr;
}
} // namespace

void twNCTranslatorActions::SetExtrusionVectorX() {
    if (auto* tool = ShapedLatheTool(current))
        tool->SetExtrusionVectorX(singleNumber);
    else
        Reject(__func__);
}
void twNCTranslatorActions::SetExtrusionVectorY() {
    if (auto* tool = ShapedLatheTool(current))
        tool->SetExtrusionVectorY(singleNumber);
    else
        Reject(__func__);
}
void twNCTranslatorActions::SetExtrusionVectorZ() {
    if (auto* tool = ShapedLatheTool(current))
        tool->SetExtrusionVectorZ(singleNumber);
    else
        Reject(__func__);
}

void twNCTranslatorActions::SetNoseRadius() {
    // All diamond insert dimensions and angles read doubleNumber.
    Current<Diamond>(__func__).SetNoseRadius(doubleNumber);
}
void twNCTranslatorActions::SetInternalCircumscribedDiameter() {
    Current<Diamond>(__func__).SetInternalCircumscribedDiameter(doubleNumber);
}
void twNCTranslatorActions::SetNoseAngle() {
    Current<Diamond>(__func__).SetNoseAngle(doubleNumber);
}

void twNCTranslatorActions::SetMountAngle() {
    if (auto* diamond = boost::get<Diamond>(&current))
        diamond->SetMountAngle(doubleNumber);
    else if (auto* trapez = boost::get<Trapez>(&current))
        trapez->SetMountAngle(doubleNumber);
    else
        Reject(__func__);
}

void twNCTranslatorActions::SetLength() {
    // The drill length is a double, while the wire or laser tool length is a float.
    if (auto* drill = boost::get<Drill>(&current))
        drill->SetLength(doubleNumber);
    else if (auto* wire = boost::get<twWireToolDefInstruction>(&current))
        wire->SetLength(singleNumber);
    else
        Reject(__func__);
}

void twNCTranslatorActions::SetAngle() {
    // Drill angle and all trapezoid dimensions read doubleNumber.
    Current<Drill>(__func__).SetAngle(doubleNumber);
}
void twNCTranslatorActions::SetHorizontalLength() {
    Current<Trapez>(__func__).SetHorizontalLength(doubleNumber);
}
void twNCTranslatorActions::SetVerticalHeight() {
    Current<Trapez>(__func__).SetVerticalHeight(doubleNumber);
}
void twNCTranslatorActions::SetSideAngle1() {
    Current<Trapez>(__func__).SetSideAngle1(doubleNumber);
}
void twNCTranslatorActions::SetSideAngle2() {
    Current<Trapez>(__func__).SetSideAngle2(doubleNumber);
}
void twNCTranslatorActions::SetOffsetX() {
    Current<Trapez>(__func__).SetOffsetX(doubleNumber);
}
void twNCTranslatorActions::SetOffsetY() {
    Current<Trapez>(__func__).SetOffsetY(doubleNumber);
}

// A generic tool can hold any part id. A generic lathe tool has only a cutting part and a holder,
// so any other id gives null there.
twNCToolPart* twNCTranslatorActions::FindToolPart(twNCToolPartId id) {
    if (auto* generic = boost::get<twGenericToolDefInstruction>(&current))
        return &generic->GetPart(id);
    if (auto* lathe = boost::get<twGenericLatheToolDefInstruction>(&current)) {
        if (id == twNCToolPartId::Cutting)
            return &lathe->GetCuttingPart();
        if (id == twNCToolPartId::Holder)
            return &lathe->GetHolderPart();
    }
    return nullptr;
}

twNCToolPart& twNCTranslatorActions::CurrentToolPart(const char* action) {
    // This throws when no part was installed since the last Create or OutputInstruction, or when
    // the current instruction has no part with that id.
    twNCToolPart* part = currentToolPart ? FindToolPart(*currentToolPart) : nullptr;
    if (!part)
        throw twNCTranslatorError(std::string("NC translator: ") + action +
                                  " has no tool part to act on in an instruction of type " +
                                  TypeText(GetCurrentType()));
    return *part;
}

// Installs an empty part of the given source. This replaces any earlier part with the same id, and
// the elements of the earlier part are lost.
void twNCTranslatorActions::InstallToolPart(const char* action, twNCToolPartId id,
                                            twNCToolPart::Source source, bool genericLatheAllowed) {
    twNCToolPart part;
    part.source = source;
    // A generic tool accepts any of the five part ids.
    if (auto* generic = boost::get<twGenericToolDefInstruction>(&current)) {
        generic->SetPart(id, part);
    } else if (auto* lathe = boost::get<twGenericLatheToolDefInstruction>(&current);
               lathe && genericLatheAllowed) {
        if (id == twNCToolPartId::Cutting)
            lathe->SetCuttingPart(part);
        else
            lathe->SetHolderPart(part);
    } else {
        // On a generic lathe tool, Arbor, NonCutting and Shaft are rejected because their actions
        // pass genericLatheAllowed as false.
        Reject(action);
    }
    // Later file names and elements apply to this part until another part is installed.
    currentToolPart = id;
    // The part's former elements are gone; an element position into them means nothing any more.
    if (currentElement && currentElement->part == id)
        currentElement.reset();
}

void twNCTranslatorActions::SetInlineArborToolPart() {
    InstallToolPart(__func__, twNCToolPartId::Arbor, twNCToolPart::Inline, false);
}
void twNCTranslatorActions::SetInlineCuttingToolPart() {
    InstallToolPart(__func__, twNCToolPartId::Cutting, twNCToolPart::Inline, true);
}
void twNCTranslatorActions::SetInlineNoncuttingToolPart() {
    InstallToolPart(__func__, twNCToolPartId::NonCutting, twNCToolPart::Inline, false);
}
void twNCTranslatorActions::SetInlineHolderToolPart() {
    InstallToolPart(__func__, twNCToolPartId::Holder, twNCToolPart::Inline, true);
}
void twNCTranslatorActions::SetInlineShaftToolPart() {
    InstallToolPart(__func__, twNCToolPartId::Shaft, twNCToolPart::Inline, false);
}
void twNCTranslatorActions::SetFileArborToolPart() {
    InstallToolPart(__func__, twNCToolPartId::Arbor, twNCToolPart::File, false);
}
void twNCTranslatorActions::SetFileCuttingToolPart() {
    InstallToolPart(__func__, twNCToolPartId::Cutting, twNCToolPart::File, true);
}
void twNCTranslatorActions::SetFileNoncuttingToolPart() {
    InstallToolPart(__func__, twNCToolPartId::NonCutting, twNCToolPart::File, false);
}
void twNCTranslatorActions::SetFileHolderToolPart() {
    InstallToolPart(__func__, twNCToolPartId::Holder, twNCToolPart::File, true);
}
void twNCTranslatorActions::SetFileShaftToolPart() {
    InstallToolPart(__func__, twNCToolPartId::Shaft, twNCToolPart::File, false);
}

void twNCTranslatorActions::SetToolAddingMode() {
    // Adding mode is only set to true. No action here turns it off again.
    Current<twGenericToolDefInstruction>(__func__).SetAddingMode(true);
}

// --- profile elements -------------------------------------------------------------------------------

void twNCTranslatorActions::AddElement(const char* action, twNCProfileElement::Kind kind) {
    // The new element's values are set later by the point, radius and angle actions.
    twNCProfileElement element;
    element.kind = kind;
    if (auto* profile = boost::get<twProfileStockDefInstruction>(&current)) {
        profile->AddElement(element);
        // Profile stock elements belong to no part, so the position's part is empty. The index is
        // that of the element just appended, for example 2 for the third element.
        currentElement = ElementPosition{std::nullopt, profile->GetElements().size() - 1};
        return;
    }
    const twNCInstructionType type = GetCurrentType();
    if (type != twNCInstructionType::GenericToolDef && type != twNCInstructionType::GenericLatheToolDef)
        Reject(action);
    // Inside a generic tool, an element is added to the installed part, so a part action must
    // precede it.
    twNCToolPart& part = CurrentToolPart(action);
    part.elements.push_back(element);
    currentElement = ElementPosition{currentToolPart, part.elements.size() - 1};
}

// Resolves currentElement to the element it names, or returns null when there is none.
twNCProfileElement* twNCTranslatorActions::CurrentElement(const char* action) {
    std::vector<twNCProfileElement>* elements = nullptr;
    if (auto* profile = boost::get<twProfileStockDefInstruction>(&current)) {
        elements = &profile->GetElements();
    } else {
        const twNCInstructionType type = GetCurrentType();
        // A wrong instruction type is an error. Only a missing element, checked below, is passed
        // over.
        if (type != twNCInstructionType::GenericToolDef && type != twNCInstructionType::GenericLatheToolDef)
            Reject(action);
        // A position whose part no longer exists, or which belongs to the profile stock, resolves
        // to no element list.
        if (currentElement && currentElement->part)
            if (twNCToolPart* part = FindToolPart(*currentElement->part))
                elements = &part->elements;
    }
    // A parameter before the statement's first element has nothing to change and is ignored.
    if (!currentElement || !elements || currentElement->index >= elements->size())
        return nullptr;
    return &(*elements)[currentElement->index];
}

void twNCTranslatorActions::AddArc() {
    AddElement(__func__, twNCProfileElement::Arc);
}
void twNCTranslatorActions::AddStraightLine() {
    AddElement(__func__, twNCProfileElement::Line);
}
void twNCTranslatorActions::SetDoublePointX() {
    // The coordinates wait here until SetStartPoint, SetCenterPoint or SetEndPoint copies them.
    // They are not cleared, so a later point action without new coordinates reuses the last ones.
    scratchX = doubleNumber;
}
void twNCTranslatorActions::SetDoublePointY() {
    scratchY = doubleNumber;
}

void twNCTranslatorActions::SetStartPoint() {
    if (twNCProfileElement* element = CurrentElement(__func__)) {
        // A line element stores its start in values 1 and 2.
        element->Value(1) = scratchX;
        element->Value(2) = scratchY;
    }
}

// The centre of an arc and the start of a line share values 1 and 2.
void twNCTranslatorActions::SetCenterPoint() {
    if (twNCProfileElement* element = CurrentElement(__func__)) {
        element->Value(1) = scratchX;
        element->Value(2) = scratchY;
    }
}

void twNCTranslatorActions::SetEndPoint() {
    if (twNCProfileElement* element = CurrentElement(__func__)) {
        // An end point goes into values 3 and 4.
        element->Value(3) = scratchX;
        element->Value(4) = scratchY;
    }
}

void twNCTranslatorActions::SetStartAngle() {
    // Value 4 of an arc holds its start angle.
    if (twNCProfileElement* element = CurrentElement(__func__))
        element->Value(4) = doubleNumber;
}

void twNCTranslatorActions::SetSweepAngle() {
    // An arc move takes the sweep angle as a float. Otherwise value 5 of the current profile
    // element receives it as a double.
    if (auto* arc = boost::get<twArcMoveInstruction>(&current))
        arc->SetSweepAngle(singleNumber);
    else if (twNCProfileElement* element = CurrentElement(__func__))
        element->Value(5) = doubleNumber;
}

// --- files ------------------------------------------------------------------------------------------

using Target = twFileTargetDefInstruction;

void twNCTranslatorActions::SetGougeThreshold() {
    // A target file takes its two thresholds and its four colour components as single-precision
    // values.
    Current<Target>(__func__).SetGougeThreshold(singleNumber);
}
void twNCTranslatorActions::SetExcessThreshold() {
    Current<Target>(__func__).SetExcessThreshold(singleNumber);
}
void twNCTranslatorActions::SetRedColorComponent() {
    Current<Target>(__func__).SetRedColorComponent(singleNumber);
}
void twNCTranslatorActions::SetGreenColorComponent() {
    Current<Target>(__func__).SetGreenColorComponent(singleNumber);
}
void twNCTranslatorActions::SetBlueColorComponent() {
    Current<Target>(__func__).SetBlueColorComponent(singleNumber);
}
void twNCTranslatorActions::SetAlphaColorComponent() {
    Current<Target>(__func__).SetAlphaColorComponent(singleNumber);
}
void twNCTranslatorActions::SetEngagementPrecision() {
    // The engagement precision reads the float from GetSingleFP.
    Current<twEngagementPrecisionDefInstruction>(__func__).SetEngagementPrecision(singleNumber);
}

// --- moves ------------------------------------------------------------------------------------------

using Move = twMoveInstruction;
using ArcMove = twArcMoveInstruction;

namespace {
// Arc centre and normal are shared by the move and the arc move.
template <class Variant>
bool SetArcValue(Variant& current, void (Move::*onMove)(float), void (ArcMove::*onArc)(float), float value) {
    // The setter is picked by member-function pointer, so one helper serves both classes for all
    // six centre and normal components.
    if (auto* move = boost::get<Move>(&current))
        (move->*onMove)(value);
    else if (auto* arc = boost::get<ArcMove>(&current))
        (arc->*onArc)(value);
    else
        return false;
    return true;
}
} // namespace

void twNCTranslatorActions::SetArcCenterX() {
    if (!SetArcValue(current, &Move::SetArcCenterX, &ArcMove::SetArcCenterX, singleNumber))
        Reject(__func__);
}
void twNCTranslatorActions::SetArcCenterY() {
    if (!SetArcValue(current, &Move::SetArcCenterY, &ArcMove::SetArcCenterY, singleNumber))
        Reject(__func__);
}
void twNCTranslatorActions::SetArcCenterZ() {
    if (!SetArcValue(current, &Move::SetArcCenterZ, &ArcMove::SetArcCenterZ, singleNumber))
        Reject(__func__);
}
void twNCTranslatorActions::SetArcNormalX() {
    if (!SetArcValue(current, &Move::SetArcNormalX, &ArcMove::SetArcNormalX, singleNumber))
        Reject(__func__);
}
void twNCTranslatorActions::SetArcNormalY() {
    if (!SetArcValue(current, &Move::SetArcNormalY, &ArcMove::SetArcNormalY, singleNumber))
        Reject(__func__);
}
void twNCTranslatorActions::SetArcNormalZ() {
    if (!SetArcValue(current, &Move::SetArcNormalZ, &ArcMove::SetArcNormalZ, singleNumber))
        Reject(__func__);
}

void twNCTranslatorActions::SetToolTipPosX() {
    // Tool tip, orientation, wire, roll, thread and spindle values apply only to
    // twMoveInstruction. An arc move is rejected for them.
    Current<Move>(__func__).SetToolTipPosX(singleNumber);
}
void twNCTranslatorActions::SetToolTipPosY() {
    Current<Move>(__func__).SetToolTipPosY(singleNumber);
}
void twNCTranslatorActions::SetToolTipPosZ() {
    Current<Move>(__func__).SetToolTipPosZ(singleNumber);
}
void twNCTranslatorActions::SetToolOrientationX() {
    Current<Move>(__func__).SetToolOrientationX(singleNumber);
}
void twNCTranslatorActions::SetToolOrientationY() {
    Current<Move>(__func__).SetToolOrientationY(singleNumber);
}
void twNCTranslatorActions::SetToolOrientationZ() {
    Current<Move>(__func__).SetToolOrientationZ(singleNumber);
}
void twNCTranslatorActions::SetWireUpperPosX() {
    Current<Move>(__func__).SetWireUpperPosX(singleNumber);
}
void twNCTranslatorActions::SetWireUpperPosY() {
    Current<Move>(__func__).SetWireUpperPosY(singleNumber);
}
void twNCTranslatorActions::SetRollAngle() {
    Current<Move>(__func__).SetRollAngle(singleNumber);
}
void twNCTranslatorActions::SetThreadPitch() {
    Current<Move>(__func__).SetThreadPitch(singleNumber);
}
void twNCTranslatorActions::SetThreadOffset() {
    Current<Move>(__func__).SetThreadOffset(singleNumber);
}
void twNCTranslatorActions::SetSpindle() {
    Current<Move>(__func__).SetSpindle(singleNumber);
}

void twNCTranslatorActions::SetMoveToRapid() {
    // Both the move and the arc move can be marked rapid. Nothing here clears the mark once it is
    // set.
    if (auto* move = boost::get<Move>(&current))
        move->SetRapid(true);
    else if (auto* arc = boost::get<ArcMove>(&current))
        arc->SetRapid(true);
    else
        Reject(__func__);
}

void twNCTranslatorActions::SetHeightChange() {
    // Height change, radius change and the clockwise direction apply only to the arc move.
    Current<ArcMove>(__func__).SetHeightChange(singleNumber);
}
void twNCTranslatorActions::SetRadiusChange() {
    Current<ArcMove>(__func__).SetRadiusChange(singleNumber);
}
void twNCTranslatorActions::SetClockwise() {
    Current<ArcMove>(__func__).SetClockwise(true);
}

// --- machine setup and simulation settings ----------------------------------------------------------

using SpindleMode = twTurningSpindleModeInstruction;
using WirePlanes = twWirePlanesInstruction;
using Eccentric = twEccentricToolSpindleModeInstruction;
using AdditiveBox = twAdditiveBoxInstruction;

void twNCTranslatorActions::SetTurningSpindleModeToMilling() {
    // Each spindle mode statement selects its mode through a separate action, so no number is
    // read.
    Current<SpindleMode>(__func__).SetMode(SpindleMode::Milling);
}
void twNCTranslatorActions::SetTurningSpindleModeToTurning() {
    Current<SpindleMode>(__func__).SetMode(SpindleMode::Turning);
}
void twNCTranslatorActions::SetTurningSpindleModeToAuto() {
    Current<SpindleMode>(__func__).SetMode(SpindleMode::Automatic);
}
void twNCTranslatorActions::SetMaxMoveLength() {
    // The move length limit and the collision mesh safety are each a single float.
    Current<twMaxMoveLengthInstruction>(__func__).SetMaxMoveLength(singleNumber);
}
void twNCTranslatorActions::SetCollisionMeshSafety() {
    Current<twCollisionMeshSafetyInstruction>(__func__).SetCollisionMeshSafety(singleNumber);
}
void twNCTranslatorActions::SetWirePlanesNormalX() {
    // The wire planes take a normal and two positions, all single precision.
    Current<WirePlanes>(__func__).SetWirePlanesNormalX(singleNumber);
}
void twNCTranslatorActions::SetWirePlanesNormalY() {
    Current<WirePlanes>(__func__).SetWirePlanesNormalY(singleNumber);
}
void twNCTranslatorActions::SetWirePlanesNormalZ() {
    Current<WirePlanes>(__func__).SetWirePlanesNormalZ(singleNumber);
}
void twNCTranslatorActions::SetWirePlanesPosition1() {
    Current<WirePlanes>(__func__).SetWirePlanesPosition1(singleNumber);
}
void twNCTranslatorActions::SetWirePlanesPosition2() {
    Current<WirePlanes>(__func__).SetWirePlanesPosition2(singleNumber);
}
void twNCTranslatorActions::SetEccentricToolSpindleModeToOn() {
    // The eccentric spindle's on/off state is set by its own action, while its axis position and
    // direction read singleNumber.
    Current<Eccentric>(__func__).SetOn(true);
}
void twNCTranslatorActions::SetEccentricToolSpindleModeToOff() {
    Current<Eccentric>(__func__).SetOn(false);
}
void twNCTranslatorActions::SetEccentricToolSpindleAxisPositionX() {
    Current<Eccentric>(__func__).SetAxisPositionX(singleNumber);
}
void twNCTranslatorActions::SetEccentricToolSpindleAxisPositionY() {
    Current<Eccentric>(__func__).SetAxisPositionY(singleNumber);
}
void twNCTranslatorActions::SetEccentricToolSpindleAxisPositionZ() {
    Current<Eccentric>(__func__).SetAxisPositionZ(singleNumber);
}
void twNCTranslatorActions::SetEccentricToolSpindleAxisDirectionX() {
    Current<Eccentric>(__func__).SetAxisDirectionX(singleNumber);
}
void twNCTranslatorActions::SetEccentricToolSpindleAxisDirectionY() {
    Current<Eccentric>(__func__).SetAxisDirectionY(singleNumber);
}
void twNCTranslatorActions::SetEccentricToolSpindleAxisDirectionZ() {
    Current<Eccentric>(__func__).SetAxisDirectionZ(singleNumber);
}
void twNCTranslatorActions::SetAdditiveBottomLeftX() {
    // Additive box corners mirror the cube stock setters, reading singleNumber for each
    // coordinate.
    Current<AdditiveBox>(__func__).SetBottomLeftX(singleNumber);
}
void twNCTranslatorActions::SetAdditiveBottomLeftY() {
    Current<AdditiveBox>(__func__).SetBottomLeftY(singleNumber);
}
void twNCTranslatorActions::SetAdditiveBottomLeftZ() {
    Current<AdditiveBox>(__func__).SetBottomLeftZ(singleNumber);
}
void twNCTranslatorActions::SetAdditiveUpperRightX() {
    Current<AdditiveBox>(__func__).SetUpperRightX(singleNumber);
}
void twNCTranslatorActions::SetAdditiveUpperRightY() {
    Current<AdditiveBox>(__func__).SetUpperRightY(singleNumber);
}
void twNCTranslatorActions::SetAdditiveUpperRightZ() {
    Current<AdditiveBox>(__func__).SetUpperRightZ(singleNumber);
}

// --- correcting-mode helpers ------------------------------------------------------------------------

const twFilenameData& GetInstructionFilenameData(twNCInstructionType type,
                                                 const twNCInstruction& instruction) {
    // Only the five file-based instruction types are considered. For any other type, or when the
    // instruction is of a different type than the one passed, this throws rather than returning
    // data from another instruction.
    switch (type) {
    case twNCInstructionType::FileStockDef:
    case twNCInstructionType::FileTargetDef:
    case twNCInstructionType::FileCombineStock:
    case twNCInstructionType::FileSubstractStock:
    case twNCInstructionType::FileCollisionDef:
        // dynamic_cast gives null when the instruction's class does not derive from
        // twFilenameData.
        if (const auto* named = dynamic_cast<const twFilenameData*>(&instruction);
            named && instruction.GetType() == type)
            return *named;
        break;
    default:
        break;
    }
    throw twNCTranslatorError("NC translator: no file name data for an instruction of type " +
                              TypeText(type));
}

const twStockDefInstruction& GetInstructionStockDefinition(twNCInstructionType type,
                                                           const twNCInstruction& instruction) {
    // Only the cube, cylinder and file stocks are checked. A profile stock, like every other type,
    // reaches the throw below.
    switch (type) {
    case twNCInstructionType::CubeStockDef:
    case twNCInstructionType::CylinderStockDef:
    case twNCInstructionType::FileStockDef:
        // Both the cast and the type match must succeed for the stock definition to be returned.
        if (const auto* stock = dynamic_cast<const twStockDefInstruction*>(&instruction);
            stock && instruction.GetType() == type)
            return *stock;
        break;
    default:
        break;
    }
    throw twNCTranslatorError("NC translator: no stock definition for an instruction of type " +
                              TypeText(type));
}

} // namespace VerifierUtil
