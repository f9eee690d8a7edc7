#pragma once

#include "twNCInstruction.h"
#include "twNCInterpreter.h"

#include <array>
#include <boost/mpl/vector/vector30.hpp>
#include <boost/variant.hpp>
#include <climits>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace VerifierUtil {

// The plain error of the translator: an action that does not apply to the instruction being built,
// or a file name that is not UTF-8. Deliberately not a misc::twException: it carries no code and no
// position, only a readable text.
class twNCTranslatorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A word whose value cannot be used: a number whose value is not finite in its precision, or a word
// longer than twNCMaxWordLength. The translator reports it at the word's first byte.
class twNCWordError : public twNCTranslatorError {
public:
    using twNCTranslatorError::twNCTranslatorError;
};

// The longest word (number or file name) taken: the system's path limit less its terminating NUL.
// Bytes beyond it are not collected, and the word is refused at its end.
inline constexpr std::size_t twNCMaxWordLength = PATH_MAX - 1;

// The instruction being built; the index of the active class is its type id. Boost.Variant's own
// type list stops at 20 classes, so the variant is made over a numbered MPL vector.
using twNCInstructionVariant = boost::make_variant_over<boost::mpl::vector28<
    twCubeStockDefInstruction, twCylinderStockDefInstruction, twProfileStockDefInstruction,
    twFileStockDefInstruction, twBasicToolDefInstruction, twCylinderLatheToolDefInstruction,
    twDiamondLatheToolDefInstruction, twDrillLatheToolDefInstruction, twTrapezLatheToolDefInstruction,
    twGenericLatheToolDefInstruction, twGenericToolDefInstruction, twWireToolDefInstruction,
    twTurningRotaryAxisInstruction, twFileTargetDefInstruction, twFileCombineStockInstruction,
    twFileSubstractStockInstruction, twFileCollisionDefInstruction, twEngagementOutputFileDefInstruction,
    twEngagementPrecisionDefInstruction, twMoveInstruction, twArcMoveInstruction,
    twTurningSpindleModeInstruction, twMaxMoveLengthInstruction, twAddCollisionMeshInstruction,
    twCollisionMeshSafetyInstruction, twWirePlanesInstruction, twEccentricToolSpindleModeInstruction,
    twAdditiveBoxInstruction>>::type;

// The routines behind the named actions of the NC grammar, and the state they build the current
// instruction in. The translator binds each routine to its action name; on their own they can be
// driven without a grammar table.
class twNCTranslatorActions {
public:
    explicit twNCTranslatorActions(twNCInterpreter& sink);

    const twNCInstruction& GetCurrentInstruction() const;
    const twNCInstructionVariant& GetCurrentVariant() const { return current; }
    twNCInstructionType GetCurrentType() const { return static_cast<twNCInstructionType>(current.which()); }
    // An instruction has been created and not yet handed on.
    bool IsPending() const { return pending; }
    // Bytes of a number or file name have been pushed and not yet converted.
    bool IsWordStarted() const { return !text.empty(); }

    // Collecting and converting tokens.
    // One byte past the limit is kept, so the conversion knows the word is too long; a name of many
    // megabytes costs no more than that.
    void PushCurrentSymbol(unsigned char symbol) {
        if (text.size() <= twNCMaxWordLength)
            text.push_back(static_cast<char>(symbol));
    }
    void GetSingleFP();
    void GetDoubleFP();
    void GetFileName();
    void OutputInstruction();
    void SetFilename();

    // Creation.
    void CreateCubeStock();
    void CreateCylinderStock();
    void CreateProfileStock();
    void CreateFileStock();
    void CreateTool();
    void CreateCylinderLatheTool();
    void CreateDiamondLatheTool();
    void CreateDrillLatheTool();
    void CreateTrapezLatheTool();
    void CreateGenericLatheTool();
    void CreateGenericTool();
    void CreateWireTool();
    void CreateLaserTool();
    void CreateTurningRotaryAxis();
    void CreateTargetFile();
    void CreateStockCombineFile();
    void CreateStockSubstractFile();
    void CreateCollisionFile();
    void CreateEngagementOutput();
    void CreateEngagementPrecision();
    void CreateClockwiseCircularCut();
    void CreateCounterClockwiseCircularCut();
    void CreateLinearCut();
    void CreateToolMove();
    void CreateRapidMove();
    void CreateTurnMove();
    void CreateThreadMove();
    void CreateWireCut();
    void CreateWireMove();
    void CreateMoveCollisionMesh();
    void CreateArcMove();
    void CreateTurningSpindleMode();
    void CreateMaxMoveLength();
    void CreateAddCollisionMesh();
    void CreateCollisionMeshSafety();
    void CreateWirePlanes();
    void CreateEccentricToolSpindleMode();
    void CreateAdditiveBox();

    // Stocks.
    void SetBottomLeftX();
    void SetBottomLeftY();
    void SetBottomLeftZ();
    void SetUpperRightX();
    void SetUpperRightY();
    void SetUpperRightZ();
    void SetHeight();
    void SetRadius();
    void SetPositionX();
    void SetPositionY();
    void SetPositionZ();
    void SetAxisX();
    void SetAxisY();
    void SetAxisZ();
    void SetTurningRotaryAxisX();
    void SetTurningRotaryAxisY();
    void SetTurningRotaryAxisZ();

    // Tools.
    void SetDiameter();
    void SetCornerRadius();
    void SetShoulderHeight();
    void SetDiameterTop();
    void SetExtrusionVectorX();
    void SetExtrusionVectorY();
    void SetExtrusionVectorZ();
    void SetNoseRadius();
    void SetInternalCircumscribedDiameter();
    void SetNoseAngle();
    void SetMountAngle();
    void SetLength();
    void SetAngle();
    void SetHorizontalLength();
    void SetVerticalHeight();
    void SetSideAngle1();
    void SetSideAngle2();
    void SetOffsetX();
    void SetOffsetY();
    void SetInlineArborToolPart();
    void SetInlineCuttingToolPart();
    void SetInlineNoncuttingToolPart();
    void SetInlineHolderToolPart();
    void SetInlineShaftToolPart();
    void SetFileArborToolPart();
    void SetFileCuttingToolPart();
    void SetFileNoncuttingToolPart();
    void SetFileHolderToolPart();
    void SetFileShaftToolPart();
    void SetToolAddingMode();

    // Profile elements.
    void AddArc();
    void AddStraightLine();
    void SetDoublePointX();
    void SetDoublePointY();
    void SetStartPoint();
    void SetCenterPoint();
    void SetEndPoint();
    void SetStartAngle();
    void SetSweepAngle();

    // Files.
    void SetGougeThreshold();
    void SetExcessThreshold();
    void SetRedColorComponent();
    void SetGreenColorComponent();
    void SetBlueColorComponent();
    void SetAlphaColorComponent();
    void SetEngagementPrecision();

    // Moves.
    void SetArcCenterX();
    void SetArcCenterY();
    void SetArcCenterZ();
    void SetArcNormalX();
    void SetArcNormalY();
    void SetArcNormalZ();
    void SetToolTipPosX();
    void SetToolTipPosY();
    void SetToolTipPosZ();
    void SetToolOrientationX();
    void SetToolOrientationY();
    void SetToolOrientationZ();
    void SetWireUpperPosX();
    void SetWireUpperPosY();
    void SetRollAngle();
    void SetThreadPitch();
    void SetThreadOffset();
    void SetSpindle();
    void SetMoveToRapid();
    void SetHeightChange();
    void SetRadiusChange();
    void SetClockwise();

    // Machine setup and simulation settings.
    void SetTurningSpindleModeToMilling();
    void SetTurningSpindleModeToTurning();
    void SetTurningSpindleModeToAuto();
    void SetMaxMoveLength();
    void SetCollisionMeshSafety();
    void SetWirePlanesNormalX();
    void SetWirePlanesNormalY();
    void SetWirePlanesNormalZ();
    void SetWirePlanesPosition1();
    void SetWirePlanesPosition2();
    void SetEccentricToolSpindleModeToOn();
    void SetEccentricToolSpindleModeToOff();
    void SetEccentricToolSpindleAxisPositionX();
    void SetEccentricToolSpindleAxisPositionY();
    void SetEccentricToolSpindleAxisPositionZ();
    void SetEccentricToolSpindleAxisDirectionX();
    void SetEccentricToolSpindleAxisDirectionY();
    void SetEccentricToolSpindleAxisDirectionZ();
    void SetAdditiveBottomLeftX();
    void SetAdditiveBottomLeftY();
    void SetAdditiveBottomLeftZ();
    void SetAdditiveUpperRightX();
    void SetAdditiveUpperRightY();
    void SetAdditiveUpperRightZ();

    // Last converted values, for inspection.
    float GetSingleNumber() const { return singleNumber; }
    double GetDoubleNumber() const { return doubleNumber; }
    const std::u32string& GetFileNameValue() const { return fileName; }

private:
    // Where the current element lives: the profile stock's list, or a part of a generic (lathe) tool.
    // An index, not a reference: the list grows while the statement is read and the instruction is
    // replaced by the next statement.
    struct ElementPosition {
        std::optional<twNCToolPartId> part;
        std::size_t index = 0;
    };

    template <class T>
    void Create(T instruction = T());
    // The current instruction as T, or the plain error naming the action.
    template <class T>
    T& Current(const char* action);
    [[noreturn]] void Reject(const char* action) const;
    // The collected word as a number or a file name; refuses a word that is too long.
    const std::string& TakeWord(const char* what);
    [[noreturn]] void RejectWord(const std::string& message);

    twNCToolPart* FindToolPart(twNCToolPartId id);
    twNCToolPart& CurrentToolPart(const char* action);
    void InstallToolPart(const char* action, twNCToolPartId id, twNCToolPart::Source source,
                         bool genericLatheAllowed);
    void AddElement(const char* action, twNCProfileElement::Kind kind);
    // The current element, or null when there is none to change (a parameter before any element).
    twNCProfileElement* CurrentElement(const char* action);

    twNCInterpreter& sink;
    twNCInstructionVariant current;
    std::string text;
    float singleNumber = 0;
    double doubleNumber = 0;
    std::u32string fileName;
    std::optional<twNCToolPartId> currentToolPart;
    std::optional<ElementPosition> currentElement;
    double scratchX = 0, scratchY = 0;
    bool pending = false;
};

// The named actions of the NC grammar and their routines, apart from PushCurrentSymbol, which takes
// the byte just read.
struct twNCTranslatorActionEntry {
    std::string_view name;
    void (twNCTranslatorActions::*routine)();
};

inline constexpr std::size_t twNCTranslatorActionCount = 152;
// A constant expression, so that the translator binds each action to its routine by a direct call.
inline constexpr std::array<twNCTranslatorActionEntry, twNCTranslatorActionCount> twNCTranslatorActionTable =
    {{
        {"GetSingleFP", &twNCTranslatorActions::GetSingleFP},
        {"GetDoubleFP", &twNCTranslatorActions::GetDoubleFP},
        {"GetFileName", &twNCTranslatorActions::GetFileName},
        {"OutputInstruction", &twNCTranslatorActions::OutputInstruction},
        {"SetFilename", &twNCTranslatorActions::SetFilename},
        {"CreateCubeStock", &twNCTranslatorActions::CreateCubeStock},
        {"CreateCylinderStock", &twNCTranslatorActions::CreateCylinderStock},
        {"CreateProfileStock", &twNCTranslatorActions::CreateProfileStock},
        {"CreateFileStock", &twNCTranslatorActions::CreateFileStock},
        {"CreateTool", &twNCTranslatorActions::CreateTool},
        {"CreateCylinderLatheTool", &twNCTranslatorActions::CreateCylinderLatheTool},
        {"CreateDiamondLatheTool", &twNCTranslatorActions::CreateDiamondLatheTool},
        {"CreateDrillLatheTool", &twNCTranslatorActions::CreateDrillLatheTool},
        {"CreateTrapezLatheTool", &twNCTranslatorActions::CreateTrapezLatheTool},
        {"CreateGenericLatheTool", &twNCTranslatorActions::CreateGenericLatheTool},
        {"CreateGenericTool", &twNCTranslatorActions::CreateGenericTool},
        {"CreateWireTool", &twNCTranslatorActions::CreateWireTool},
        {"CreateLaserTool", &twNCTranslatorActions::CreateLaserTool},
        {"CreateTurningRotaryAxis", &twNCTranslatorActions::CreateTurningRotaryAxis},
        {"CreateTargetFile", &twNCTranslatorActions::CreateTargetFile},
        {"CreateStockCombineFile", &twNCTranslatorActions::CreateStockCombineFile},
        {"CreateStockSubstractFile", &twNCTranslatorActions::CreateStockSubstractFile},
        {"CreateCollisionFile", &twNCTranslatorActions::CreateCollisionFile},
        {"CreateEngagementOutput", &twNCTranslatorActions::CreateEngagementOutput},
        {"CreateEngagementPrecision", &twNCTranslatorActions::CreateEngagementPrecision},
        {"CreateClockwiseCircularCut", &twNCTranslatorActions::CreateClockwiseCircularCut},
        {"CreateCounterClockwiseCircularCut", &twNCTranslatorActions::CreateCounterClockwiseCircularCut},
        {"CreateLinearCut", &twNCTranslatorActions::CreateLinearCut},
        {"CreateToolMove", &twNCTranslatorActions::CreateToolMove},
        {"CreateRapidMove", &twNCTranslatorActions::CreateRapidMove},
        {"CreateTurnMove", &twNCTranslatorActions::CreateTurnMove},
        {"CreateThreadMove", &twNCTranslatorActions::CreateThreadMove},
        {"CreateWireCut", &twNCTranslatorActions::CreateWireCut},
        {"CreateWireMove", &twNCTranslatorActions::CreateWireMove},
        {"CreateMoveCollisionMesh", &twNCTranslatorActions::CreateMoveCollisionMesh},
        {"CreateArcMove", &twNCTranslatorActions::CreateArcMove},
        {"CreateTurningSpindleMode", &twNCTranslatorActions::CreateTurningSpindleMode},
        {"CreateMaxMoveLength", &twNCTranslatorActions::CreateMaxMoveLength},
        {"CreateAddCollisionMesh", &twNCTranslatorActions::CreateAddCollisionMesh},
        {"CreateCollisionMeshSafety", &twNCTranslatorActions::CreateCollisionMeshSafety},
        {"CreateWirePlanes", &twNCTranslatorActions::CreateWirePlanes},
        {"CreateEccentricToolSpindleMode", &twNCTranslatorActions::CreateEccentricToolSpindleMode},
        {"CreateAdditiveBox", &twNCTranslatorActions::CreateAdditiveBox},
        {"SetBottomLeftX", &twNCTranslatorActions::SetBottomLeftX},
        {"SetBottomLeftY", &twNCTranslatorActions::SetBottomLeftY},
        {"SetBottomLeftZ", &twNCTranslatorActions::SetBottomLeftZ},
        {"SetUpperRightX", &twNCTranslatorActions::SetUpperRightX},
        {"SetUpperRightY", &twNCTranslatorActions::SetUpperRightY},
        {"SetUpperRightZ", &twNCTranslatorActions::SetUpperRightZ},
        {"SetHeight", &twNCTranslatorActions::SetHeight},
        {"SetRadius", &twNCTranslatorActions::SetRadius},
        {"SetPositionX", &twNCTranslatorActions::SetPositionX},
        {"SetPositionY", &twNCTranslatorActions::SetPositionY},
        {"SetPositionZ", &twNCTranslatorActions::SetPositionZ},
        {"SetAxisX", &twNCTranslatorActions::SetAxisX},
        {"SetAxisY", &twNCTranslatorActions::SetAxisY},
        {"SetAxisZ", &twNCTranslatorActions::SetAxisZ},
        {"SetTurningRotaryAxisX", &twNCTranslatorActions::SetTurningRotaryAxisX},
        {"SetTurningRotaryAxisY", &twNCTranslatorActions::SetTurningRotaryAxisY},
        {"SetTurningRotaryAxisZ", &twNCTranslatorActions::SetTurningRotaryAxisZ},
        {"SetDiameter", &twNCTranslatorActions::SetDiameter},
        {"SetCornerRadius", &twNCTranslatorActions::SetCornerRadius},
        {"SetShoulderHeight", &twNCTranslatorActions::SetShoulderHeight},
        {"SetDiameterTop", &twNCTranslatorActions::SetDiameterTop},
        {"SetExtrusionVectorX", &twNCTranslatorActions::SetExtrusionVectorX},
        {"SetExtrusionVectorY", &twNCTranslatorActions::SetExtrusionVectorY},
        {"SetExtrusionVectorZ", &twNCTranslatorActions::SetExtrusionVectorZ},
        {"SetNoseRadius", &twNCTranslatorActions::SetNoseRadius},
        {"SetInternalCircumscribedDiameter", &twNCTranslatorActions::SetInternalCircumscribedDiameter},
        {"SetNoseAngle", &twNCTranslatorActions::SetNoseAngle},
        {"SetMountAngle", &twNCTranslatorActions::SetMountAngle},
        {"SetLength", &twNCTranslatorActions::SetLength},
        {"SetAngle", &twNCTranslatorActions::SetAngle},
        {"SetHorizontalLength", &twNCTranslatorActions::SetHorizontalLength},
        {"SetVerticalHeight", &twNCTranslatorActions::SetVerticalHeight},
        {"SetSideAngle1", &twNCTranslatorActions::SetSideAngle1},
        {"SetSideAngle2", &twNCTranslatorActions::SetSideAngle2},
        {"SetOffsetX", &twNCTranslatorActions::SetOffsetX},
        {"SetOffsetY", &twNCTranslatorActions::SetOffsetY},
        {"SetInlineArborToolPart", &twNCTranslatorActions::SetInlineArborToolPart},
        {"SetInlineCuttingToolPart", &twNCTranslatorActions::SetInlineCuttingToolPart},
        {"SetInlineNoncuttingToolPart", &twNCTranslatorActions::SetInlineNoncuttingToolPart},
        {"SetInlineHolderToolPart", &twNCTranslatorActions::SetInlineHolderToolPart},
        {"SetInlineShaftToolPart", &twNCTranslatorActions::SetInlineShaftToolPart},
        {"SetFileArborToolPart", &twNCTranslatorActions::SetFileArborToolPart},
        {"SetFileCuttingToolPart", &twNCTranslatorActions::SetFileCuttingToolPart},
        {"SetFileNoncuttingToolPart", &twNCTranslatorActions::SetFileNoncuttingToolPart},
        {"SetFileHolderToolPart", &twNCTranslatorActions::SetFileHolderToolPart},
        {"SetFileShaftToolPart", &twNCTranslatorActions::SetFileShaftToolPart},
        {"SetToolAddingMode", &twNCTranslatorActions::SetToolAddingMode},
        {"AddArc", &twNCTranslatorActions::AddArc},
        {"AddStraightLine", &twNCTranslatorActions::AddStraightLine},
        {"SetDoublePointX", &twNCTranslatorActions::SetDoublePointX},
        {"SetDoublePointY", &twNCTranslatorActions::SetDoublePointY},
        {"SetStartPoint", &twNCTranslatorActions::SetStartPoint},
        {"SetCenterPoint", &twNCTranslatorActions::SetCenterPoint},
        {"SetEndPoint", &twNCTranslatorActions::SetEndPoint},
        {"SetStartAngle", &twNCTranslatorActions::SetStartAngle},
        {"SetSweepAngle", &twNCTranslatorActions::SetSweepAngle},
        {"SetGougeThreshold", &twNCTranslatorActions::SetGougeThreshold},
        {"SetExcessThreshold", &twNCTranslatorActions::SetExcessThreshold},
        {"SetRedColorComponent", &twNCTranslatorActions::SetRedColorComponent},
        {"SetGreenColorComponent", &twNCTranslatorActions::SetGreenColorComponent},
        {"SetBlueColorComponent", &twNCTranslatorActions::SetBlueColorComponent},
        {"SetAlphaColorComponent", &twNCTranslatorActions::SetAlphaColorComponent},
        {"SetEngagementPrecision", &twNCTranslatorActions::SetEngagementPrecision},
        {"SetArcCenterX", &twNCTranslatorActions::SetArcCenterX},
        {"SetArcCenterY", &twNCTranslatorActions::SetArcCenterY},
        {"SetArcCenterZ", &twNCTranslatorActions::SetArcCenterZ},
        {"SetArcNormalX", &twNCTranslatorActions::SetArcNormalX},
        {"SetArcNormalY", &twNCTranslatorActions::SetArcNormalY},
        {"SetArcNormalZ", &twNCTranslatorActions::SetArcNormalZ},
        {"SetToolTipPosX", &twNCTranslatorActions::SetToolTipPosX},
        {"SetToolTipPosY", &twNCTranslatorActions::SetToolTipPosY},
        {"SetToolTipPosZ", &twNCTranslatorActions::SetToolTipPosZ},
        {"SetToolOrientationX", &twNCTranslatorActions::SetToolOrientationX},
        {"SetToolOrientationY", &twNCTranslatorActions::SetToolOrientationY},
        {"SetToolOrientationZ", &twNCTranslatorActions::SetToolOrientationZ},
        {"SetWireUpperPosX", &twNCTranslatorActions::SetWireUpperPosX},
        {"SetWireUpperPosY", &twNCTranslatorActions::SetWireUpperPosY},
        {"SetRollAngle", &twNCTranslatorActions::SetRollAngle},
        {"SetThreadPitch", &twNCTranslatorActions::SetThreadPitch},
        {"SetThreadOffset", &twNCTranslatorActions::SetThreadOffset},
        {"SetSpindle", &twNCTranslatorActions::SetSpindle},
        {"SetMoveToRapid", &twNCTranslatorActions::SetMoveToRapid},
        {"SetHeightChange", &twNCTranslatorActions::SetHeightChange},
        {"SetRadiusChange", &twNCTranslatorActions::SetRadiusChange},
        {"SetClockwise", &twNCTranslatorActions::SetClockwise},
        {"SetTurningSpindleModeToMilling", &twNCTranslatorActions::SetTurningSpindleModeToMilling},
        {"SetTurningSpindleModeToTurning", &twNCTranslatorActions::SetTurningSpindleModeToTurning},
        {"SetTurningSpindleModeToAuto", &twNCTranslatorActions::SetTurningSpindleModeToAuto},
        {"SetMaxMoveLength", &twNCTranslatorActions::SetMaxMoveLength},
        {"SetCollisionMeshSafety", &twNCTranslatorActions::SetCollisionMeshSafety},
        {"SetWirePlanesNormalX", &twNCTranslatorActions::SetWirePlanesNormalX},
        {"SetWirePlanesNormalY", &twNCTranslatorActions::SetWirePlanesNormalY},
        {"SetWirePlanesNormalZ", &twNCTranslatorActions::SetWirePlanesNormalZ},
        {"SetWirePlanesPosition1", &twNCTranslatorActions::SetWirePlanesPosition1},
        {"SetWirePlanesPosition2", &twNCTranslatorActions::SetWirePlanesPosition2},
        {"SetEccentricToolSpindleModeToOn", &twNCTranslatorActions::SetEccentricToolSpindleModeToOn},
        {"SetEccentricToolSpindleModeToOff", &twNCTranslatorActions::SetEccentricToolSpindleModeToOff},
        {"SetEccentricToolSpindleAxisPositionX",
         &twNCTranslatorActions::SetEccentricToolSpindleAxisPositionX},
        {"SetEccentricToolSpindleAxisPositionY",
         &twNCTranslatorActions::SetEccentricToolSpindleAxisPositionY},
        {"SetEccentricToolSpindleAxisPositionZ",
         &twNCTranslatorActions::SetEccentricToolSpindleAxisPositionZ},
        {"SetEccentricToolSpindleAxisDirectionX",
         &twNCTranslatorActions::SetEccentricToolSpindleAxisDirectionX},
        {"SetEccentricToolSpindleAxisDirectionY",
         &twNCTranslatorActions::SetEccentricToolSpindleAxisDirectionY},
        {"SetEccentricToolSpindleAxisDirectionZ",
         &twNCTranslatorActions::SetEccentricToolSpindleAxisDirectionZ},
        {"SetAdditiveBottomLeftX", &twNCTranslatorActions::SetAdditiveBottomLeftX},
        {"SetAdditiveBottomLeftY", &twNCTranslatorActions::SetAdditiveBottomLeftY},
        {"SetAdditiveBottomLeftZ", &twNCTranslatorActions::SetAdditiveBottomLeftZ},
        {"SetAdditiveUpperRightX", &twNCTranslatorActions::SetAdditiveUpperRightX},
        {"SetAdditiveUpperRightY", &twNCTranslatorActions::SetAdditiveUpperRightY},
        {"SetAdditiveUpperRightZ", &twNCTranslatorActions::SetAdditiveUpperRightZ},
    }};

// For the interpreter's correcting mode: the file name part of the instruction types that end after
// their file name (3, 13 to 16), and the stock part of the types that end when complete (0, 1, 3).
// Any other type raises the plain error.
const twFilenameData& GetInstructionFilenameData(twNCInstructionType type,
                                                 const twNCInstruction& instruction);
const twStockDefInstruction& GetInstructionStockDefinition(twNCInstructionType type,
                                                           const twNCInstruction& instruction);

// The number conversion of the language: the longest valid prefix of the text read as a C-locale
// decimal number, whatever the process locale is; 0 when there is none.
double ParseNCNumber(std::string_view text);
double ParseNCNumber(const char* text);
// Double to single precision, rounding to nearest and overflowing to infinity as IEEE arithmetic does.
float NarrowToFloat(double value);

} // namespace VerifierUtil
