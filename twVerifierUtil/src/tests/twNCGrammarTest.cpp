// The generated NC grammar, run through the real automaton over the built-in table: which inputs it
// accepts, where it rejects the others, and which actions fire at which byte.

#include "twNCGrammarResource.h"

#include "misc/twException.h"
#include "misc/twSyntaxChecker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// npos can never be a byte offset, so Feed returns it and errorAt_ holds it to mean that no byte
// was rejected; EdgeCase.errorAt uses the same value for inputs that must be taken whole.
constexpr std::size_t Accepted = std::string::npos;

// Copies the embedded grammar table into a string so it can be compared byte for byte with the
// table file and wrapped in an istringstream for the checker's constructor.
std::string TableBytes() {
    return std::string(reinterpret_cast<const char*>(VerifierUtil::GetNCGrammarData()),
                       VerifierUtil::GetNCGrammarSize());
}

// Logs (byte offset, action names) of every byte that fires actions, and the first byte that leads
// into the error state. Every action is bound, so an unbound name would throw.
class RecordingAutomaton : public misc::twSyntaxChecker {
public:
    // Binds a no-op function to every output name, stripping the first and last character of each
    // stored name with substr(1, size - 2), the same stripping OnOutputSymbol uses for the trace.
    // bound_ counts the registrations that returned true, which the tests expect to equal the
    // number of names.
    explicit RecordingAutomaton(std::istream&& table) : twSyntaxChecker(table, L"") {
        for (const std::string& name : GetOutputNames())
            bound_ +=
                RegisterFunction(name.substr(1, name.size() - 2), [](misc::twFunctionalAsciiFSM&) {}) ? 1 : 0;
    }
    // The istringstream is a temporary that lives only until the delegated constructor returns.
    RecordingAutomaton() : RecordingAutomaton(std::istringstream(TableBytes())) {}

    // Feeds the input up to its first rejected byte; returns that byte's offset or Accepted.
    std::size_t Feed(std::string_view input) {
        // Bytes go in one at a time so the callbacks see offset_ as the index of the byte being
        // processed; feeding stops at the first rejected byte and later bytes are never processed.
        // offset_ is kept across calls, so a second Feed continues the count.
        for (unsigned char byte : input) {
            ProcessCharacter(byte);
            if (errorAt_ != Accepted)
                break;
            // Advanced only after an accepted byte, so on rejection errorAt_ equals the index of
            // the rejected byte; in "CUT;" that is 3, the ';'.
            ++offset_;
        }
        return errorAt_;
    }

    // "offset:Action+Action offset:Action ..."
    std::string Trace() const {
        // Joins offsets in ascending order, since the map is ordered, and actions at one offset
        // with '+'. The expected trace for "CUT X 1 ;" is "2:CreateLinearCut 6:PushCurrentSymbol
        // 7:GetSingleFP+SetToolTipPosX 8:OutputInstruction", the same format Build produces, so
        // the two compare as strings.
        std::string text;
        for (const auto& [offset, actions] : events_) {
            if (!text.empty())
                text += ' ';
            text += std::to_string(offset) + ":";
            for (std::size_t i = 0; i < actions.size(); ++i)
                text += (i ? "+" : "") + actions[i];
        }
        return text;
    }
    // Counts every occurrence over all offsets, so an action fired at two bytes, or twice at one
    // byte, counts 2.
    std::size_t CountAction(const std::string& action) const {
        std::size_t count = 0;
        for (const auto& [offset, actions] : events_)
            for (const auto& a : actions)
                count += a == action ? 1 : 0;
        return count;
    }
    const std::map<std::size_t, std::vector<std::string>>& Events() const { return events_; }
    std::size_t BoundCount() const { return bound_; }

protected:
    // Records the stripped name under the current byte's offset, then passes the symbol on to the
    // twFunctionalAsciiFSM handler, so recording does not replace it. at() throws for a symbol
    // beyond the name list instead of reading past it.
    void OnOutputSymbol(unsigned char symbol) override {
        const std::string& name = GetOutputNames().at(symbol);
        events_[offset_].push_back(name.substr(1, name.size() - 2));
        twFunctionalAsciiFSM::OnOutputSymbol(symbol);
    }
    // Keeps only the first rejection; a later call leaves errorAt_ at the earlier offset. The
    // state and byte arguments are not used.
    void OnSyntaxError(unsigned short, unsigned char, unsigned short) override {
        if (errorAt_ == Accepted)
            errorAt_ = offset_;
    }

private:
    // Index of the byte currently being processed; only Feed advances it, so bytes passed straight
    // to ProcessCharacter are all logged at the same offset.
    std::size_t offset_ = 0;
    std::size_t errorAt_ = Accepted;
    std::size_t bound_ = 0;
    // Maps an offset to the actions fired at that byte, in firing order; a byte that fires nothing
    // has no entry.
    std::map<std::size_t, std::vector<std::string>> events_;
};

// ---- Expected traces, written token by token -------------------------------------------------
// Tokens are joined by one blank. The firing rules: a keyword fires at its last letter (or, for the
// prefix words, at the blank after it); a number or unquoted file name fires PushCurrentSymbol per
// byte and its closing actions at the blank after it; a quoted name fires PushCurrentSymbol per
// byte between the quotes and its closing actions at the closing quote; ";" fires OutputInstruction.

struct Token {
    // WordAtBlank is used only for words that begin a longer word, such as STOCK of STOCKCUBE or
    // MOVE of MOVECOLLISIONMESH, so their action has to wait for the byte that ends them.
    enum Kind { Word, WordAtBlank, Number, File, Quoted, End } kind;
    std::string text;
    std::vector<std::string> actions;
};

// Actions default to empty for words that fire nothing themselves, such as the point word ps or
// the axis letter X, whose following values fire the setters.
Token K(std::string text, std::vector<std::string> actions = {}) {
    return {Token::Word, std::move(text), actions};
}
Token KB(std::string text, std::vector<std::string> actions) {
    return {Token::WordAtBlank, std::move(text), std::move(actions)};
}
// Prepends GetSingleFP so it comes first among the closing actions, ahead of the setters; Nd does
// the same with GetDoubleFP. Nf("1", {"SetToolTipPosX"}) at offset 6 thus gives PushCurrentSymbol
// at 6 and GetSingleFP+SetToolTipPosX at 7.
Token Nf(std::string text, std::vector<std::string> setters) {
    setters.insert(setters.begin(), "GetSingleFP");
    return {Token::Number, std::move(text), std::move(setters)};
}
Token Nd(std::string text, std::vector<std::string> setters) {
    setters.insert(setters.begin(), "GetDoubleFP");
    return {Token::Number, std::move(text), std::move(setters)};
}
// A file name always closes with GetFileName then SetFilename; F and Q differ only in how Build
// lays out the bytes around it.
Token F(std::string text) {
    return {Token::File, std::move(text), {"GetFileName", "SetFilename"}};
}
Token Q(std::string text) {
    return {Token::Quoted, std::move(text), {"GetFileName", "SetFilename"}};
}
const Token End{Token::End, ";", {"OutputInstruction"}};

struct Expected {
    std::string input;
    std::string trace;
};

// Builds the input and its expected trace in one pass. Each token's bytes are appended and its
// actions are filed under offsets read from input.size() at that moment, so the offsets follow the
// real layout with single blanks. Actions that several tokens file at one offset keep token order.
Expected Build(const std::vector<Token>& tokens) {
    std::string input;
    std::map<std::size_t, std::vector<std::string>> events;
    const auto fire = [&](std::size_t offset, const std::vector<std::string>& actions) {
        for (const auto& a : actions)
            events[offset].push_back(a);
    };
    for (const Token& t : tokens) {
        // Number, File and WordAtBlank fire at input.size(), the index of the blank this line adds
        // before the next token. Such a token must therefore be followed by another; every case
        // here ends with End.
        if (!input.empty())
            input += ' ';
        // Index of the token's first byte, just after the blank.
        const std::size_t start = input.size();
        switch (t.kind) {
        case Token::Word:
            input += t.text;
            fire(input.size() - 1, t.actions);
            break;
        case Token::WordAtBlank:
            input += t.text;
            fire(input.size(), t.actions);
            break;
        case Token::Number:
        case Token::File:
            input += t.text;
            // One PushCurrentSymbol per byte: "10" placed at offset 19 pushes at 19 and 20, and
            // its closing actions land at 21.
            for (std::size_t i = start; i < input.size(); ++i)
                fire(i, {"PushCurrentSymbol"});
            fire(input.size(), t.actions);
            break;
        case Token::Quoted:
            input += "'" + t.text + "'";
            // Skips the opening quote at start and the closing one at input.size() - 1: Q("s.stl")
            // placed at offset 10 pushes at 11 to 15 and closes at 16.
            for (std::size_t i = start + 1; i + 1 < input.size(); ++i)
                fire(i, {"PushCurrentSymbol"});
            fire(input.size() - 1, t.actions);
            break;
        case Token::End:
            input += ";";
            fire(input.size() - 1, t.actions);
            break;
        }
    }
    // Same format as RecordingAutomaton::Trace, so the expected and recorded traces compare as
    // plain strings.
    std::string trace;
    for (const auto& [offset, actions] : events) {
        if (!trace.empty())
            trace += ' ';
        trace += std::to_string(offset) + ":";
        for (std::size_t i = 0; i < actions.size(); ++i)
            trace += (i ? "+" : "") + actions[i];
    }
    return {input, trace};
}

// Concatenates the token lists in the given order, so shared sequences such as Extrusion or
// AllElements can be spliced into several statements.
std::vector<Token> Join(std::initializer_list<std::vector<Token>> parts) {
    std::vector<Token> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The extrusion vector words of the lathe tools, always X, Y, Z in this order; the edge case that
// gives Z first is rejected at the Z, offset 22.
const std::vector<Token> Extrusion = {K("X"), Nf("0", {"SetExtrusionVectorX"}),
                                      K("Y"), Nf("0", {"SetExtrusionVectorY"}),
                                      K("Z"), Nf("1", {"SetExtrusionVectorZ"})};

// Every profile element once per spelling (upper case, capitalised, lower case) with its parameter
// words. ps and pa both end in SetStartPoint; in the arc given by pm, pa and pe only pm's Y fires
// a point setter, SetCenterPoint, and the last arc carries only radius.
const std::vector<Token> AllElements = {K("LINE", {"AddStraightLine"}),
                                        K("ps"),
                                        Nd("0", {"SetDoublePointX"}),
                                        Nd("0", {"SetDoublePointY", "SetStartPoint"}),
                                        K("pe"),
                                        Nd("10", {"SetDoublePointX"}),
                                        Nd("0", {"SetDoublePointY", "SetEndPoint"}),
                                        K("Line", {"AddStraightLine"}),
                                        K("pa"),
                                        Nd("1", {"SetDoublePointX"}),
                                        Nd("2", {"SetDoublePointY", "SetStartPoint"}),
                                        K("pe"),
                                        Nd("3", {"SetDoublePointX"}),
                                        Nd("4", {"SetDoublePointY", "SetEndPoint"}),
                                        K("line", {"AddStraightLine"}),
                                        K("ps"),
                                        Nd("5", {"SetDoublePointX"}),
                                        Nd("6", {"SetDoublePointY", "SetStartPoint"}),
                                        K("pe"),
                                        Nd("7", {"SetDoublePointX"}),
                                        Nd("8", {"SetDoublePointY", "SetEndPoint"}),
                                        K("ARC", {"AddArc"}),
                                        K("pc"),
                                        Nd("10", {"SetDoublePointX"}),
                                        Nd("5", {"SetDoublePointY", "SetCenterPoint"}),
                                        K("ra"),
                                        Nd("5", {"SetRadius"}),
                                        K("astart"),
                                        Nd("270", {"SetStartAngle"}),
                                        K("asweep"),
                                        Nd("180", {"SetSweepAngle"}),
                                        K("Arc", {"AddArc"}),
                                        K("pm"),
                                        Nd("1", {"SetDoublePointX"}),
                                        Nd("2", {"SetDoublePointY", "SetCenterPoint"}),
                                        K("pa"),
                                        Nd("3", {"SetDoublePointX"}),
                                        Nd("4", {"SetDoublePointY"}),
                                        K("pe"),
                                        Nd("5", {"SetDoublePointX"}),
                                        Nd("6", {"SetDoublePointY"}),
                                        K("arc", {"AddArc"}),
                                        K("radius"),
                                        Nd("2", {"SetRadius"})};

// Six floats for STOCKCUBE and STOCK: bottom-left X, Y, Z, then upper-right X, Y, Z.
const std::vector<Token> CubeNumbers = {Nf("0", {"SetBottomLeftX"}), Nf("0", {"SetBottomLeftY"}),
                                        Nf("0", {"SetBottomLeftZ"}), Nf("1", {"SetUpperRightX"}),
                                        Nf("1", {"SetUpperRightY"}), Nf("1", {"SetUpperRightZ"})};

struct StatementCase {
    const char* name;
    std::vector<Token> tokens;
};

// One case per statement form and optional tail; the list is rebuilt on each call, and each test
// that uses it builds its own.
std::vector<StatementCase> StatementCases() {
    std::vector<StatementCase> cases = {
        {"STOCKCUBE", Join({{K("STOCKCUBE", {"CreateCubeStock"})}, CubeNumbers, {End}})},
        {"STOCK", Join({{KB("STOCK", {"CreateCubeStock"})}, CubeNumbers, {End}})},
        {"STOCKCUBE with elements",
         Join({{K("STOCKCUBE", {"CreateCubeStock"})}, CubeNumbers, AllElements, {End}})},
        {"STOCKCYLINDER",
         {K("STOCKCYLINDER", {"CreateCylinderStock"}), Nf("10", {"SetHeight"}), Nf("5", {"SetRadius"}),
          Nf("1", {"SetPositionX"}), Nf("2", {"SetPositionY"}), Nf("3", {"SetPositionZ"}),
          Nf("0", {"SetAxisX"}), Nf("0", {"SetAxisY"}), Nf("1", {"SetAxisZ"}), K("arc", {"AddArc"}), K("ra"),
          Nd("1", {"SetRadius"}), End}},
        {"STOCKPROFILE X",
         Join({{K("STOCKPROFILE", {"CreateProfileStock"}), K("X", {"SetTurningRotaryAxisX"})},
               AllElements,
               {End}})},
        {"STOCKPROFILE Y",
         {K("STOCKPROFILE", {"CreateProfileStock"}), K("Y", {"SetTurningRotaryAxisY"}), End}},
        {"STOCKPROFILE Z, parameter before any element",
         {K("STOCKPROFILE", {"CreateProfileStock"}), K("Z", {"SetTurningRotaryAxisZ"}), K("asweep"),
          Nd("1", {"SetSweepAngle"}), End}},
        {"STOCKFILE", {K("STOCKFILE", {"CreateFileStock"}), F("part.stl"), End}},
        {"STOCKFILE quoted", {K("STOCKFILE", {"CreateFileStock"}), Q("a b;c.stl"), End}},
        {"STOCKFILE with apostrophe and elements",
         {K("STOCKFILE", {"CreateFileStock"}), F("a'b#1.stl"), K("ARC", {"AddArc"}), K("pe"),
          Nd("1", {"SetDoublePointX"}), Nd("2", {"SetDoublePointY"}), End}},
        {"TOOL",
         {K("TOOL", {"CreateTool"}), Nf("10", {"SetDiameter"}), Nf("0", {"SetCornerRadius"}),
          Nf("50", {"SetHeight"}), End}},
        {"TOOL with shoulder",
         {K("TOOL", {"CreateTool"}), Nf("10", {"SetDiameter"}), Nf("0", {"SetCornerRadius"}),
          Nf("50", {"SetHeight"}), Nf("40", {"SetShoulderHeight"}), Nf("12", {"SetDiameterTop"}), End}},
        {"LATHETOOL CYLINDER with tail",
         Join({{K("LATHETOOL"), K("CYLINDER", {"CreateCylinderLatheTool"}), Nf("10", {"SetDiameter"})},
               Extrusion,
               {KB("CUTTING", {"SetInlineCuttingToolPart"}), KB("HOLDER", {"SetInlineHolderToolPart"}),
                K("CUTTINGFILE", {"SetFileCuttingToolPart"}), F("c.stl"),
                K("HOLDERFILE", {"SetFileHolderToolPart"}), Q("h 1.stl"), K("ARC", {"AddArc"}), K("ra"),
                Nd("1", {"SetRadius"}), End}})},
        {"LATHETOOL DIAMOND",
         Join({{K("LATHETOOL"), K("DIAMOND", {"CreateDiamondLatheTool"}), Nd("0.4", {"SetNoseRadius"}),
                Nd("12.7", {"SetInternalCircumscribedDiameter"}), Nd("55", {"SetNoseAngle"}),
                Nd("-3", {"SetMountAngle"})},
               Extrusion,
               {End}})},
        {"LATHETOOL DRILL", Join({{K("LATHETOOL"), K("DRILL", {"CreateDrillLatheTool"}),
                                   Nd("5", {"SetRadius"}), Nd("50", {"SetLength"}), Nd("118", {"SetAngle"})},
                                  Extrusion,
                                  {End}})},
        {"LATHETOOL TRAPEZ",
         Join({{K("LATHETOOL"), K("TRAPEZ", {"CreateTrapezLatheTool"}), Nd("1", {"SetHorizontalLength"}),
                Nd("2", {"SetVerticalHeight"}), Nd("3", {"SetSideAngle1"}), Nd("4", {"SetSideAngle2"}),
                Nd("0.1", {"SetCornerRadius"}), Nd("5", {"SetMountAngle"}), Nd("6", {"SetOffsetX"}),
                Nd("7", {"SetOffsetY"})},
               Extrusion,
               {End}})},
        {"LATHETOOL GENERIC",
         Join({{K("LATHETOOL"), K("GENERIC", {"CreateGenericLatheTool", "SetInlineCuttingToolPart"})},
               AllElements,
               {KB("HOLDER", {"SetInlineHolderToolPart"}), End}})},
        {"GENERICTOOL", Join({{K("GENERICTOOL", {"CreateGenericTool", "SetInlineCuttingToolPart"})},
                              AllElements,
                              {KB("ARBOR", {"SetInlineArborToolPart"}),
                               K("ARC", {"AddArc"}),
                               K("ra"),
                               Nd("2", {"SetRadius"}),
                               KB("CUTTING", {"SetInlineCuttingToolPart"}),
                               KB("NONCUTTING", {"SetInlineNoncuttingToolPart"}),
                               KB("HOLDER", {"SetInlineHolderToolPart"}),
                               KB("SHAFT", {"SetInlineShaftToolPart"}),
                               K("ARBORFILE", {"SetFileArborToolPart"}),
                               F("a.stl"),
                               K("CUTTINGFILE", {"SetFileCuttingToolPart"}),
                               F("c.stl"),
                               K("NONCUTTINGFILE", {"SetFileNoncuttingToolPart"}),
                               F("n.stl"),
                               K("HOLDERFILE", {"SetFileHolderToolPart"}),
                               F("h.stl"),
                               K("SHAFTFILE", {"SetFileShaftToolPart"}),
                               Q("s.stl"),
                               K("ADDING", {"SetToolAddingMode"}),
                               End}})},
        {"WTOOL",
         {K("WTOOL", {"CreateWireTool"}), Nf("0.2", {"SetDiameter"}), Nf("100", {"SetLength"}), End}},
        {"LTOOL",
         {K("LTOOL", {"CreateLaserTool"}), Nf("0.2", {"SetDiameter"}), Nf("100", {"SetLength"}), End}},
        {"SETTURNINGROTARYAXIS X",
         {K("SETTURNINGROTARYAXIS", {"CreateTurningRotaryAxis"}), K("X", {"SetTurningRotaryAxisX"}), End}},
        {"SETTURNINGROTARYAXIS Y",
         {K("SETTURNINGROTARYAXIS", {"CreateTurningRotaryAxis"}), K("Y", {"SetTurningRotaryAxisY"}), End}},
        {"SETTURNINGROTARYAXIS Z",
         {K("SETTURNINGROTARYAXIS", {"CreateTurningRotaryAxis"}), K("Z", {"SetTurningRotaryAxisZ"}), End}},
        {"TARGETFILE", {K("TARGETFILE", {"CreateTargetFile"}), F("t.stl"), End}},
        {"TARGETFILE one number",
         {K("TARGETFILE", {"CreateTargetFile"}), F("t.stl"), Nf("0.1", {"SetGougeThreshold"}), End}},
        {"TARGETFILE two numbers",
         {K("TARGETFILE", {"CreateTargetFile"}), F("t.stl"), Nf("0.1", {"SetGougeThreshold"}),
          Nf("0.2", {"SetExcessThreshold"}), End}},
        {"TARGETFILE six numbers",
         {K("TARGETFILE", {"CreateTargetFile"}), Q("t.stl"), Nf("0.1", {"SetGougeThreshold"}),
          Nf("0.2", {"SetExcessThreshold"}), Nf("1", {"SetRedColorComponent"}),
          Nf("0", {"SetGreenColorComponent"}), Nf("0", {"SetBlueColorComponent"}),
          Nf("0.5", {"SetAlphaColorComponent"}), End}},
        {"COMBINEFILE", {K("COMBINEFILE", {"CreateStockCombineFile"}), F("c.stl"), End}},
        {"SUBTRACTFILE", {K("SUBTRACTFILE", {"CreateStockSubstractFile"}), F("s.stl"), End}},
        {"COLLISIONFILE", {K("COLLISIONFILE", {"CreateCollisionFile"}), F("c.stl"), End}},
        {"ENGAGEMENTOUTPUT", {K("ENGAGEMENTOUTPUT", {"CreateEngagementOutput"}), F("e.txt"), End}},
        {"ENGAGEMENTPRECISION",
         {K("ENGAGEMENTPRECISION", {"CreateEngagementPrecision"}), Nf("0.01", {"SetEngagementPrecision"}),
          End}},
        {"ARCCUT", {K("ARCCUT", {"CreateArcMove"}), K("CX"),
                    Nf("1", {"SetArcCenterX"}),     K("CY"),
                    Nf("2", {"SetArcCenterY"}),     K("CZ"),
                    Nf("3", {"SetArcCenterZ"}),     K("NX"),
                    Nf("0", {"SetArcNormalX"}),     K("NY"),
                    Nf("0", {"SetArcNormalY"}),     K("NZ"),
                    Nf("1", {"SetArcNormalZ"}),     K("SWEEP"),
                    Nf("90", {"SetSweepAngle"}),    K("HCHANGE"),
                    Nf("1", {"SetHeightChange"}),   K("RCHANGE"),
                    Nf("-1", {"SetRadiusChange"}),  K("CW", {"SetClockwise"}),
                    K("RAPID", {"SetMoveToRapid"}), End}},
        {"ARCCUT no words", {K("ARCCUT", {"CreateArcMove"}), End}},
        {"SETTURNINGSPINDLEMODE 0",
         {K("SETTURNINGSPINDLEMODE", {"CreateTurningSpindleMode"}),
          K("0", {"SetTurningSpindleModeToMilling"}), End}},
        {"SETTURNINGSPINDLEMODE 1",
         {K("SETTURNINGSPINDLEMODE", {"CreateTurningSpindleMode"}),
          K("1", {"SetTurningSpindleModeToTurning"}), End}},
        {"SETTURNINGSPINDLEMODE 2",
         {K("SETTURNINGSPINDLEMODE", {"CreateTurningSpindleMode"}), K("2", {"SetTurningSpindleModeToAuto"}),
          End}},
        {"MAXMOVELENGTH", {K("MAXMOVELENGTH", {"CreateMaxMoveLength"}), Nf("5", {"SetMaxMoveLength"}), End}},
        {"ADDCOLLISIONMESH", {K("ADDCOLLISIONMESH", {"CreateAddCollisionMesh"}), F("m.stl"), End}},
        {"COLLISIONMESHSAFETY",
         {K("COLLISIONMESHSAFETY", {"CreateCollisionMeshSafety"}), Nf("0.5", {"SetCollisionMeshSafety"}),
          End}},
        {"WIREPLANES",
         {K("WIREPLANES", {"CreateWirePlanes"}), Nf("0", {"SetWirePlanesNormalX"}),
          Nf("0", {"SetWirePlanesNormalY"}), Nf("1", {"SetWirePlanesNormalZ"}),
          Nf("0", {"SetWirePlanesPosition1"}), Nf("50", {"SetWirePlanesPosition2"}), End}},
        {"ECCENTRICTOOLSPINDLE OFF",
         {K("ECCENTRICTOOLSPINDLE", {"CreateEccentricToolSpindleMode"}),
          K("OFF", {"SetEccentricToolSpindleModeToOff"}), End}},
        {"ECCENTRICTOOLSPINDLE ON",
         {K("ECCENTRICTOOLSPINDLE", {"CreateEccentricToolSpindleMode"}),
          K("ON", {"SetEccentricToolSpindleModeToOn"}), K("X"),
          Nf("1", {"SetEccentricToolSpindleAxisPositionX"}), K("Y"),
          Nf("2", {"SetEccentricToolSpindleAxisPositionY"}), K("Z"),
          Nf("3", {"SetEccentricToolSpindleAxisPositionZ"}), K("NX"),
          Nf("0", {"SetEccentricToolSpindleAxisDirectionX"}), K("NY"),
          Nf("0", {"SetEccentricToolSpindleAxisDirectionY"}), K("NZ"),
          Nf("1", {"SetEccentricToolSpindleAxisDirectionZ"}), End}},
        {"ADDITIVEBOX",
         {K("ADDITIVEBOX", {"CreateAdditiveBox"}), Nf("0", {"SetAdditiveBottomLeftX"}),
          Nf("0", {"SetAdditiveBottomLeftY"}), Nf("0", {"SetAdditiveBottomLeftZ"}),
          Nf("1", {"SetAdditiveUpperRightX"}), Nf("1", {"SetAdditiveUpperRightY"}),
          Nf("1", {"SetAdditiveUpperRightZ"}), End}},
    };
    // Every move keyword, with every move word (and one word repeated).
    const std::vector<Token> moveWords = {K("X"),
                                          Nf("1", {"SetToolTipPosX"}),
                                          K("Y"),
                                          Nf("2", {"SetToolTipPosY"}),
                                          K("Z"),
                                          Nf("3", {"SetToolTipPosZ"}),
                                          K("TX"),
                                          Nf("0", {"SetToolOrientationX"}),
                                          K("TY"),
                                          Nf("0", {"SetToolOrientationY"}),
                                          K("TZ"),
                                          Nf("1", {"SetToolOrientationZ"}),
                                          K("CX"),
                                          Nf("4", {"SetArcCenterX"}),
                                          K("CY"),
                                          Nf("5", {"SetArcCenterY"}),
                                          K("CZ"),
                                          Nf("6", {"SetArcCenterZ"}),
                                          K("NX"),
                                          Nf("0", {"SetArcNormalX"}),
                                          K("NY"),
                                          Nf("0", {"SetArcNormalY"}),
                                          K("NZ"),
                                          Nf("1", {"SetArcNormalZ"}),
                                          K("A"),
                                          Nf("90", {"SetSpindle"}),
                                          K("ROLL"),
                                          Nf("45", {"SetRollAngle"}),
                                          K("U"),
                                          Nf("7", {"SetWireUpperPosX"}),
                                          K("V"),
                                          Nf("8", {"SetWireUpperPosY"}),
                                          K("THREADPITCH"),
                                          Nf("1.5", {"SetThreadPitch"}),
                                          K("THREADOFFSET"),
                                          Nf("0.2", {"SetThreadOffset"}),
                                          K("RAPID", {"SetMoveToRapid"}),
                                          K("X"),
                                          Nf("2", {"SetToolTipPosX"})};
    // MOVE is the only move keyword that waits for the blank, since MOVECOLLISIONMESH begins with
    // it; RAPID fires at its last letter even though RAPID is also one of the move words.
    const struct {
        const char* word;
        const char* action;
        bool atBlank;
    } moves[] = {{"ARCCL", "CreateClockwiseCircularCut", false},
                 {"ARCCC", "CreateCounterClockwiseCircularCut", false},
                 {"CUT", "CreateLinearCut", false},
                 {"MOVE", "CreateToolMove", true},
                 {"RAPID", "CreateRapidMove", false},
                 {"TURN", "CreateTurnMove", false},
                 {"THREAD", "CreateThreadMove", false},
                 {"WCUT", "CreateWireCut", false},
                 {"WMOVE", "CreateWireMove", false},
                 {"MOVECOLLISIONMESH", "CreateMoveCollisionMesh", false}};
    // Each keyword yields two cases under the same name, one with every move word and one bare, so
    // the ten keywords add twenty cases.
    for (const auto& m : moves) {
        const Token keyword = m.atBlank ? KB(m.word, {m.action}) : K(m.word, {m.action});
        cases.push_back({m.word, Join({{keyword}, moveWords, {End}})});
        cases.push_back({m.word, {keyword, End}});
    }
    return cases;
}

// A fresh automaton per case keeps offsets starting at 0, with no state left over from an earlier
// case.
TEST(NCGrammar, EveryStatementFormFiresItsActionsAtTheirBytes) {
    for (const StatementCase& c : StatementCases()) {
        const Expected expected = Build(c.tokens);
        SCOPED_TRACE(std::string(c.name) + ": " + expected.input);
        RecordingAutomaton automaton;
        // A NUL is accepted only where a statement may begin: the statement is complete.
        EXPECT_EQ(automaton.Feed(expected.input + '\0'), Accepted);
        // The NUL must fire nothing, so the recorded trace equals the built one exactly, with no
        // extra offset at the end.
        EXPECT_EQ(automaton.Trace(), expected.trace);
    }
}

// Feeds each case without a closing NUL and gathers every action fired anywhere. It then checks
// that this set equals the set of all output names, so each name is fired by some case and nothing
// fires that the table does not list.
TEST(NCGrammar, EveryActionNameIsBoundAndFiredSomewhere) {
    std::set<std::string> fired;
    for (const StatementCase& c : StatementCases()) {
        RecordingAutomaton automaton;
        automaton.Feed(Build(c.tokens).input);
        for (const auto& [offset, actions] : automaton.Events())
            fired.insert(actions.begin(), actions.end());
    }
    RecordingAutomaton automaton;
    // A bound count equal to the name count means RegisterFunction returned true for every name.
    EXPECT_EQ(automaton.GetOutputNames().size(), 153u);
    EXPECT_EQ(automaton.BoundCount(), 153u);
    std::set<std::string> names;
    for (const std::string& n : automaton.GetOutputNames())
        names.insert(n.substr(1, n.size() - 2));
    // The names stay distinct after stripping, so no two output symbols share a name in the trace.
    EXPECT_EQ(names.size(), 153u);
    EXPECT_EQ(fired, names);
}

// Whitespace is interchangeable, so each of the four bytes must end each prefix word and fire its
// action exactly once, at that byte.
TEST(NCGrammar, PrefixWordsFireOnceAtTheWhitespaceWithEveryWhitespaceByte) {
    // before is fed first so the word appears where it is allowed; after completes the statement,
    // so Feed must accept the whole input.
    const struct {
        const char* before; // text up to the word
        const char* word;
        const char* after; // rest of the statement after the whitespace byte
        const char* action;
        bool atBlank;
    } cases[] = {
        {"", "STOCK", "0 0 0 1 1 1 ;", "CreateCubeStock", true},
        {"", "STOCKCUBE", "0 0 0 1 1 1 ;", "CreateCubeStock", false},
        {"", "MOVE", "X 1 ;", "CreateToolMove", true},
        {"", "MOVECOLLISIONMESH", "X 1 ;", "CreateMoveCollisionMesh", false},
        {"GENERICTOOL ", "CUTTING", ";", "SetInlineCuttingToolPart", true},
        {"GENERICTOOL ", "CUTTINGFILE", "c.stl ;", "SetFileCuttingToolPart", false},
        {"GENERICTOOL ", "ARBOR", ";", "SetInlineArborToolPart", true},
        {"GENERICTOOL ", "ARBORFILE", "a.stl ;", "SetFileArborToolPart", false},
        {"GENERICTOOL ", "HOLDER", ";", "SetInlineHolderToolPart", true},
        {"GENERICTOOL ", "HOLDERFILE", "h.stl ;", "SetFileHolderToolPart", false},
        {"GENERICTOOL ", "SHAFT", ";", "SetInlineShaftToolPart", true},
        {"GENERICTOOL ", "SHAFTFILE", "s.stl ;", "SetFileShaftToolPart", false},
        {"GENERICTOOL ", "NONCUTTING", ";", "SetInlineNoncuttingToolPart", true},
        {"GENERICTOOL ", "NONCUTTINGFILE", "n.stl ;", "SetFileNoncuttingToolPart", false},
        {"LATHETOOL GENERIC ", "HOLDER", ";", "SetInlineHolderToolPart", true},
        {"LATHETOOL GENERIC ", "HOLDERFILE", "h.stl ;", "SetFileHolderToolPart", false},
        {"LATHETOOL CYLINDER 1 X 0 Y 0 Z 1 ", "CUTTING", ";", "SetInlineCuttingToolPart", true},
        {"LATHETOOL CYLINDER 1 X 0 Y 0 Z 1 ", "CUTTINGFILE", "c.stl ;", "SetFileCuttingToolPart", false},
    };
    // 18 cases times 4 whitespace bytes give 72 runs, each on a fresh automaton.
    for (const auto& c : cases)
        for (char ws : {' ', '\t', '\r', '\n'}) {
            const std::string input = std::string(c.before) + c.word + ws + c.after;
            SCOPED_TRACE(input);
            RecordingAutomaton automaton;
            ASSERT_EQ(automaton.Feed(input), Accepted);
            // wordEnd is the index of the whitespace byte. For "GENERICTOOL " and "CUTTING" it is
            // 12 + 7 = 19, where CUTTING fires; a word that begins no longer word fires at wordEnd
            // - 1, its last letter.
            const std::size_t wordEnd = std::string(c.before).size() + std::string(c.word).size();
            const std::size_t at = c.atBlank ? wordEnd : wordEnd - 1;
            // GENERICTOOL and GENERIC already fire SetInlineCuttingToolPart at their last letter.
            const std::size_t earlier = std::string(c.before).starts_with("GENERICTOOL") ||
                                                std::string(c.before).starts_with("LATHETOOL GENERIC")
                                            ? (std::string(c.action) == "SetInlineCuttingToolPart" ? 1 : 0)
                                            : 0;
            EXPECT_EQ(automaton.CountAction(c.action), 1 + earlier);
            // Together with the count, this pins the single firing to that byte, and nothing else
            // may fire with it there.
            const auto it = automaton.Events().find(at);
            ASSERT_NE(it, automaton.Events().end());
            EXPECT_EQ(it->second, std::vector<std::string>{c.action});
        }
}

// The comment holds UTF-8 bytes, a ';' and the word CUT, none of which starts a statement; the
// line ends, blank and tab between the comments are taken as well.
TEST(NCGrammar, WhitespaceAndCommentsFireNothing) {
    RecordingAutomaton automaton;
    EXPECT_EQ(automaton.Feed("# comment \xC3\xA9 ; CUT\r\n \t\n#x\n"), Accepted);
    EXPECT_EQ(automaton.Trace(), "");
}

// The byte at which each input is rejected (Accepted: the whole input is taken).
struct EdgeCase {
    const char* name;
    std::string input;
    std::size_t errorAt;
};

// Each errorAt is the index of the first rejected byte. In "TOOL 10 0 50 40 ;" the numbers fill
// offsets 5 to 14, so the ';' at 16 is rejected: TOOL takes three or five numbers, and TARGETFILE
// takes zero, one, two or six.
TEST(NCGrammar, EdgeCasesAreAcceptedOrRejectedAtTheirByte) {
    using namespace std::string_literals;
    // Inputs with an embedded NUL use the s literal, since a plain string literal would end at the
    // NUL. After a NUL nothing more is taken: "CUT ;\n\0 " is rejected at the blank, offset 7.
    const EdgeCase cases[] = {
        {"statement", "CUT X 1 ;", Accepted},
        {"no blank before ;", "CUT X 1;", 7},
        {"no blank after keyword", "CUT;", 3},
        {"OFF directly before ;", "ECCENTRICTOOLSPINDLE OFF;", Accepted},
        {"OFF blank ;", "ECCENTRICTOOLSPINDLE OFF ;", Accepted},
        {"ON needs its axis", "ECCENTRICTOOLSPINDLE ON ;", 24},
        {"ON directly before ;", "ECCENTRICTOOLSPINDLE ON;", 23},
        {"two statements without blank", "CUT X 1 ;CUT ;", Accepted},
        {"comment right after ;", "CUT ;# note\nCUT ;", Accepted},
        {"TOOL three numbers", "TOOL 10 0 50 ;", Accepted},
        {"TOOL five numbers", "TOOL 10 0 50 40 12 ;", Accepted},
        {"TOOL four numbers", "TOOL 10 0 50 40 ;", 16},
        {"TOOL six numbers", "TOOL 10 0 50 40 12 1 ;", 19},
        {"TARGETFILE no number", "TARGETFILE t.stl ;", Accepted},
        {"TARGETFILE one number", "TARGETFILE t.stl 1 ;", Accepted},
        {"TARGETFILE two numbers", "TARGETFILE t.stl 1 2 ;", Accepted},
        {"TARGETFILE three numbers", "TARGETFILE t.stl 1 2 3 ;", 23},
        {"TARGETFILE four numbers", "TARGETFILE t.stl 1 2 3 4 ;", 25},
        {"TARGETFILE five numbers", "TARGETFILE t.stl 1 2 3 4 5 ;", 27},
        {"TARGETFILE six numbers", "TARGETFILE t.stl 1 2 3 4 5 6 ;", Accepted},
        {"comment", "# x\n", Accepted},
        {"comment with CR", "# x\r", Accepted},
        {"# then line end", "#\n", 1},
        {"comment holding a tab", "# a\tb\n", 3},
        {"tab right after #", "#\tb\n", 1},
        {"control byte in comment", "# a\x01\n", 3},
        {"DEL in comment", "# a\x7F\n", 3},
        {"# inside a statement", "CUT X 1 # c\n;", 8},
        {"# inside a file name", "STOCKFILE a#b.stl ;", Accepted},
        {"lower-case keyword", "cut ;", 0},
        {"Arc", "STOCKPROFILE Z Arc pc 1 1 ;", Accepted},
        {"arc", "STOCKPROFILE Z arc pc 1 1 ;", Accepted},
        {"ArC", "STOCKPROFILE Z ArC pc 1 1 ;", 17},
        {"Radius", "STOCKPROFILE Z ARC Radius 1 ;", 19},
        {"lINE", "STOCKPROFILE Z lINE ps 0 0 pe 1 1 ;", 16},
        {"quoted name", "STOCKFILE 'a b.stl' ;", Accepted},
        {"quoted name before ;", "STOCKFILE 'a b.stl';", 19},
        {"empty quoted name", "STOCKFILE '' ;", 11},
        {"tab in quoted name", "STOCKFILE 'a\tb' ;", 12},
        {"line end in quoted name", "STOCKFILE 'a\nb' ;", 12},
        {"apostrophe inside name", "STOCKFILE a'b ;", Accepted},
        {"semicolon ends no name", "STOCKFILE a;b ;", 11},
        {"UTF-8 name", "STOCKFILE \xC3\xA9.stl ;", Accepted},
        {"UTF-8 in a number", "CUT X \xC3\xA9 ;", 6},
        {"spindle mode two digits", "SETTURNINGSPINDLEMODE 01 ;", 23},
        {"spindle mode 3", "SETTURNINGSPINDLEMODE 3 ;", 22},
        {"extrusion order", "LATHETOOL CYLINDER 10 Z 1 Y 0 X 0 ;", 22},
        {"LATHETOOL alone", "LATHETOOL ;", 10},
        {"ARC without parameter", "STOCKPROFILE Z ARC ;", 19},
        {"LINE starting with pe", "STOCKPROFILE Z LINE pe 1 1 ;", 21},
        {"LINE without end", "STOCKPROFILE Z LINE ps 1 1 ;", 27},
        {"number of any class bytes", "CUT X 1-2+e ;", Accepted},
        {"letter in a number", "CUT X 1a ;", 7},
        {"NUL after whitespace", "CUT ;\n\0"s, Accepted},
        {"NUL right after ;", "CUT ;\0"s, Accepted},
        {"byte after NUL", "CUT ;\n\0 "s, 7},
        {"NUL first", "\0"s, 0},
        {"NUL inside a statement", "CUT \0"s, 4},
        {"stock elements accepted by the grammar", "STOCKCUBE 0 0 0 1 1 1 LINE ps 0 0 pe 1 1 ;", Accepted},
        {"tool part word after a stock", "STOCKCUBE 0 0 0 1 1 1 CUTTING ;", 22},
        {"ADDING in the lathe tail", "LATHETOOL CYLINDER 10 X 0 Y 0 Z 1 ADDING ;", 35},
        {"ADDING in the generic tail", "GENERICTOOL ADDING ;", Accepted},
        {"MOVE running into another word", "MOVEX 1 ;", 4},
        {"STOCK running into another word", "STOCKX ;", 5},
        {"lone ;", ";", 0},
        {"double ;", "CUT ;;", 5},
        {"leading whitespace and line ends", "\r\n\t CUT\tX\r\n1\n;\n", Accepted},
        {"arc-cut word in a move", "CUT SWEEP 1 ;", 4},
        {"move word in an arc cut", "ARCCUT X 1 ;", 7},
        {"empty input", "", Accepted},
    };
    // A new automaton per case, so each errorAt counts from the start of that input alone.
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingAutomaton automaton;
        EXPECT_EQ(automaton.Feed(c.input), c.errorAt);
    }
}

// The first byte, a lower-case c, is rejected. Every later byte, including the valid "CUT ;" after
// the line end, still returns the error state, so it is never left and no action fires.
// ProcessCharacter is called directly here, so offset_ stays 0.
TEST(NCGrammar, ErrorStateKeepsRejectingAndFiresNothing) {
    RecordingAutomaton automaton;
    const unsigned short error = automaton.GetErrorState();
    for (unsigned char b : std::string("cut X 1 ;\nCUT ;"))
        EXPECT_EQ(automaton.ProcessCharacter(b), error);
    EXPECT_EQ(automaton.Trace(), "");
}

// ---- The table files ------------------------------------------------------------------------

std::filesystem::path ExecutableDirectory() {
    // /proc/self/exe is the Linux link to the running executable, so the table files are looked up
    // next to it and not in the working directory.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::string ReadAll(const std::filesystem::path& path) {
    // Opened in binary and read to the end through stream iterators, so the bytes compare
    // unaltered; a file that fails to open yields an empty string.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(NCGrammarTable, FileEmbeddedArrayAndReaderAgreeCellByCell) {
    const std::filesystem::path specPath = ExecutableDirectory() / "parserSpec.bin";
    ASSERT_TRUE(std::filesystem::exists(specPath)) << specPath;
    // The file next to the executable must hold exactly the bytes embedded in the program.
    EXPECT_EQ(ReadAll(specPath), TableBytes());

    misc::twByteOutputFSMSpecification fromFile;
    // The same table is loaded three ways: from the file with LoadCompact, expected to return 0,
    // and from the embedded array and a stream with ReadCompact, which must report consuming every
    // byte.
    EXPECT_EQ(fromFile.LoadCompact(misc::FromUtf8(specPath.string())), 0);
    misc::twByteOutputFSMSpecification fromArray;
    const std::span<const unsigned char> bytes(VerifierUtil::GetNCGrammarData(),
                                               VerifierUtil::GetNCGrammarSize());
    EXPECT_EQ(fromArray.ReadCompact(bytes), bytes.size());
    std::istringstream stream(TableBytes());
    misc::twByteOutputFSMSpecification fromStream;
    EXPECT_EQ(fromStream.ReadCompact(stream), bytes.size());

    ASSERT_GT(fromFile.GetStateCount(), 2u);
    EXPECT_EQ(fromFile.GetOutputNameCount(), 153u);
    // Both in-memory readers must agree with the file on the state count, the start, error and
    // reserved states, and the output names.
    for (const auto* other : {&fromArray, &fromStream}) {
        ASSERT_EQ(other->GetStateCount(), fromFile.GetStateCount());
        EXPECT_EQ(other->GetStartState(), fromFile.GetStartState());
        EXPECT_EQ(other->GetErrorState(), fromFile.GetErrorState());
        EXPECT_EQ(other->GetReservedState(), fromFile.GetReservedState());
        EXPECT_EQ(other->GetOutputNames(), fromFile.GetOutputNames());
    }
    // The optimized form is built from the array copy. Lookup gives a next state and an index into
    // GetOutputSequences, and that sequence must equal the plain output.
    misc::twByteOptimizedFSMSpecification optimized;
    optimized.Optimize(fromArray);
    std::size_t mismatches = 0;
    // Checks all 256 bytes in every state and counts disagreements instead of asserting each cell,
    // so a bad table gives one failure with a total rather than one failure per cell.
    for (std::uint32_t s = 0; s < fromFile.GetStateCount(); ++s)
        for (unsigned b = 0; b < 256; ++b) {
            const auto state = static_cast<unsigned short>(s);
            const auto input = static_cast<unsigned char>(b);
            const auto next = fromFile.GetNextState(state, input);
            const auto output = fromFile.GetOutput(state, input);
            const auto cell = optimized.Lookup(state, input);
            // at() throws if outputId lies past the end of the sequence list.
            const auto& runtimeOutput = optimized.GetOutputSequences().at(cell.outputId);
            if (fromArray.GetNextState(state, input) != next ||
                fromStream.GetNextState(state, input) != next || cell.nextState != next ||
                !std::ranges::equal(fromArray.GetOutput(state, input), output) ||
                !std::ranges::equal(fromStream.GetOutput(state, input), output) ||
                !std::ranges::equal(runtimeOutput, output))
                ++mismatches;
        }
    EXPECT_EQ(mismatches, 0u);
    // The error state and the reserved state lead nowhere but to the error state and emit nothing.
    for (unsigned b = 0; b < 256; ++b)
        for (auto state : {fromFile.GetErrorState(), fromFile.GetReservedState()}) {
            EXPECT_EQ(fromFile.GetNextState(state, static_cast<unsigned char>(b)), fromFile.GetErrorState());
            EXPECT_TRUE(fromFile.GetOutput(state, static_cast<unsigned char>(b)).empty());
        }
    EXPECT_LE(optimized.GetOutputSequences().size(), 256u);
}

// Errors surface at the earliest byte only if every state the table can be in still leads to the end
// of a statement. Between statements a NUL is accepted, so: from every working state some input
// reaches a state that accepts NUL, except the state after the NUL itself, which accepts nothing.
TEST(NCGrammarTable, EveryStateCanStillCompleteAProgram) {
    misc::twByteOutputFSMSpecification spec;
    spec.ReadCompact(
        std::span<const unsigned char>(VerifierUtil::GetNCGrammarData(), VerifierUtil::GetNCGrammarSize()));
    const unsigned short error = spec.GetErrorState();
    const std::size_t states = spec.GetStateCount();
    // predecessors lists, for each state, the states that reach it on one byte without going to
    // the error state; the search below walks these edges backwards.
    std::vector<std::vector<std::size_t>> predecessors(states);
    std::vector<bool> live(states, false);
    std::vector<std::size_t> stack;
    std::size_t endStates = 0;
    // The error and reserved states are skipped as sources. A state that accepts NUL, or has no
    // transition except to the error state, seeds the search as live.
    for (std::size_t s = 0; s < states; ++s) {
        if (s == error || s == spec.GetReservedState())
            continue;
        bool any = false;
        for (unsigned b = 0; b < 256; ++b) {
            const auto next =
                spec.GetNextState(static_cast<unsigned short>(s), static_cast<unsigned char>(b));
            if (next != error) {
                predecessors[next].push_back(s);
                any = true;
            }
        }
        const bool acceptsNul = spec.GetNextState(static_cast<unsigned short>(s), 0) != error;
        // A state whose every byte leads to the error state is the one after a NUL, the end of a
        // program, so it counts as live by itself.
        if (acceptsNul || !any) {
            live[s] = true;
            stack.push_back(s);
        }
        endStates += any ? 0 : 1;
    }
    EXPECT_EQ(endStates, 1u); // the state after a NUL
    // Backward depth-first search: when a live state is popped, each predecessor not yet marked
    // becomes live. So if a state p reaches a NUL-accepting state s on some byte, p is marked when
    // s is popped.
    while (!stack.empty()) {
        const std::size_t s = stack.back();
        stack.pop_back();
        for (std::size_t p : predecessors[s])
            if (!live[p]) {
                // Marking before pushing puts each state on the stack at most once, which bounds
                // the loop by the number of states.
                live[p] = true;
                stack.push_back(p);
            }
    }
    // Every state except the error and reserved ones must have been reached backwards from a seed.
    for (std::size_t s = 0; s < states; ++s) {
        if (s != error && s != spec.GetReservedState()) {
            EXPECT_TRUE(live[s]) << "state " << s << " cannot complete a program";
        }
    }
}

// Loads the debug symbols file from next to the executable and checks that it covers the table:
// one name per state and one per byte value.
TEST(NCGrammarTable, NamesFileNamesEveryStateAndByte) {
    const std::filesystem::path namesPath = ExecutableDirectory() / "parserDebugSymbols.bin";
    ASSERT_TRUE(std::filesystem::exists(namesPath)) << namesPath;
    RecordingAutomaton automaton;
    automaton.LoadDebugSymbols(misc::FromUtf8(namesPath.string()));
    EXPECT_EQ(automaton.GetStateNameCount(), automaton.GetStateCount());
    EXPECT_EQ(automaton.GetInputNameCount(), 256u);
    EXPECT_EQ(automaton.GetInputName('A'), "'A'");
    EXPECT_EQ(automaton.GetInputName('\n'), "LF");
    EXPECT_EQ(automaton.GetStateName(automaton.GetErrorState()), "error");
    // Every state numbered below the error state must have a non-empty name.
    for (std::uint32_t s = 0; s < automaton.GetErrorState(); ++s)
        EXPECT_FALSE(automaton.GetStateName(s).empty()) << s;
    // Reading "CUT" leads into a state that names the statement being read.
    automaton.Feed("CU");
    // After the bytes C and U, the current state's name contains "CU^T", with ^ placed after the
    // part of the keyword read so far.
    EXPECT_NE(automaton.GetStateName(automaton.GetCurrentState()).find("CU^T"), std::string::npos)
        << automaton.GetStateName(automaton.GetCurrentState());
}

} // namespace
