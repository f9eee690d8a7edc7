// The NC translator over the built-in grammar with arbitrary program bytes. Instructions are handed
// to a sink that only counts them; a syntax error ends the program as it does in the interpreter.
// The translator may refuse input only with misc::twException or its own plain error.
#include "twFuzzSupport.h"

#include "twNCGrammarResource.h"
#include "twNCTranslator.h"

#include "misc/twException.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// Each handler it overrides only increments count, so an instruction the translator hands on is
// tallied without building any stock, tool or move; the tally is then checked against the ';'
// bytes of the input.
class CountingSink : public VerifierUtil::twNCInterpreter {
public:
    // Instructions handed on for the current input; a new sink is made for each input, so the
    // count starts at zero every time.
    std::size_t count = 0;

    void ProcessAdditiveBox(const VerifierUtil::twAdditiveBoxInstruction&) override { ++count; }
    void
    ProcessEccentricToolSpindleMode(const VerifierUtil::twEccentricToolSpindleModeInstruction&) override {
        ++count;
    }
    void ProcessWirePlanes(const VerifierUtil::twWirePlanesInstruction&) override { ++count; }
    void ProcessCollisionMeshSafety(const VerifierUtil::twCollisionMeshSafetyInstruction&) override {
        ++count;
    }
    void ProcessAddCollisionMesh(const VerifierUtil::twAddCollisionMeshInstruction&) override { ++count; }
    void ProcessMaxMoveLength(const VerifierUtil::twMaxMoveLengthInstruction&) override { ++count; }
    void ProcessTurningSpindleMode(const VerifierUtil::twTurningSpindleModeInstruction&) override { ++count; }
    void ProcessEngagementPrecisionDef(const VerifierUtil::twEngagementPrecisionDefInstruction&) override {
        ++count;
    }
    void ProcessEngagementOutputFileDef(const VerifierUtil::twEngagementOutputFileDefInstruction&) override {
        ++count;
    }
    void ProcessTurningRotaryAxis(const VerifierUtil::twTurningRotaryAxisInstruction&) override { ++count; }
    void ProcessFileTargetDef(const VerifierUtil::twFileTargetDefInstruction&) override { ++count; }
    void ProcessFileSubstractStock(const VerifierUtil::twFileSubstractStockInstruction&) override { ++count; }
    void ProcessFileCombineStock(const VerifierUtil::twFileCombineStockInstruction&) override { ++count; }
    void ProcessFileCollisionDef(const VerifierUtil::twFileCollisionDefInstruction&) override { ++count; }
    void ProcessWireToolDef(const VerifierUtil::twWireToolDefInstruction&) override { ++count; }
    void ProcessGenericToolDef(const VerifierUtil::twGenericToolDefInstruction&) override { ++count; }
    void ProcessGenericLatheToolDef(const VerifierUtil::twGenericLatheToolDefInstruction&) override {
        ++count;
    }
    void ProcessTrapezLatheToolDef(const VerifierUtil::twTrapezLatheToolDefInstruction&) override { ++count; }
    void ProcessDrillLatheToolDef(const VerifierUtil::twDrillLatheToolDefInstruction&) override { ++count; }
    void ProcessDiamondLatheToolDef(const VerifierUtil::twDiamondLatheToolDefInstruction&) override {
        ++count;
    }
    void ProcessCylinderLatheToolDef(const VerifierUtil::twCylinderLatheToolDefInstruction&) override {
        ++count;
    }
    void ProcessArcMove(const VerifierUtil::twArcMoveInstruction&) override { ++count; }
    void ProcessMove(const VerifierUtil::twMoveInstruction&) override { ++count; }
    void ProcessBasicToolDef(const VerifierUtil::twBasicToolDefInstruction&) override { ++count; }
    void ProcessProfileStockDef(const VerifierUtil::twProfileStockDefInstruction&) override { ++count; }
    void ProcessFileStockDef(const VerifierUtil::twFileStockDefInstruction&) override { ++count; }
    void ProcessCylinderStockDef(const VerifierUtil::twCylinderStockDefInstruction&) override { ++count; }
    void ProcessCubeStockDef(const VerifierUtil::twCubeStockDefInstruction&) override { ++count; }
};

// Empty tag thrown by OnSyntaxError; catching it apart from library exceptions lets the input loop
// stop at the first syntax error as a normal end, not as a refusal.
struct SyntaxError {};

class Translator : public VerifierUtil::twNCBinaryTranslator {
public:
    using VerifierUtil::twNCBinaryTranslator::twNCBinaryTranslator;

protected:
    // Checks that the report composed from the failing transition has text, then throws, so no
    // byte after the first syntax error reaches the translator.
    void OnSyntaxError(unsigned short previousState, unsigned char input, unsigned short newState) override {
        fuzz::Check(!ComposeSyntaxErrorText(previousState, input, newState).empty(), "an empty error report");
        throw SyntaxError{};
    }
};

} // namespace

// Feeds the input byte by byte until it ends or a permitted exception is thrown, then checks that
// no more instructions were handed on than there were ';' bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Reading and optimising the table costs more than most inputs: it is read once, and every
    // input gets a translator made from it.
    static const VerifierUtil::twNCGrammar grammar = [] {
        // The lambda runs once, on the first call, and keeps the grammar in a function-local
        // static built from the built-in table bytes.
        std::istringstream table(std::string(reinterpret_cast<const char*>(VerifierUtil::GetNCGrammarData()),
                                             VerifierUtil::GetNCGrammarSize()));
        return VerifierUtil::twNCGrammar(table, misc::twstring());
    }();
    CountingSink sink;
    // Made afresh for every input, so no translator state carries over from one input to the next.
    Translator translator(grammar, sink);
    std::size_t semicolons = 0;
    // These three exception types end an input quietly; any other exception leaves the function
    // and is reported by the fuzzer.
    try {
        for (std::size_t i = 0; i < size; ++i) {
            // Counted before the byte is processed, so the ';' that completes an instruction is
            // counted even if a throw ends the loop during that call; ';' bytes inside comments or
            // names are counted too, which keeps the bound an upper one. For example, "MOVE X 1 ;"
            // allows at most one instruction.
            semicolons += data[i] == ';';
            translator.ProcessCharacter(data[i]);
        }
    } catch (const SyntaxError&) {
    } catch (const misc::twException&) {
    } catch (const VerifierUtil::twNCTranslatorError&) {
    }
    // Each instruction is handed on at a ';' of its own.
    fuzz::Check(sink.count <= semicolons, "more instructions than statement ends");
    return 0;
}
