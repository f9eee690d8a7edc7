// Generates the NC grammar table: the compact table file, the names file and the C++ byte array that
// the interpreter uses when no table file is found beside the executable.
//
// Usage: vornal_nc_grammar <parserSpec.bin> <parserDebugSymbols.bin> <twNCGrammarResource.cpp>

#include "grammar/twGrammarEngine.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace grammar;

// The action names in table order; the translator binds each one.
const std::vector<std::string> NCActions = {"CreateCubeStock",
                                            "CreateCylinderStock",
                                            "CreateProfileStock",
                                            "CreateFileStock",
                                            "CreateTool",
                                            "CreateCylinderLatheTool",
                                            "CreateDiamondLatheTool",
                                            "CreateDrillLatheTool",
                                            "CreateTrapezLatheTool",
                                            "CreateGenericLatheTool",
                                            "CreateGenericTool",
                                            "CreateWireTool",
                                            "CreateLaserTool",
                                            "CreateTurningRotaryAxis",
                                            "CreateTargetFile",
                                            "CreateStockCombineFile",
                                            "CreateStockSubstractFile",
                                            "CreateCollisionFile",
                                            "CreateEngagementOutput",
                                            "CreateEngagementPrecision",
                                            "CreateClockwiseCircularCut",
                                            "CreateCounterClockwiseCircularCut",
                                            "CreateLinearCut",
                                            "CreateToolMove",
                                            "CreateRapidMove",
                                            "CreateTurnMove",
                                            "CreateThreadMove",
                                            "CreateWireCut",
                                            "CreateWireMove",
                                            "CreateMoveCollisionMesh",
                                            "CreateArcMove",
                                            "CreateTurningSpindleMode",
                                            "CreateMaxMoveLength",
                                            "CreateAddCollisionMesh",
                                            "CreateCollisionMeshSafety",
                                            "CreateWirePlanes",
                                            "CreateEccentricToolSpindleMode",
                                            "CreateAdditiveBox",
                                            "PushCurrentSymbol",
                                            "GetSingleFP",
                                            "GetDoubleFP",
                                            "GetFileName",
                                            "OutputInstruction",
                                            "SetFilename",
                                            "SetBottomLeftX",
                                            "SetBottomLeftY",
                                            "SetBottomLeftZ",
                                            "SetUpperRightX",
                                            "SetUpperRightY",
                                            "SetUpperRightZ",
                                            "SetHeight",
                                            "SetRadius",
                                            "SetPositionX",
                                            "SetPositionY",
                                            "SetPositionZ",
                                            "SetAxisX",
                                            "SetAxisY",
                                            "SetAxisZ",
                                            "SetTurningRotaryAxisX",
                                            "SetTurningRotaryAxisY",
                                            "SetTurningRotaryAxisZ",
                                            "SetDiameter",
                                            "SetCornerRadius",
                                            "SetShoulderHeight",
                                            "SetDiameterTop",
                                            "SetExtrusionVectorX",
                                            "SetExtrusionVectorY",
                                            "SetExtrusionVectorZ",
                                            "SetNoseRadius",
                                            "SetInternalCircumscribedDiameter",
                                            "SetNoseAngle",
                                            "SetMountAngle",
                                            "SetLength",
                                            "SetAngle",
                                            "SetHorizontalLength",
                                            "SetVerticalHeight",
                                            "SetSideAngle1",
                                            "SetSideAngle2",
                                            "SetOffsetX",
                                            "SetOffsetY",
                                            "SetInlineCuttingToolPart",
                                            "SetInlineHolderToolPart",
                                            "SetFileCuttingToolPart",
                                            "SetFileHolderToolPart",
                                            "SetInlineArborToolPart",
                                            "SetInlineNoncuttingToolPart",
                                            "SetInlineShaftToolPart",
                                            "SetFileArborToolPart",
                                            "SetFileNoncuttingToolPart",
                                            "SetFileShaftToolPart",
                                            "SetToolAddingMode",
                                            "AddArc",
                                            "AddStraightLine",
                                            "SetDoublePointX",
                                            "SetDoublePointY",
                                            "SetStartPoint",
                                            "SetCenterPoint",
                                            "SetEndPoint",
                                            "SetStartAngle",
                                            "SetSweepAngle",
                                            "SetGougeThreshold",
                                            "SetExcessThreshold",
                                            "SetRedColorComponent",
                                            "SetGreenColorComponent",
                                            "SetBlueColorComponent",
                                            "SetAlphaColorComponent",
                                            "SetEngagementPrecision",
                                            "SetArcCenterX",
                                            "SetArcCenterY",
                                            "SetArcCenterZ",
                                            "SetArcNormalX",
                                            "SetArcNormalY",
                                            "SetArcNormalZ",
                                            "SetToolTipPosX",
                                            "SetToolTipPosY",
                                            "SetToolTipPosZ",
                                            "SetToolOrientationX",
                                            "SetToolOrientationY",
                                            "SetToolOrientationZ",
                                            "SetWireUpperPosX",
                                            "SetWireUpperPosY",
                                            "SetRollAngle",
                                            "SetThreadPitch",
                                            "SetThreadOffset",
                                            "SetSpindle",
                                            "SetMoveToRapid",
                                            "SetHeightChange",
                                            "SetRadiusChange",
                                            "SetClockwise",
                                            "SetTurningSpindleModeToMilling",
                                            "SetTurningSpindleModeToTurning",
                                            "SetTurningSpindleModeToAuto",
                                            "SetMaxMoveLength",
                                            "SetCollisionMeshSafety",
                                            "SetWirePlanesNormalX",
                                            "SetWirePlanesNormalY",
                                            "SetWirePlanesNormalZ",
                                            "SetWirePlanesPosition1",
                                            "SetWirePlanesPosition2",
                                            "SetEccentricToolSpindleModeToOn",
                                            "SetEccentricToolSpindleModeToOff",
                                            "SetEccentricToolSpindleAxisPositionX",
                                            "SetEccentricToolSpindleAxisPositionY",
                                            "SetEccentricToolSpindleAxisPositionZ",
                                            "SetEccentricToolSpindleAxisDirectionX",
                                            "SetEccentricToolSpindleAxisDirectionY",
                                            "SetEccentricToolSpindleAxisDirectionZ",
                                            "SetAdditiveBottomLeftX",
                                            "SetAdditiveBottomLeftY",
                                            "SetAdditiveBottomLeftZ",
                                            "SetAdditiveUpperRightX",
                                            "SetAdditiveUpperRightY",
                                            "SetAdditiveUpperRightZ"};

// Space, tab, CR and LF. Every token must be followed by one of these, so a statement's closing
// ';' comes after whitespace. For example "TOOL 6 0 50 ;" is read, but "TOOL 6 0 50;" stops at
// ';', which is neither a number byte nor whitespace.
const ByteSet Whitespace = ByteSet::Of(" \t\r\n");
// A comment ends at CR or LF. In "# x\r\n" the CR ends the comment, and the LF is then read as a
// separate whitespace item.
const ByteSet LineEnd = ByteSet::Of("\r\n");
// Printable ASCII and every byte from 0x80 up, without DEL. Tab and the other control bytes are
// outside this set, so a comment containing a tab is rejected at the tab.
const ByteSet Text = ByteSet::Range(0x20, 0xFF) - ByteSet::Single(0x7F);
// The range starts at 0x21, so no space, and it excludes ';' and the quote. The first byte alone
// therefore picks the unquoted or quoted form of FileName. If a quote were allowed here, it would
// fire PushCurrentSymbol on one path and nothing on the other, which Build refuses.
const ByteSet NameStart = ByteSet::Range(0x21, 0xFF) - ByteSet::Of("';\x7F");
// After the first byte an unquoted name may contain quotes, e.g. a'b. It still cannot contain ';',
// so it can end only at whitespace.
const ByteSet NameByte = ByteSet::Range(0x21, 0xFF) - ByteSet::Of(";\x7F");
// Inside quotes spaces are allowed, but tab, CR, LF and other control bytes are not; the next
// quote closes the name.
const ByteSet QuotedNameByte = ByteSet::Range(0x20, 0xFF) - ByteSet::Of("'\x7F");
// The table only checks that a number is a run of these bytes. A run such as "E+-." passes here,
// and its form is left to the conversion action fired at its end.
const ByteSet NumberByte = ByteSet::Of("+-.0123456789Ee");

// Every token ends at a whitespace byte, which fires the token's closing actions; more may follow.
Expr TokenEnd(Actions atEnd = {}) {
    // Only the first whitespace byte fires atEnd. In "X   2 " the closing actions of X fire at the
    // first space and nothing fires at the next two; the Star lets any amount of whitespace
    // separate tokens.
    return Seq({Bytes(Whitespace, std::move(atEnd)), Star(Bytes(Whitespace))});
}

// A keyword whose action fires at its last letter.
Expr Word(std::string_view text, Actions actions = {}) {
    // Firing at the last letter works only when no alternative in the same place reads past that
    // letter with other actions. A word without actions, such as "ra" beside "radius", may be a
    // prefix because both paths fire nothing there.
    return Seq({Lit(text, std::move(actions)), TokenEnd()});
}

// A keyword that is the prefix of a longer one: its action fires at the whitespace after it.
Expr PrefixWord(std::string_view text, Actions actions) {
    // After "MOVE", a space fires CreateToolMove while 'C' continues towards MOVECOLLISIONMESH, so
    // each byte has one output. With Word, the action would fire at 'E' on one path and not on the
    // other.
    return Seq({Lit(text), TokenEnd(std::move(actions))});
}

// A number: its bytes are collected, its end converts it and fires the setters.
Expr Number(const char* conversion, Actions setters) {
    // The conversion comes first, then the setters in the given order. D({"SetDoublePointY",
    // "SetCenterPoint"}) fires GetDoubleFP, SetDoublePointY, SetCenterPoint at the whitespace, and
    // each number byte before it fires PushCurrentSymbol (Plus requires at least one).
    Actions atEnd{conversion};
    atEnd.insert(atEnd.end(), setters.begin(), setters.end());
    return Label("number", Seq({Plus(Bytes(NumberByte, {"PushCurrentSymbol"})), TokenEnd(std::move(atEnd))}));
}
// N converts with GetSingleFP and D with GetDoubleFP. The choice changes the sequence fired at the
// number's end, and each distinct sequence counts towards the table's 256.
Expr N(Actions setters) {
    return Number("GetSingleFP", std::move(setters));
}
Expr D(Actions setters) {
    return Number("GetDoubleFP", std::move(setters));
}

Expr FileName() {
    // Every byte of the name is pushed, the first included. The whitespace after the name converts
    // the collected bytes and then sets the file name.
    const Expr unquoted =
        Seq({Bytes(NameStart, {"PushCurrentSymbol"}), Star(Bytes(NameByte, {"PushCurrentSymbol"})),
             TokenEnd({"GetFileName", "SetFilename"})});
    // The quotes push nothing. The closing quote fires the conversion and the setter, and
    // whitespace must still follow it; because of Plus, the empty name '' is rejected at its
    // second quote.
    const Expr quoted = Seq({Byte('\''), Plus(Bytes(QuotedNameByte, {"PushCurrentSymbol"})),
                             Byte('\'', {"GetFileName", "SetFilename"}), TokenEnd()});
    return Label("file name", Alt({unquoted, quoted}));
}

// A word in the three accepted spellings of the profile elements.
Expr ElementWord(std::string_view upper, std::string_view capitalised, std::string_view lower,
                 Actions actions) {
    // All three spellings fire the same actions at their last letter, so they can share the
    // TokenEnd that follows. A mixed spelling such as "aRc" is rejected at 'R', the first byte
    // that fits none of them.
    return Seq({Alt({Lit(upper, actions), Lit(capitalised, actions), Lit(lower, actions)}), TokenEnd()});
}

Expr ArcParameter() {
    // pc and pm read a point and record it as the centre at the end of its Y value. pa and pe read
    // two values that only set the double point, ra and radius give the radius, and astart and
    // asweep give the angles; each use reads one parameter.
    return Label(
        "arc parameter",
        Alt({Seq({Alt({Word("pc"), Word("pm")}), D({"SetDoublePointX"}),
                  D({"SetDoublePointY", "SetCenterPoint"})}),
             Seq({Alt({Word("pa"), Word("pe")}), D({"SetDoublePointX"}), D({"SetDoublePointY"})}),
             Seq({Alt({Word("ra"), Word("radius")}), D({"SetRadius"})}),
             Seq({Word("astart"), D({"SetStartAngle"})}), Seq({Word("asweep"), D({"SetSweepAngle"})})}));
}

Expr ProfileElement() {
    // ARC fires AddArc and takes exactly one parameter. Further parameters come from the bare
    // ArcParameter alternative below, so "ARC pc 1 2 ra 3" reads as ARC with pc, then a bare ra
    // element.
    const Expr arc = Label("ARC", Seq({ElementWord("ARC", "Arc", "arc", {"AddArc"}), ArcParameter()}));
    // Both points come in fixed order: pa or ps with two doubles ending in SetStartPoint, then pe
    // with two doubles ending in SetEndPoint.
    const Expr line = Label(
        "LINE", Seq({ElementWord("LINE", "Line", "line", {"AddStraightLine"}), Alt({Word("pa"), Word("ps")}),
                     D({"SetDoublePointX"}), D({"SetDoublePointY", "SetStartPoint"}), Word("pe"),
                     D({"SetDoublePointX"}), D({"SetDoublePointY", "SetEndPoint"})}));
    // A bare parameter is accepted anywhere in the list, even first, since nothing ties it to a
    // preceding ARC.
    return Alt({arc, line, ArcParameter()});
}

Expr ProfileElements() {
    // Zero elements are allowed, so a stock statement may go straight from its last number or file
    // name to ';'.
    return Label("profile elements", Star(ProfileElement()));
}

// The part keyword fires its setter at its last letter, before the file name. "CUTTINGFILE" fires
// at its final 'E', which fits beside the PrefixWord "CUTTING" because that word fires nothing
// until the whitespace after 'G'.
Expr ToolPartFile(std::string_view word, const char* action) {
    return Seq({Word(word, {action}), FileName()});
}

Expr LatheTail() {
    // Profile elements, inline part markers and part files may appear in any order and any number.
    // The inline markers are PrefixWords because CUTTING and HOLDER are prefixes of CUTTINGFILE
    // and HOLDERFILE.
    return Label("lathe tail",
                 Star(Alt({ProfileElement(), PrefixWord("CUTTING", {"SetInlineCuttingToolPart"}),
                           PrefixWord("HOLDER", {"SetInlineHolderToolPart"}),
                           ToolPartFile("CUTTINGFILE", "SetFileCuttingToolPart"),
                           ToolPartFile("HOLDERFILE", "SetFileHolderToolPart")})));
}

Expr GenericToolTail() {
    // Same scheme as LatheTail, with five part kinds. ADDING fires at its 'G', which is possible
    // because no other word in this list extends it.
    return Label("generic-tool tail",
                 Star(Alt({ProfileElement(), PrefixWord("ARBOR", {"SetInlineArborToolPart"}),
                           PrefixWord("CUTTING", {"SetInlineCuttingToolPart"}),
                           PrefixWord("NONCUTTING", {"SetInlineNoncuttingToolPart"}),
                           PrefixWord("HOLDER", {"SetInlineHolderToolPart"}),
                           PrefixWord("SHAFT", {"SetInlineShaftToolPart"}),
                           ToolPartFile("ARBORFILE", "SetFileArborToolPart"),
                           ToolPartFile("CUTTINGFILE", "SetFileCuttingToolPart"),
                           ToolPartFile("NONCUTTINGFILE", "SetFileNoncuttingToolPart"),
                           ToolPartFile("HOLDERFILE", "SetFileHolderToolPart"),
                           ToolPartFile("SHAFTFILE", "SetFileShaftToolPart"),
                           Word("ADDING", {"SetToolAddingMode"})})));
}

Expr Axis(const std::string& prefix) {
    // The action name is built by appending the letter, e.g. "SetTurningRotaryAxis" + "Y". The
    // resulting name must be declared, or Build refuses the grammar.
    return Alt({Word("X", {prefix + "X"}), Word("Y", {prefix + "Y"}), Word("Z", {prefix + "Z"})});
}

Expr ExtrusionVector() {
    // The three components always come in the order X, Y, Z, each in single precision.
    return Seq({Word("X"), N({"SetExtrusionVectorX"}), Word("Y"), N({"SetExtrusionVectorY"}), Word("Z"),
                N({"SetExtrusionVectorZ"})});
}

Expr Numbers(std::initializer_list<const char*> setters, bool single) {
    // Reads one number per setter, in list order; single picks N, otherwise D.
    std::vector<Expr> parts;
    for (const char* s : setters)
        parts.push_back(single ? N({s}) : D({s}));
    return Seq(parts);
}

Expr MoveWords() {
    // Each valued keyword is followed by one single-precision number. The words may come in any
    // order, repeat, or be absent. The keywords fire nothing themselves, so shared starts such as
    // THREADPITCH and THREADOFFSET need no PrefixWord.
    std::vector<Expr> words;
    const struct {
        const char* word;
        const char* action;
    } valued[] = {{"X", "SetToolTipPosX"},
                  {"Y", "SetToolTipPosY"},
                  {"Z", "SetToolTipPosZ"},
                  {"TX", "SetToolOrientationX"},
                  {"TY", "SetToolOrientationY"},
                  {"TZ", "SetToolOrientationZ"},
                  {"CX", "SetArcCenterX"},
                  {"CY", "SetArcCenterY"},
                  {"CZ", "SetArcCenterZ"},
                  {"NX", "SetArcNormalX"},
                  {"NY", "SetArcNormalY"},
                  {"NZ", "SetArcNormalZ"},
                  {"A", "SetSpindle"},
                  {"ROLL", "SetRollAngle"},
                  {"U", "SetWireUpperPosX"},
                  {"V", "SetWireUpperPosY"},
                  {"THREADPITCH", "SetThreadPitch"},
                  {"THREADOFFSET", "SetThreadOffset"}};
    for (const auto& w : valued)
        words.push_back(Seq({Word(w.word), N({w.action})}));
    // RAPID takes no number and fires SetMoveToRapid at its 'D'. No valued keyword begins with
    // RAPID, so no other path reads past that letter.
    words.push_back(Word("RAPID", {"SetMoveToRapid"}));
    return Label("move words", Star(Alt(words)));
}

Expr ArcCutWords() {
    // Same shape as MoveWords. CW can fire at its 'W' because CX, CY and CZ part from it at the
    // second byte, before anything fires.
    std::vector<Expr> words;
    const struct {
        const char* word;
        const char* action;
    } valued[] = {{"CX", "SetArcCenterX"},    {"CY", "SetArcCenterY"},        {"CZ", "SetArcCenterZ"},
                  {"NX", "SetArcNormalX"},    {"NY", "SetArcNormalY"},        {"NZ", "SetArcNormalZ"},
                  {"SWEEP", "SetSweepAngle"}, {"HCHANGE", "SetHeightChange"}, {"RCHANGE", "SetRadiusChange"}};
    for (const auto& w : valued)
        words.push_back(Seq({Word(w.word), N({w.action})}));
    words.push_back(Word("CW", {"SetClockwise"}));
    words.push_back(Word("RAPID", {"SetMoveToRapid"}));
    return Label("arc-cut words", Star(Alt(words)));
}

Expr Statement() {
    // Every statement ends with this byte, which fires OutputInstruction. Since the last token
    // already ended with whitespace, the ';' follows whitespace in every statement except
    // ECCENTRICTOOLSPINDLE OFF.
    const Expr end = Byte(';', {"OutputInstruction"});
    // parts is taken by value, so appending the end byte changes only this call's copy. The label
    // puts each statement's states under its keyword in error reports, e.g. a number inside TOOL
    // appears as TOOL > number.
    const auto statement = [&](std::string_view name, std::vector<Expr> parts) {
        parts.push_back(end);
        return Label(name, Seq(parts));
    };
    // Six single-precision values: lower-left X, Y, Z, then upper-right X, Y, Z. They are read
    // after STOCKCUBE or after its short form STOCK, which fire the same action.
    const Expr cube = Numbers({"SetBottomLeftX", "SetBottomLeftY", "SetBottomLeftZ", "SetUpperRightX",
                               "SetUpperRightY", "SetUpperRightZ"},
                              true);
    // Keywords here share beginnings and still fire at their last letter, because the paths part
    // before anything fires. At "ARCC" nothing has fired yet, and L, C or U then selects ARCCL,
    // ARCCC or ARCCUT. STOCK is a prefix of all four stock keywords, so it is a PrefixWord.
    std::vector<Expr> all = {
        statement("STOCKCUBE",
                  {Alt({Word("STOCKCUBE", {"CreateCubeStock"}), PrefixWord("STOCK", {"CreateCubeStock"})}),
                   cube, ProfileElements()}),
        statement("STOCKCYLINDER", {Word("STOCKCYLINDER", {"CreateCylinderStock"}),
                                    Numbers({"SetHeight", "SetRadius", "SetPositionX", "SetPositionY",
                                             "SetPositionZ", "SetAxisX", "SetAxisY", "SetAxisZ"},
                                            true),
                                    ProfileElements()}),
        statement("STOCKPROFILE", {Word("STOCKPROFILE", {"CreateProfileStock"}), Axis("SetTurningRotaryAxis"),
                                   ProfileElements()}),
        statement("STOCKFILE", {Word("STOCKFILE", {"CreateFileStock"}), FileName(), ProfileElements()}),
        statement("TOOL", {Word("TOOL", {"CreateTool"}),
                           Numbers({"SetDiameter", "SetCornerRadius", "SetHeight"}, true),
                           Opt(Numbers({"SetShoulderHeight", "SetDiameterTop"}, true))}),
        statement(
            "LATHETOOL",
            {Word("LATHETOOL"),
             Alt({Seq({Word("CYLINDER", {"CreateCylinderLatheTool"}), N({"SetDiameter"}), ExtrusionVector(),
                       LatheTail()}),
                  Seq({Word("DIAMOND", {"CreateDiamondLatheTool"}),
                       Numbers({"SetNoseRadius", "SetInternalCircumscribedDiameter", "SetNoseAngle",
                                "SetMountAngle"},
                               false),
                       ExtrusionVector(), LatheTail()}),
                  Seq({Word("DRILL", {"CreateDrillLatheTool"}),
                       Numbers({"SetRadius", "SetLength", "SetAngle"}, false), ExtrusionVector(),
                       LatheTail()}),
                  Seq({Word("TRAPEZ", {"CreateTrapezLatheTool"}),
                       Numbers({"SetHorizontalLength", "SetVerticalHeight", "SetSideAngle1", "SetSideAngle2",
                                "SetCornerRadius", "SetMountAngle", "SetOffsetX", "SetOffsetY"},
                               false),
                       ExtrusionVector(), LatheTail()}),
                  Seq({Word("GENERIC", {"CreateGenericLatheTool", "SetInlineCuttingToolPart"}),
                       LatheTail()})})}),
        statement("GENERICTOOL", {Word("GENERICTOOL", {"CreateGenericTool", "SetInlineCuttingToolPart"}),
                                  GenericToolTail()}),
        statement("WTOOL", {Word("WTOOL", {"CreateWireTool"}), Numbers({"SetDiameter", "SetLength"}, true)}),
        statement("LTOOL", {Word("LTOOL", {"CreateLaserTool"}), Numbers({"SetDiameter", "SetLength"}, true)}),
        statement("SETTURNINGROTARYAXIS",
                  {Word("SETTURNINGROTARYAXIS", {"CreateTurningRotaryAxis"}), Axis("SetTurningRotaryAxis")}),
        statement("TARGETFILE",
                  {Word("TARGETFILE", {"CreateTargetFile"}), FileName(),
                   Opt(Seq({N({"SetGougeThreshold"}),
                            Opt(Seq({N({"SetExcessThreshold"}),
                                     Opt(Numbers({"SetRedColorComponent", "SetGreenColorComponent",
                                                  "SetBlueColorComponent", "SetAlphaColorComponent"},
                                                 true))}))}))}),
        statement("COMBINEFILE", {Word("COMBINEFILE", {"CreateStockCombineFile"}), FileName()}),
        statement("SUBTRACTFILE", {Word("SUBTRACTFILE", {"CreateStockSubstractFile"}), FileName()}),
        statement("COLLISIONFILE", {Word("COLLISIONFILE", {"CreateCollisionFile"}), FileName()}),
        statement("ENGAGEMENTOUTPUT", {Word("ENGAGEMENTOUTPUT", {"CreateEngagementOutput"}), FileName()}),
        statement("ENGAGEMENTPRECISION", {Word("ENGAGEMENTPRECISION", {"CreateEngagementPrecision"}),
                                          N({"SetEngagementPrecision"})}),
        statement("move", {Alt({Word("ARCCL", {"CreateClockwiseCircularCut"}),
                                Word("ARCCC", {"CreateCounterClockwiseCircularCut"}),
                                Word("CUT", {"CreateLinearCut"}), PrefixWord("MOVE", {"CreateToolMove"}),
                                Word("RAPID", {"CreateRapidMove"}), Word("TURN", {"CreateTurnMove"}),
                                Word("THREAD", {"CreateThreadMove"}), Word("WCUT", {"CreateWireCut"}),
                                Word("WMOVE", {"CreateWireMove"}),
                                Word("MOVECOLLISIONMESH", {"CreateMoveCollisionMesh"})}),
                           MoveWords()}),
        statement("ARCCUT", {Word("ARCCUT", {"CreateArcMove"}), ArcCutWords()}),
        statement("SETTURNINGSPINDLEMODE", {Word("SETTURNINGSPINDLEMODE", {"CreateTurningSpindleMode"}),
                                            Alt({Word("0", {"SetTurningSpindleModeToMilling"}),
                                                 Word("1", {"SetTurningSpindleModeToTurning"}),
                                                 Word("2", {"SetTurningSpindleModeToAuto"})})}),
        statement("MAXMOVELENGTH", {Word("MAXMOVELENGTH", {"CreateMaxMoveLength"}), N({"SetMaxMoveLength"})}),
        statement("ADDCOLLISIONMESH", {Word("ADDCOLLISIONMESH", {"CreateAddCollisionMesh"}), FileName()}),
        statement("COLLISIONMESHSAFETY", {Word("COLLISIONMESHSAFETY", {"CreateCollisionMeshSafety"}),
                                          N({"SetCollisionMeshSafety"})}),
        statement("WIREPLANES",
                  {Word("WIREPLANES", {"CreateWirePlanes"}),
                   Numbers({"SetWirePlanesNormalX", "SetWirePlanesNormalY", "SetWirePlanesNormalZ",
                            "SetWirePlanesPosition1", "SetWirePlanesPosition2"},
                           true)}),
        // "OFF" is the one word that ";" may follow directly.
        statement("ECCENTRICTOOLSPINDLE",
                  {Word("ECCENTRICTOOLSPINDLE", {"CreateEccentricToolSpindleMode"}),
                   Alt({Seq({Lit("OFF", {"SetEccentricToolSpindleModeToOff"}), Opt(TokenEnd())}),
                        Seq({Word("ON", {"SetEccentricToolSpindleModeToOn"}), Word("X"),
                             N({"SetEccentricToolSpindleAxisPositionX"}), Word("Y"),
                             N({"SetEccentricToolSpindleAxisPositionY"}), Word("Z"),
                             N({"SetEccentricToolSpindleAxisPositionZ"}), Word("NX"),
                             N({"SetEccentricToolSpindleAxisDirectionX"}), Word("NY"),
                             N({"SetEccentricToolSpindleAxisDirectionY"}), Word("NZ"),
                             N({"SetEccentricToolSpindleAxisDirectionZ"})})})}),
        statement("ADDITIVEBOX",
                  {Word("ADDITIVEBOX", {"CreateAdditiveBox"}),
                   Numbers({"SetAdditiveBottomLeftX", "SetAdditiveBottomLeftY", "SetAdditiveBottomLeftZ",
                            "SetAdditiveUpperRightX", "SetAdditiveUpperRightY", "SetAdditiveUpperRightZ"},
                           true)}),
    };
    // TOOL takes three or five numbers, since the last two form one Opt. TARGETFILE's nested Opts
    // allow 0, 1, 2 or 6 numbers after the file name, so the four colour components come together
    // or not at all. Under LATHETOOL the sub-keyword fires the create action, and GENERIC also
    // marks the inline cutting part. Any move keyword accepts any move word.
    return Alt(all);
}

// Build accepts every prefix of this expression, so the input ends in an accepting state only
// after whole items. A statement cut before its ';', or a comment cut before its line end, is left
// in a non-accepting state.
Expr Program() {
    // A comment needs at least one byte of text and ends at the line end; control bytes end nothing.
    const Expr comment = Label("comment", Seq({Byte('#'), Plus(Bytes(Text)), Bytes(LineEnd)}));
    // Whitespace is taken one byte per item, so a blank line is several items. A statement may
    // begin directly after a ';', as in "TOOL 1 2 3 ;TOOL ...".
    const Expr item = Alt({Label("between statements", Bytes(Whitespace)), comment, Statement()});
    // NUL may stand where a statement could begin, except first; nothing may follow it.
    return Opt(Seq({item, Star(item), Opt(Label("after NUL", Byte(0)))}));
}

} // namespace

// Expects exactly three output paths. Any other count prints the usage and exits with 2 before
// anything is built.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " <parserSpec.bin> <parserDebugSymbols.bin> <resource.cpp>\n";
        return 2;
    }
    // Only GrammarError is caught, which covers a refused grammar and a failed write. Build runs
    // before any write, so a refused grammar leaves no file, but a failed later write can leave
    // earlier files written.
    try {
        Grammar g;
        // NCActions fixes the order of the table's output names. Build refuses an action that is
        // used but not declared, and one that is declared but never fired. Adding or removing an
        // action therefore means changing this list and the grammar together.
        g.DeclareActions(NCActions);
        // Build refuses the grammar if any byte would need two output sequences, if a state cannot
        // reach the end, or if there are more than 256 distinct sequences.
        const Automaton a = g.Build(Program());
        a.PrintSummary(std::cout, "NC grammar");
        // The compact table goes to argv[1], the names file to argv[2], and the C++ source
        // wrapping the same compact bytes to argv[3].
        WriteFile(argv[1], a.Compact());
        WriteFile(argv[2], a.DebugSymbols());
        // The options give the header to include, the namespace, and the names of the data and
        // size functions that expose the bytes.
        WriteTextFile(argv[3], a.CppSource({"twNCGrammarResource.h", "VerifierUtil", "GetNCGrammarData",
                                            "GetNCGrammarSize"}));
    } catch (const GrammarError& e) {
        // Exit code 1 marks a refused grammar or a failed write; 2 marks wrong usage and 0
        // success.
        std::cerr << "NC grammar refused: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
