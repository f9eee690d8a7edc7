/*
 * Reads an NC program, detects its Unicode encoding from the first four bytes, converts UTF-16 or
 * UTF-32 to UTF-8, and feeds the bytes one at a time to a table-driven parser. The parser calls
 * back into the Process handlers, which fill the inherited process definition: stock shape and
 * bounding box, tools, targets, collision meshes, settings, and a list of move records with the
 * statement line of each. Interpret drives one whole parse. It resets the definition, builds the
 * parser from a prebuilt grammar, an in-memory table or a table file, and turns translator errors
 * into SyntaxErrorException with a line and column. The handlers share modalRecord_, which carries
 * unchanged values from one move to the next, and activeParser_, which is set only while a parse
 * runs so messages can name the current statement. An optional correcting mode inserts a missing
 * blank before ';' and missing semicolons.
 */
#include "twNCFileInterpreter.h"

#include "twNCFileName.h"
#include "twNCToolBuilder.h"
#include "twNCTranslator.h"

#include "cadcam/tw2dGeometry.h"
#include "cadcam/twQuaternion.h"
#include "cadcam/twTool.h"
#include "misc/twBufferedBinaryIFStream.h"
#include "misc/twStopwatch.h"
#include "misc/twSyntaxChecker.h"
#include "misc/twTrace.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace VerifierUtil {

namespace {

constexpr std::string_view TracePrefix = "TWVUtil: ";

// Callers pass __LINE__, so each message carries the place in this source where it was raised.
void TraceLine(int line, const misc::twstring& message) {
    misc::Trace(TracePrefix, __FILE__, line, message);
}

// Byte tables of the correcting mode.
struct CorrectionTables {
    // True for every byte except a few separator bytes and 255; a ';' that follows a byte marked
    // true gets a blank inserted before it.
    bool nonBlank[256];
    // These three tables are indexed by the parser's current instruction type, which
    // NeedsSemicolon requires to be below 28. Each table marks the types for which one rule infers
    // a missing ';'.
    bool endsAtNewline[28] = {};
    bool endsAfterFilename[28] = {};
    bool endsWhenValid[28] = {};

    // Being constexpr, the tables are filled at compile time, and Corrections needs no run-time
    // initialisation order.
    constexpr CorrectionTables() : nonBlank() {
        for (int b = 0; b < 256; ++b)
            nonBlank[b] = !(b == 9 || b == 10 || b == 13 || b == 32 || b == 255);
        for (int t : {0, 1, 3, 11, 13, 14, 15, 21, 25, 27})
            endsAtNewline[t] = true;
        for (int t : {3, 13, 14, 15, 16})
            endsAfterFilename[t] = true;
        for (int t : {0, 1, 3})
            endsWhenValid[t] = true;
    }
};

constexpr CorrectionTables Corrections;

bool IsAsciiAlphanumeric(unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// Returns the running executable's directory with its trailing slash, or an empty string when the
// link cannot be read or holds no slash.
misc::twstring ComputeModuleDirectory() {
    // The link target can be of any length: grow the buffer until readlink leaves room to spare.
    std::string buffer(256, '\0');
    // readlink writes no terminator and truncates silently, so a result that fills the buffer may
    // be cut off. For a 300-byte target, the first call with 256 returns 256 and the buffer grows
    // to 512; the second returns 300, and the buffer is cut to 300.
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return misc::twstring();
        if (static_cast<std::size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(length));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    // The slash is kept, so "/opt/app/bin/tool" gives "/opt/app/bin/", and file names can simply
    // be appended to it.
    const auto slash = buffer.rfind('/');
    if (slash == std::string::npos)
        return misc::twstring();
    return misc::PathFromBytes(std::string_view(buffer).substr(0, slash + 1));
}

// "%f" of the elapsed seconds, sized by the formatter rather than a fixed buffer.
misc::twstring FormatSeconds(double seconds) {
    return misc::ToString(seconds, 6);
}

} // namespace

// Computed on the first call and then cached for the life of the process; C++ guarantees that this
// static is initialised only once, even with concurrent first calls.
const misc::twstring& GetModuleDirectory() {
    static const misc::twstring directory = ComputeModuleDirectory();
    return directory;
}

misc::twstring GetDefaultParserSpecPath() {
    // When the module directory is empty, this yields the bare name, which is then resolved
    // against the working directory.
    return misc::twstring(GetModuleDirectory() + L"parserSpec.bin");
}

// ---------------------------------------------------------------------------------------------------
// Process definition

twNCProcessDefinition::twNCProcessDefinition() {
    // Delegating to Reset makes a new definition identical to one that has been reset.
    Reset();
}

// Clears the parsed content that a parse fills, so a definition can be reused for another file.
void twNCProcessDefinition::Reset() {
    moveRecords.clear();
    moveRecordLines.clear();
    tools.clear();
    collisionMeshes.clear();
    targets.clear();
    turningSpindleModes.clear();
    toolAddingModes.clear();
    profileContour = cadcam::tw2dContour<float>();
    stockMesh.Reset();
    collisionMesh.Reset();
    stockKind = StockNone;
    profileAxis = 0;
    cylinderHeight = 0.0f;
    cylinderRadius = 0.0f;
    cylinderPosition = twNCPoint{0.0f, 0.0f, 0.0f};
    cylinderAxis = twNCPoint{0.0f, 0.0f, 0.0f};
    stockBox = twNCBox();
    turningRotaryAxis = 0;
    engagementOutputGiven = false;
    engagementOutputFile = misc::twFileName();
    engagementPrecision = 0.0f;
    maxMoveLengthGiven = false;
    maxMoveLength = 0.0f;
    collisionMeshSafety = 0.0f;
    wirePlanesNormal = twNCPoint{0.0f, 0.0f, 0.0f};
    wirePlanePosition1 = 0.0f;
    wirePlanePosition2 = 0.0f;
    eccentricSpindleOn = false;
    additiveBox = twNCBox();
}

// Index -1 selects the first target. With no targets, every index, even an out-of-range one, gives
// an empty pointer. Otherwise an index outside the list throws: with two targets, index 2 throws
// and -1 returns targets[0].
misc::twAutoPointer<cadcam::twTMesh<float>> twNCProcessDefinition::GetTargetMesh(std::int32_t index) const {
    if (targets.empty())
        return misc::twAutoPointer<cadcam::twTMesh<float>>();
    if (index == -1)
        return targets.front().mesh;
    if (index < 0 || static_cast<std::size_t>(index) >= targets.size())
        throw misc::twException(0, L"GetTargetMesh - Could not get target mesh with idx: " +
                                       misc::ToString(index));
    return targets[static_cast<std::size_t>(index)].mesh;
}

// ---------------------------------------------------------------------------------------------------
// Exceptions and the parser

twNCFileInterpreter::SyntaxErrorException::SyntaxErrorException(const misc::twstring& message,
                                                                std::uint64_t line, std::uint64_t column)
    : misc::twException(0, message), line_(line), column_(column) {}

// A binary translator whose syntax errors throw. Interpret lets the throw leave the parse at once,
// carrying the reader's current line and column.
class twNCFileInterpreter::Parser final : public twNCBinaryTranslator {
public:
    using twNCBinaryTranslator::twNCBinaryTranslator;

    // The parser's own step: it overrides only the syntax-error report, so the per-byte hooks need
    // no virtual calls.
    unsigned short Step(unsigned char input) { return ProcessCharacterOf<Parser>(input); }
    // Consumes the stream to its end in one call; FeedFile uses it only for UTF-8 input without
    // correction, where bytes need no per-byte handling.
    void StepAll(misc::twBufferedBinaryIFStream& stream) { ProcessAllOf<Parser>(stream); }

protected:
    void OnSyntaxError(unsigned short previousState, unsigned char input, unsigned short newState) override {
        throw SyntaxErrorException(misc::twstring(ComposeSyntaxErrorText(previousState, input, newState)),
                                   GetLine(), GetColumn());
    }
};

// ---------------------------------------------------------------------------------------------------
// Interpreter

twNCFileInterpreter::twNCFileInterpreter(const misc::twstring& grammarTablePath,
                                         const misc::twstring& debugSymbolsPath)
    : grammarTablePath_(grammarTablePath.empty() ? GetDefaultParserSpecPath() : grammarTablePath),
      debugSymbolsPath_(debugSymbolsPath.empty()
                            ? misc::twstring(GetModuleDirectory() + L"parserDebugSymbols.bin")
                            : debugSymbolsPath) {}

twNCFileInterpreter::~twNCFileInterpreter() = default;

// Besides the base definition, this also clears both remembered paths and the modal roll angle,
// which the base Reset does not touch.
void twNCFileInterpreter::Reset() {
    ncFilePath_.clear();
    stockFilePath_.clear();
    modalRecord_.rollAngle = 0.0f;
    twNCProcessDefinition::Reset();
}

// An empty path gives an empty name instead of parsing an empty file name.
misc::twstring twNCFileInterpreter::GetNCFileName(bool lowerCase) const {
    if (ncFilePath_.empty())
        return misc::twstring();
    return misc::twFileName(ncFilePath_, lowerCase).GetName();
}

misc::twstring twNCFileInterpreter::GetNCFileDirectory(bool lowerCase) const {
    if (ncFilePath_.empty())
        return misc::twstring();
    return misc::twFileName(ncFilePath_, lowerCase).GetDirectory();
}

// The default progress hook does nothing; CountInstruction calls it every progressInterval_
// instructions.
void twNCFileInterpreter::OnProgress(std::uint32_t) {}

// Returns true on success; every failure throws, either as a twException for a missing grammar or
// NC file, or as a syntax or semantic error from the parse.
bool twNCFileInterpreter::Interpret(const misc::twstring& path, float defaultGougeThreshold,
                                    float defaultExcessThreshold, bool autoCorrect) {
    TraceLine(__LINE__, L"Parsing " + path);
    // These are stored before the parse because the handlers read them: GetNCFileDirectory
    // resolves relative file names, and targets fall back to the default thresholds.
    ncFilePath_ = path;
    defaultGougeThreshold_ = defaultGougeThreshold;
    defaultExcessThreshold_ = defaultExcessThreshold;
    // Only the base part is reset, so ncFilePath_, set just above, survives into the parse.
    twNCProcessDefinition::Reset();

    // Both the parser and the stream are locals: however this call ends, the stream's destructor stops
    // and joins its read-ahead worker before the parser goes.
    std::unique_ptr<Parser> parser;
    // Grammar sources in order of preference: an already built grammar_, then a table held in
    // memory, then the table file at grammarTablePath_.
    if (grammar_) {
        parser = std::make_unique<Parser>(*grammar_, *this);
    } else if (inMemoryGrammarTable != nullptr) {
        // A null table falls through to the file; a non-null table with a length of zero or less
        // is refused.
        if (inMemoryGrammarTableLength <= 0)
            throw misc::twException(0, L"NC parser specification in memory is empty");
        // The table bytes are copied into a binary string stream, so the parser reads them the
        // same way it would read a file.
        std::istringstream table(std::string(reinterpret_cast<const char*>(inMemoryGrammarTable),
                                             static_cast<std::size_t>(inMemoryGrammarTableLength)),
                                 std::ios::binary);
        parser = std::make_unique<Parser>(table, debugSymbolsPath_, *this);
    } else {
        // A path that exists but is not a regular file gets its cause attached to the "not found"
        // error.
        const std::optional<misc::twException> irregular = misc::IrregularFileCause(grammarTablePath_);
        if (irregular || !misc::FileExists(grammarTablePath_))
            throw misc::twException(0,
                                    L"NC parser specification file has not been found: " + grammarTablePath_,
                                    irregular ? &*irregular : nullptr);
        parser = std::make_unique<Parser>(grammarTablePath_, debugSymbolsPath_, *this);
    }

    // The NC file gets the same check as the table file before any byte of it is read.
    const std::optional<misc::twException> irregular = misc::IrregularFileCause(path);
    if (irregular || !misc::IsFileReadable(path))
        throw misc::twException(0, L"NC file '" + path + L"' does not exist or is inaccessible",
                                irregular ? &*irregular : nullptr);

    misc::twBufferedBinaryIFStream stream(path, 0x100000, 0x20000);
    // The handlers name the statement they refuse; the parser knows where it began.
    struct ActiveParser {
        // The assignment inside the initializer yields activeParser_ itself, so the reference
        // binds to that member. The destructor clears it on every exit, so DescribeStatement and
        // AppendModalRecord never reach a parser that is gone.
        const Parser*& slot;
        ~ActiveParser() { slot = nullptr; }
    } active{activeParser_ = parser.get()};
    // A long program's records go into memory that a worker has mapped ahead of them, so their page
    // faults do not stall the parse. The guard unhooks the prefetcher on every way out, before the
    // prefetcher's worker and then the stream's are joined.
    platform::twLargeBlockPrefetcher chunks(decltype(moveRecords)::ChunkBytes, 3);
    struct Unhook {
        decltype(moveRecords)& records;
        // This runs before the prefetcher goes, so the record container never asks a destroyed
        // chunk source for memory.
        ~Unhook() { records.SetChunkSource(nullptr); }
    } unhook{moveRecords};
    moveRecords.SetChunkSource(&chunks);
    try {
        FeedFile(*parser, stream, autoCorrect);
    } catch (const twNCWordError& error) {
        throw SyntaxErrorException(misc::FromUtf8(error.what()) + L" in NC file '" + path + L"' at " +
                                       misc::ToString(parser->GetWordLine()) + L":" +
                                       misc::ToString(parser->GetWordColumn()),
                                   parser->GetWordLine(), parser->GetWordColumn());
    } catch (const twNCTranslatorError& error) {
        // The translator's own error knows no file and no position; the reader of the file does.
        throw SyntaxErrorException(misc::twstring(std::string(error.what())) + L" in NC file '" + path +
                                       L"' at " + misc::ToString(parser->GetLine()) + L":" +
                                       misc::ToString(parser->GetColumn()),
                                   parser->GetLine(), parser->GetColumn());
    }

    // This is checked only after the whole file, because the precision statement may come after
    // the output file statement.
    if (engagementOutputGiven && engagementPrecision <= 1e-6f)
        throw SemanticErrorException(L"ENGAGEMENTPRECISION was not specified or is too small. Please include "
                                     L"the line \"ENGAGEMENTPRECISION "
                                     L"[some-value]\" in you .nc file!");
    TraceLine(__LINE__,
              L"File has " + misc::ToString(static_cast<std::uint64_t>(moveRecords.size())) + L" moves");
    return true;
}

namespace {

// Any encoding value past the table falls back to the UTF8 name, for tracing only.
const wchar_t* EncodingName(std::uint32_t encoding) {
    static const wchar_t* const names[] = {L"UTF8", L"UTF16LE", L"UTF16BE", L"UTF32LE", L"UTF32BE"};
    return encoding < 5 ? names[encoding] : L"UTF8";
}

// Hands bytes to the parser, inserting the blank or ";" the correcting mode asks for.
class ByteFeeder {
public:
    // A reference to the parser is held, so the feeder must not outlive it; in FeedFile both live
    // in the same call.
    ByteFeeder(twNCFileInterpreter::Parser& parser, bool autoCorrect)
        : parser_(parser), autoCorrect_(autoCorrect) {}

    void Feed(unsigned char b) {
        if (autoCorrect_)
            FeedCorrected(b);
        else
            parser_.Step(b);
    }

    void FeedAll(const std::string& bytes) {
        for (char c : bytes)
            Feed(static_cast<unsigned char>(c));
    }

private:
    // At most one byte is inserted before b. The blank before a ';' wins over a missing ';', and
    // both are judged on the symbol the parser consumed last.
    void FeedCorrected(unsigned char b) {
        const unsigned char previous = parser_.GetCurrentSymbol();
        // For example, "X1;" reaches the parser as "X1 ;".
        if (b == ';' && Corrections.nonBlank[previous]) {
            TraceLine(__LINE__, L"Error correction: missing space before semicolon detected at line " +
                                    misc::ToString(parser_.GetLine()));
            parser_.Step(' ');
        } else if (parser_.IsPending() && NeedsSemicolon(b, previous)) {
            TraceLine(__LINE__, L"Error correction: missing semicolon detected at line " +
                                    misc::ToString(parser_.GetLine()));
            parser_.Step(';');
        }
        parser_.Step(b);
    }

    // Three rules infer a missing ';'. A newline ends a statement of a marked type. A word that
    // starts with a letter or digit ends a statement that already has its file name, or one whose
    // stock definition is already valid.
    bool NeedsSemicolon(unsigned char b, unsigned char previous) const {
        const auto type = static_cast<std::uint32_t>(parser_.GetCurrentType());
        // Types outside the tables never trigger a correction, and this also keeps the table reads
        // in range.
        if (type >= 28)
            return false;
        // A newline right after '\r' or ';' inserts nothing.
        if (Corrections.endsAtNewline[type] && b == '\n' && previous != '\r' && previous != ';')
            return true;
        // The remaining two rules fire only when the new byte starts an alphanumeric word.
        if (!IsAsciiAlphanumeric(b))
            return false;
        const twNCInstruction& instruction = parser_.GetCurrentInstruction();
        if (Corrections.endsAfterFilename[type] &&
            !GetInstructionFilenameData(parser_.GetCurrentType(), instruction).GetFilename().empty())
            return true;
        return Corrections.endsWhenValid[type] &&
               GetInstructionStockDefinition(parser_.GetCurrentType(), instruction).IsValid();
    }

    twNCFileInterpreter::Parser& parser_;
    bool autoCorrect_;
};

} // namespace

// The first four bytes decide the encoding. Those that are not part of a byte order mark are fed
// before the rest of the stream, so no content byte is lost.
void twNCFileInterpreter::FeedFile(Parser& parser, misc::twBufferedBinaryIFStream& stream, bool autoCorrect) {
    unsigned char head[4];
    // A file shorter than four bytes fails here, before the parser sees any byte.
    for (unsigned char& b : head) {
        if (!stream.GetByte(b))
            throw SemanticErrorException(
                L"NC file contains less than 4 symbols, not sufficient to detect the type of UTF encoding");
    }
    const misc::twByteOrderMark mark = misc::DetectByteOrderMark(head[0], head[1], head[2], head[3]);
    misc::twstring detected = EncodingName(mark.encoding);
    if (mark.present)
        detected += L" with Byte Order Mark ";
    TraceLine(__LINE__, detected + L" encoding detected");

    misc::twStopwatch stopwatch;
    stopwatch.Start();
    ByteFeeder feeder(parser, autoCorrect);
    // Clamped to 4 so the loops over head never start past its end. A 3-byte UTF-8 mark feeds only
    // head[3]; without a mark, all four bytes are fed.
    const std::uint32_t markLength = std::min<std::uint32_t>(mark.length, 4);

    switch (mark.encoding) {
    case 0: {
        for (std::uint32_t i = markLength; i < 4; ++i)
            feeder.Feed(head[i]);
        if (autoCorrect) {
            for (unsigned char b = 0; stream.GetByte(b);)
                feeder.Feed(b);
        } else {
            // This fast path is taken only without correction; the correcting path must inspect
            // each byte first.
            parser.StepAll(stream);
        }
        break;
    }
    // Values 1 to 4 are the UTF-16 and UTF-32 encodings named in EncodingName, each with its byte
    // order.
    case 1:
    case 2:
    case 3:
    case 4: {
        const bool littleEndian = mark.encoding == 1 || mark.encoding == 3;
        const bool wide = mark.encoding >= 3;
        unsigned char pending[4];
        std::size_t count = 0;
        std::string utf8;
        utf8.reserve(8);
        // Assembles one code unit from pending[at] onward, most significant byte first. For
        // little-endian {0x41, 0x00} with width 2, k=0 reads index 1 (0x00) and k=1 reads index 0,
        // so the value is 0x0041.
        auto unit = [&](std::size_t at, std::size_t width) {
            std::uint32_t value = 0;
            for (std::size_t k = 0; k < width; ++k) {
                const std::size_t index = littleEndian ? at + width - 1 - k : at + k;
                value = (value << 8) | pending[index];
            }
            return value;
        };
        // Collects bytes until they form a character, then feeds its UTF-8 bytes through the
        // feeder, so correction also applies to converted text.
        auto take = [&](unsigned char b) {
            // Four bytes that still form no character mean the input cannot be converted, and the
            // parse stops with the current position.
            if (count == 4)
                throw SyntaxErrorException(L"UTF conversion failed", parser.GetLine(), parser.GetColumn());
            pending[count++] = b;
            bool converted = false;
            if (wide) {
                if (count == 4)
                    converted = misc::Utf32CharToUtf8(unit(0, 4), utf8);
            } else if (count == 2) {
                converted = misc::Utf16UnitToUtf8(static_cast<std::uint16_t>(unit(0, 2)), utf8);
            } else if (count == 4) {
                converted = misc::Utf16PairToUtf8(static_cast<std::uint16_t>(unit(0, 2)),
                                                  static_cast<std::uint16_t>(unit(2, 2)), utf8);
            }
            // The pending count is cleared only after a successful conversion, so failed units
            // stay pending for the pair attempt.
            if (converted) {
                count = 0;
                feeder.FeedAll(utf8);
            }
        };
        for (std::uint32_t i = markLength; i < 4; ++i)
            take(head[i]);
        for (unsigned char b = 0; stream.GetByte(b);)
            take(b);
        break;
    }
    // Any other encoding value feeds no byte, so the parser sees no input.
    default:
        break;
    }

    const double seconds = stopwatch.Stop();
    TraceLine(__LINE__, L"Parsing of the NC file in: " + FormatSeconds(seconds) + L"s.");
}

// ---------------------------------------------------------------------------------------------------
// Handlers

void twNCFileInterpreter::CountInstruction() {
    // Each handler calls this last, so only statements that were processed without throwing are
    // counted.
    ++instructionCount_;
    // An interval of 0 turns progress reports off; with an interval of 1000, OnProgress sees 1000,
    // 2000 and so on.
    if (progressInterval_ != 0 && instructionCount_ % progressInterval_ == 0)
        OnProgress(instructionCount_);
}

void twNCFileInterpreter::AppendTool(const misc::twAutoPointer<cadcam::twTool>& tool) {
    tools.push_back(tool);
}

// Only the per-move fields are reset. Positions, orientation, arc centre and normal stay modal and
// carry over from the previous move. toolIndex is the last tool defined, or -1 when none is.
void twNCFileInterpreter::BeginRecord() {
    modalRecord_.cutting = true;
    modalRecord_.toolMove = false;
    modalRecord_.toolIndex = static_cast<std::int32_t>(tools.size()) - 1;
    modalRecord_.heightChange = 0.0f;
    modalRecord_.radiusChange = 0.0f;
    modalRecord_.sweepAngle = 0.0f;
    modalRecord_.fileName.clear();
    modalRecord_.positionGiven = false;
}

void twNCFileInterpreter::AppendModalRecord() {
    moveRecords.push_back(modalRecord_);
    // A record made outside a statement (none is) takes the line of the one before it.
    moveRecordLines.Append(activeParser_ != nullptr ? activeParser_->GetStatementLine()
                                                    : moveRecordLines.LastLine());
}

namespace {

// Per-axis min and max, so the two corners may come in any order: a=(5,0,2) and b=(1,3,2) give
// minimum (1,0,2) and maximum (5,3,2).
twNCBox OrderedBox(const twNCPoint& a, const twNCPoint& b) {
    twNCBox box;
    box.minimum = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    box.maximum = {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    return box;
}

// Any axis other than 0 or 1 selects z.
float& Component(twNCPoint& p, int axis) {
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

// Truncation of a float that may lie outside the int range: only its sign matters here.
int TruncatedSign(float value) {
    // std::trunc keeps the value as a float, so no conversion to int can overflow: 0.7 gives 0 and
    // -1.2 gives -1.
    const float truncated = std::trunc(value);
    return truncated > 0.0f ? 1 : (truncated < 0.0f ? -1 : 0);
}

} // namespace

void twNCFileInterpreter::ProcessCubeStockDef(const twCubeStockDefInstruction& instruction) {
    const twNCPoint a{instruction.GetBottomLeftX(), instruction.GetBottomLeftY(),
                      instruction.GetBottomLeftZ()};
    const twNCPoint b{instruction.GetUpperRightX(), instruction.GetUpperRightY(),
                      instruction.GetUpperRightZ()};
    stockBox = OrderedBox(a, b);
    stockKind = StockBox;
    CountInstruction();
}

// The stock box spans the cylinder along the chosen axis and the radius on the other two. Position
// (0,0,0), axis (0,0,-1), height 10 and radius 2 give z from -10 to 0 and x, y from -2 to 2.
void twNCFileInterpreter::ProcessCylinderStockDef(const twCylinderStockDefInstruction& instruction) {
    cylinderHeight = instruction.GetHeight();
    cylinderRadius = instruction.GetRadius();
    cylinderPosition = {instruction.GetPositionX(), instruction.GetPositionY(), instruction.GetPositionZ()};
    cylinderAxis = {instruction.GetAxisX(), instruction.GetAxisY(), instruction.GetAxisZ()};
    stockKind = StockCylinder;
    twNCPoint low{0.0f, 0.0f, 0.0f};
    twNCPoint high{0.0f, 0.0f, 0.0f};
    // Tested z, y, x: the last non-zero axis component decides.
    for (int axis = 2; axis >= 0; --axis) {
        // An axis component between -1 and 1 truncates to zero and is skipped; if every component
        // does, the box stays a point at the origin.
        const int sign = TruncatedSign(Component(cylinderAxis, axis));
        if (sign == 0)
            continue;
        for (int k = 0; k < 3; ++k) {
            const float base = Component(cylinderPosition, k);
            if (k == axis) {
                Component(low, k) = base;
                Component(high, k) = base + static_cast<float>(sign) * cylinderHeight;
            } else {
                Component(low, k) = base - cylinderRadius;
                Component(high, k) = base + cylinderRadius;
            }
        }
    }
    stockBox = OrderedBox(low, high);
    CountInstruction();
}

// Each element becomes a 2D line or arc in the contour, and the contour's bounding box then sets
// the stock box around the rotation axis.
void twNCFileInterpreter::ProcessProfileStockDef(const twProfileStockDefInstruction& instruction) {
    stockKind = StockProfile;
    profileAxis = static_cast<std::int32_t>(instruction.GetRotationAxis());
    profileContour = cadcam::tw2dContour<float>();
    for (const twNCProfileElement& element : instruction.GetElements()) {
        // Kind 0 takes its two end points from values 1 to 4; kind 1 takes a centre from values 1
        // and 2 and three more values, passed on as they are.
        if (element.kind == 0) {
            profileContour.AddGeometry(
                misc::twAutoPointer<cadcam::tw2dGeometry<float>>(new cadcam::tw2dLine<float>(
                    cadcam::twTPoint2d<float>(static_cast<float>(element.Value(1)),
                                              static_cast<float>(element.Value(2))),
                    cadcam::twTPoint2d<float>(static_cast<float>(element.Value(3)),
                                              static_cast<float>(element.Value(4))))));
        } else if (element.kind == 1) {
            profileContour.AddGeometry(misc::twAutoPointer<cadcam::tw2dGeometry<float>>(
                new cadcam::tw2dArc<float>(cadcam::twTPoint2d<float>(static_cast<float>(element.Value(1)),
                                                                     static_cast<float>(element.Value(2))),
                                           static_cast<float>(element.Value(3)),
                                           static_cast<float>(element.Value(4)),
                                           static_cast<float>(element.Value(5)))));
        } else {
            // Any other element kind aborts the parse.
            throw misc::twException(0, L"Unknown error.");
        }
    }
    const auto& box = profileContour.GetBoundingBox();
    // An empty contour has no initialised box, and the previous stockBox is kept.
    if (box.IsInitialized()) {
        twNCPoint low{0.0f, 0.0f, 0.0f};
        twNCPoint high{0.0f, 0.0f, 0.0f};
        const int axis = std::clamp(profileAxis, 0, 2);
        for (int k = 0; k < 3; ++k) {
            // The contour's x range goes on the rotation axis and its y range on both other axes.
            // With axis 0, x from 0 to 50 and y from 0 to 10, the box spans x 0 to 50, and y and z
            // 0 to 10.
            Component(low, k) = k == axis ? box.minX : box.minY;
            Component(high, k) = k == axis ? box.maxX : box.maxY;
        }
        stockBox = OrderedBox(low, high);
    }
    CountInstruction();
}

misc::twstring twNCFileInterpreter::DescribeStatement() const {
    misc::twstring place = L"NC file '" + ncFilePath_ + L"'";
    if (activeParser_ != nullptr)
        place = L"statement at line " + misc::ToString(activeParser_->GetStatementLine()) + L" of " + place;
    return place;
}

// A mesh without a triangle (an empty file, or a file whose size reads as 0) has no box and nothing to
// cut or compare with.
void twNCFileInterpreter::RequireTriangles(const cadcam::twTMesh<float>& mesh, const wchar_t* role,
                                           const misc::twstring& path) const {
    if (mesh.GetTriangleCount() == 0)
        throw SemanticErrorException(misc::twstring(role) + L" file '" + path + L"' holds no triangle (" +
                                     DescribeStatement() + L")");
}

// Such a path does exist: "not found" would send the user looking for the wrong thing.
void twNCFileInterpreter::RequireRegularFile(const wchar_t* role, const misc::twstring& path) const {
    // The exception returned by IrregularFileCause is chained as the cause of the semantic error.
    if (const std::optional<misc::twException> irregular = misc::IrregularFileCause(path))
        throw SemanticErrorException(misc::twstring(role) + L" file '" + path + L"' is " +
                                         misc::DescribeFileKind(misc::GetFileKind(path)) +
                                         L", not a regular file (" + DescribeStatement() + L")",
                                     &*irregular);
}

void twNCFileInterpreter::ProcessFileStockDef(const twFileStockDefInstruction& instruction) {
    // A relative name is resolved against the NC file's directory, not the working directory.
    const misc::twstring name = ResolveFileName(instruction.GetFilename(), GetNCFileDirectory(false));
    RequireRegularFile(L"Stock", name);
    if (!misc::IsFileReadable(name))
        throw SemanticErrorException(L"Stock file '" + name + L"' does not exist or is inaccessible");
    stockFilePath_ = misc::twFileName(name, false).ToString();
    stockKind = StockMesh;
    // The triangle check comes after loading, so a file that reads as empty fails with the
    // statement named.
    LoadSTLMesh(name, stockMesh);
    RequireTriangles(*stockMesh, L"Stock", name);
    // The mesh's own bounding box becomes the stock box as it is, with no reordering.
    const auto& box = stockMesh->GetBoundingBox();
    stockBox.minimum = {box.minX, box.minY, box.minZ};
    stockBox.maximum = {box.maxX, box.maxY, box.maxZ};
    CountInstruction();
}

void twNCFileInterpreter::ProcessBasicToolDef(const twBasicToolDefInstruction& instruction) {
    AppendTool(BuildBasicTool(instruction));
    CountInstruction();
}

void twNCFileInterpreter::ProcessCylinderLatheToolDef(const twCylinderLatheToolDefInstruction& instruction) {
    AppendTool(BuildCylinderLatheTool(instruction));
    CountInstruction();
}

void twNCFileInterpreter::ProcessDiamondLatheToolDef(const twDiamondLatheToolDefInstruction& instruction) {
    AppendTool(BuildDiamondLatheTool(instruction));
    CountInstruction();
}

void twNCFileInterpreter::ProcessDrillLatheToolDef(const twDrillLatheToolDefInstruction& instruction) {
    AppendTool(BuildDrillLatheTool(instruction));
    CountInstruction();
}

void twNCFileInterpreter::ProcessTrapezLatheToolDef(const twTrapezLatheToolDefInstruction& instruction) {
    AppendTool(BuildTrapezLatheTool(instruction));
    CountInstruction();
}

void twNCFileInterpreter::ProcessGenericLatheToolDef(const twGenericLatheToolDefInstruction& instruction) {
    AppendTool(BuildGenericLatheTool(instruction, GetNCFileDirectory(false)));
    CountInstruction();
}

void twNCFileInterpreter::ProcessGenericToolDef(const twGenericToolDefInstruction& instruction) {
    AppendTool(BuildGenericTool(instruction, GetNCFileDirectory(false)));
    // The adding mode is keyed by the number of move records so far, which is the index the next
    // move will take.
    toolAddingModes.emplace(static_cast<std::int32_t>(moveRecords.size()), instruction.GetAddingMode());
    CountInstruction();
}

void twNCFileInterpreter::ProcessWireToolDef(const twWireToolDefInstruction& instruction) {
    AppendTool(misc::twAutoPointer<cadcam::twTool>(
        new cadcam::twWireTool(instruction.GetDiameter(), instruction.GetLength(), 1, instruction.IsWire())));
    CountInstruction();
}

// Builds the next move record from the modal one: only words given in the statement overwrite
// fields, and unset fields keep their previous values.
void twNCFileInterpreter::ProcessMove(const twMoveInstruction& instruction) {
    BeginRecord();
    twNCMoveRecord& r = modalRecord_;
    using F = twMoveInstruction;
    const auto given = [&](F::GivenFlag flag) { return instruction.IsGiven(flag); };
    // Tip, orientation, wire position and roll angle mark the record as carrying a position; arc,
    // thread and spindle words do not.
    const auto copyPositional = [&](F::GivenFlag flag, float& target, float value) {
        if (given(flag)) {
            target = value;
            r.positionGiven = true;
        }
    };
    copyPositional(F::ToolTipPosXGiven, r.toolTipPosition.x, instruction.GetToolTipPosX());
    copyPositional(F::ToolTipPosYGiven, r.toolTipPosition.y, instruction.GetToolTipPosY());
    copyPositional(F::ToolTipPosZGiven, r.toolTipPosition.z, instruction.GetToolTipPosZ());
    copyPositional(F::ToolOrientationXGiven, r.toolOrientation.x, instruction.GetToolOrientationX());
    copyPositional(F::ToolOrientationYGiven, r.toolOrientation.y, instruction.GetToolOrientationY());
    copyPositional(F::ToolOrientationZGiven, r.toolOrientation.z, instruction.GetToolOrientationZ());
    if (given(F::ArcCenterXGiven))
        r.arcCenter.x = instruction.GetArcCenterX();
    if (given(F::ArcCenterYGiven))
        r.arcCenter.y = instruction.GetArcCenterY();
    if (given(F::ArcCenterZGiven))
        r.arcCenter.z = instruction.GetArcCenterZ();
    if (given(F::ArcNormalXGiven))
        r.arcNormal.x = instruction.GetArcNormalX();
    if (given(F::ArcNormalYGiven))
        r.arcNormal.y = instruction.GetArcNormalY();
    if (given(F::ArcNormalZGiven))
        r.arcNormal.z = instruction.GetArcNormalZ();
    copyPositional(F::WireUpperPosXGiven, r.toolOrientation.x, instruction.GetWireUpperPosX());
    copyPositional(F::WireUpperPosYGiven, r.toolOrientation.y, instruction.GetWireUpperPosY());
    copyPositional(F::RollAngleGiven, r.rollAngle, instruction.GetRollAngle());
    if (given(F::ThreadPitchGiven))
        r.threadPitch = instruction.GetThreadPitch();
    if (given(F::ThreadOffsetGiven))
        r.threadOffset = instruction.GetThreadOffset();
    if (given(F::SpindleGiven))
        r.spindleAngle = instruction.GetSpindle();

    struct KindValues {
        std::uint32_t type;
        bool cutting;
        bool toolMove;
    };
    // Maps each move kind, 0 to 9, to a record type and its cutting and tool-move flags; kinds
    // outside that range abort the parse.
    static constexpr KindValues kinds[10] = {
        {1, true, false}, {2, true, false}, {0, true, false}, {0, false, true}, {0, false, false},
        {0, true, false}, {6, true, false}, {5, true, false}, {5, false, true}, {9, true, false}};
    const std::int32_t kind = instruction.GetMoveKind();
    if (kind < 0 || kind > 9)
        throw misc::twException(0, L"Unknown error.");
    r.type = kinds[kind].type;
    // A rapid move never cuts, whatever the kind allows.
    r.cutting = kinds[kind].cutting && !instruction.IsRapid();
    r.toolMove = kinds[kind].toolMove;
    AppendModalRecord();
    CountInstruction();
}

// The end point is computed here from the start, the arc centre and the normal, so the record
// stores a full position, like a linear move does.
void twNCFileInterpreter::ProcessArcMove(const twArcMoveInstruction& instruction) {
    BeginRecord();
    twNCMoveRecord& r = modalRecord_;
    using F = twArcMoveInstruction;
    r.type = instruction.IsClockwise() ? 3 : 4;
    r.cutting = !instruction.IsRapid();
    if (instruction.IsGiven(F::ArcCenterXGiven))
        r.arcCenter.x = instruction.GetArcCenterX();
    if (instruction.IsGiven(F::ArcCenterYGiven))
        r.arcCenter.y = instruction.GetArcCenterY();
    if (instruction.IsGiven(F::ArcCenterZGiven))
        r.arcCenter.z = instruction.GetArcCenterZ();
    if (instruction.IsGiven(F::ArcNormalXGiven))
        r.arcNormal.x = instruction.GetArcNormalX();
    if (instruction.IsGiven(F::ArcNormalYGiven))
        r.arcNormal.y = instruction.GetArcNormalY();
    if (instruction.IsGiven(F::ArcNormalZGiven))
        r.arcNormal.z = instruction.GetArcNormalZ();
    r.sweepAngle = instruction.GetSweepAngle();
    r.heightChange = instruction.GetHeightChange();
    r.radiusChange = instruction.GetRadiusChange();

    // Before any record the modal tool tip is the start: it equals the last record's whenever one exists.
    const twNCPoint start = moveRecords.empty() ? r.toolTipPosition : moveRecords.back().toolTipPosition;
    // A zero normal defaults to +z, which keeps the division below finite.
    if (r.arcNormal.x == 0.0f && r.arcNormal.y == 0.0f && r.arcNormal.z == 0.0f)
        r.arcNormal = {0.0f, 0.0f, 1.0f};
    // A clockwise arc (type 3) negates the axis, so the same sweep angle turns the other way.
    const twNCPoint axisDirection = r.type == 3 ? -r.arcNormal : r.arcNormal;

    const double axisLength = std::sqrt(static_cast<double>(axisDirection.x) * axisDirection.x +
                                        static_cast<double>(axisDirection.y) * axisDirection.y +
                                        static_cast<double>(axisDirection.z) * axisDirection.z);
    const float inverse = static_cast<float>(1.0 / axisLength);
    const twNCPoint a = axisDirection * inverse;
    // The offset from the centre is split into a part along the axis (h) and a radial part. With
    // centre (0,0,0), start (10,0,5) and axis +z, h is 5 and the radial part is (10,0,0), so rho
    // is 10.
    const twNCPoint v = start - r.arcCenter;
    const float h = cadcam::Dot(a, v);
    twNCPoint radial = v - a * h;
    const float rho = cadcam::Length(radial);
    // A start on the axis has no radial direction to turn or scale.
    if (rho == 0.0f) {
        TraceLine(__LINE__, L"Arc sweep cut center and start point must be different.");
        throw SemanticErrorException(L"Arc sweep cut center and start point must be different.");
    }
    // The radius grows by radiusChange: in the example, a change of 2 scales (10,0,0) to (12,0,0).
    radial = radial * ((rho + r.radiusChange) / rho);
    const twNCPoint turned = RotateByQuaternion(QuaternionFromAxisAngle(r.sweepAngle, a), radial);
    // The end is the centre, plus the turned radial part, plus the axis times the start height
    // shifted by heightChange.
    const twNCPoint end = r.arcCenter + turned + a * (h + r.heightChange);
    // Finite words can still overflow here (a huge height change or radius) or meet a normal too short
    // to divide by; such a pose must not reach a move record, nor become the next move's start.
    if (!std::isfinite(end.x) || !std::isfinite(end.y) || !std::isfinite(end.z))
        throw SemanticErrorException(L"Arc sweep cut ends at a position that is not finite (" +
                                     DescribeStatement() + L")");
    r.toolTipPosition = end;
    AppendModalRecord();
    CountInstruction();
}

void twNCFileInterpreter::ProcessFileCombineStock(const twFileCombineStockInstruction& instruction) {
    BeginRecord();
    // The type number and file name are the whole record; BeginRecord has already reset the
    // per-move fields.
    modalRecord_.type = 7;
    modalRecord_.fileName = ConvertFileName(instruction.GetFilename());
    AppendModalRecord();
    CountInstruction();
}

void twNCFileInterpreter::ProcessFileSubstractStock(const twFileSubstractStockInstruction& instruction) {
    BeginRecord();
    modalRecord_.type = 8;
    modalRecord_.fileName = ConvertFileName(instruction.GetFilename());
    AppendModalRecord();
    CountInstruction();
}

void twNCFileInterpreter::ProcessFileTargetDef(const twFileTargetDefInstruction& instruction) {
    const misc::twstring name = ResolveFileName(instruction.GetFilename(), GetNCFileDirectory(false));
    RequireRegularFile(L"Target", name);
    twNCTargetRecord target;
    try {
        LoadSTLMesh(name, target.mesh);
    } catch (const misc::twException& e) {
        // Only this error code is reworded as a "not found" error, with the original chained to
        // it; every other failure is rethrown unchanged.
        if (e.GetErrorCode() == 2255)
            throw misc::twException(0, L"Error! Target file \"" + name + L"\" not found", &e);
        throw;
    }
    RequireTriangles(*target.mesh, L"Target", name);
    // Thresholds missing from the statement fall back to the defaults passed to Interpret.
    target.gougeThreshold =
        instruction.IsGougeThresholdGiven() ? instruction.GetGougeThreshold() : defaultGougeThreshold_;
    target.excessThreshold =
        instruction.IsExcessThresholdGiven() ? instruction.GetExcessThreshold() : defaultExcessThreshold_;
    target.red = instruction.GetRedColorComponent();
    target.green = instruction.GetGreenColorComponent();
    target.blue = instruction.GetBlueColorComponent();
    target.alpha = instruction.GetAlphaColorComponent();
    targets.push_back(target);
    CountInstruction();
}

void twNCFileInterpreter::ProcessFileCollisionDef(const twFileCollisionDefInstruction& instruction) {
    misc::twAutoPointer<cadcam::twTMesh<float>> mesh;
    LoadSTLMesh(ResolveFileName(instruction.GetFilename(), GetNCFileDirectory(false)), mesh);
    collisionMeshes.push_back(mesh);
    CountInstruction();
}

void twNCFileInterpreter::ProcessAddCollisionMesh(const twAddCollisionMeshInstruction& instruction) {
    const misc::twstring name = ResolveFileName(instruction.GetFilename(), GetNCFileDirectory(false));
    // A later statement of this kind replaces the single collisionMesh, while collisionMeshes
    // collects every definition.
    LoadSTLMesh(misc::twFileName(name, false).ToString(), collisionMesh);
    CountInstruction();
}

void twNCFileInterpreter::ProcessTurningRotaryAxis(const twTurningRotaryAxisInstruction& instruction) {
    const std::int32_t axis = static_cast<std::int32_t>(instruction.GetAxis());
    // Axes outside 0 to 2 abort the parse instead of being stored.
    if (axis < 0 || axis > 2)
        throw misc::twException(0, L"Unknown error.");
    turningRotaryAxis = axis;
    CountInstruction();
}

void twNCFileInterpreter::ProcessTurningSpindleMode(const twTurningSpindleModeInstruction& instruction) {
    const std::int32_t mode = instruction.GetMode();
    if (mode < 0 || mode > 2)
        throw misc::twException(0, L"Unknown error.");
    // The mode is keyed by the count of move records so far, so it takes effect from the next
    // move.
    turningSpindleModes.emplace(static_cast<std::int32_t>(moveRecords.size()), mode);
    CountInstruction();
}

void twNCFileInterpreter::ProcessEngagementOutputFileDef(
    const twEngagementOutputFileDefInstruction& instruction) {
    engagementOutputFile =
        misc::twFileName(ResolveFileName(instruction.GetFilename(), GetNCFileDirectory(false)), false);
    // Setting this makes Interpret require a positive engagement precision at the end of the
    // parse.
    engagementOutputGiven = true;
    CountInstruction();
}

void twNCFileInterpreter::ProcessEngagementPrecisionDef(
    const twEngagementPrecisionDefInstruction& instruction) {
    // Values of 1e-6 or less count as unspecified when Interpret checks them after the parse.
    engagementPrecision = instruction.GetEngagementPrecision();
    CountInstruction();
}

void twNCFileInterpreter::ProcessMaxMoveLength(const twMaxMoveLengthInstruction& instruction) {
    maxMoveLengthGiven = true;
    maxMoveLength = instruction.GetMaxMoveLength();
    CountInstruction();
}

void twNCFileInterpreter::ProcessCollisionMeshSafety(const twCollisionMeshSafetyInstruction& instruction) {
    collisionMeshSafety = instruction.GetCollisionMeshSafety();
    CountInstruction();
}

void twNCFileInterpreter::ProcessWirePlanes(const twWirePlanesInstruction& instruction) {
    wirePlanesNormal = {instruction.GetWirePlanesNormalX(), instruction.GetWirePlanesNormalY(),
                        instruction.GetWirePlanesNormalZ()};
    wirePlanePosition1 = instruction.GetWirePlanesPosition1();
    wirePlanePosition2 = instruction.GetWirePlanesPosition2();
    CountInstruction();
}

void twNCFileInterpreter::ProcessEccentricToolSpindleMode(
    const twEccentricToolSpindleModeInstruction& instruction) {
    eccentricSpindleOn = instruction.IsOn();
    eccentricAxisPosition = {instruction.GetAxisPositionX(), instruction.GetAxisPositionY(),
                             instruction.GetAxisPositionZ()};
    eccentricAxisDirection = {instruction.GetAxisDirectionX(), instruction.GetAxisDirectionY(),
                              instruction.GetAxisDirectionZ()};
    CountInstruction();
}

void twNCFileInterpreter::ProcessAdditiveBox(const twAdditiveBoxInstruction& instruction) {
    additiveBox.minimum = {instruction.GetBottomLeftX(), instruction.GetBottomLeftY(),
                           instruction.GetBottomLeftZ()};
    additiveBox.maximum = {instruction.GetUpperRightX(), instruction.GetUpperRightY(),
                           instruction.GetUpperRightZ()};
    CountInstruction();
}

} // namespace VerifierUtil
