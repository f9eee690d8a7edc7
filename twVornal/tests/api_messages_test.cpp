// Hostile inputs at each reader the module and the application feed, and the message each gets: it
// names the file and the place where there is one, and says what is wrong with the input (a limit,
// a range, an overflow, what a path names), never a reason that is not the one.

#include "io_TestObjects.h"
#include "twVornalTestSupport.h"

#include "twVornal/io/twRecordingReader.h"
#include "twVornal/io/twSimulationFile.h"

#include "misc/testing/twSpecialFiles.h"
#include "twNCFileInterpreter.h"
#include "twNCGrammarResource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace vntest;
using namespace Vornal;
using ::testing::HasSubstr;
using ::testing::Not;
using twtest::ScratchFolder;

// Feeds hostile inputs to the module's machine-definition loader, the NC interpreter, workpiece
// and target-shape setup, draw colours, process numbering and the recording parser. It checks that
// each refusal message carries the expected text and leaves out a named wrong reason. Helpers
// write each input as a file in a scratch folder, hand it to the reader, and return the text that
// `MessageOf` captures. The cases run in order against one shared `vornal`, so a case that changes
// the simulation must restore it for the cases after it.
class MessagesTest : public ModuleTest {
protected:
    // A machine definition of that body, refused by the module: the message.
    std::string Machine(const std::string& body, const std::string& attributes = "") {
        const misc::twstring path = folder.Write("machine.xml", "<machine version=\"1\"" + attributes +
                                                                    ">\n" + body + "\n</machine>\n");
        return MessageOf([&] { vornal->LoadMachineDefinition(path); });
    }
    // An NC program of that text, refused by the interpreter: the message.
    std::string Program(const std::string& name, const std::string& text) {
        // The grammar table is given from memory on the next two lines, so the interpreter needs
        // no grammar file at the paths given here.
        VerifierUtil::twNCFileInterpreter nc(L"", L"/nonexistent");
        nc.inMemoryGrammarTable = VerifierUtil::GetNCGrammarData();
        nc.inMemoryGrammarTableLength = static_cast<std::int32_t>(VerifierUtil::GetNCGrammarSize());
        const misc::twstring program = folder.Write(name, text);
        return MessageOf([&] { nc.Interpret(program, -0.1f, 0.1f, false); });
    }
    // The deviation colours with a key of that value, as the library takes or refuses them.
    std::string DeviationKey(float key) {
        vnColorList colors;
        // The key under test comes first, and a fixed second key of 0.2 follows, so only the first
        // key decides the outcome.
        colors.AddColor(key, vnColor(1.0f, 0.0f, 0.0f, 0.5f));
        colors.AddColor(0.2f, vnColor(0.0f, 0.0f, 1.0f, 0.5f));
        const int deviationMode = vnDrawSettings::ModeDeviation;
        return MessageOf([&] { vornal->SetDrawModeColors(deviationMode, colors); });
    }

    ScratchFolder folder;
    // Members are initialised in declaration order, so `special` must stay above `fifo`, which
    // refers to its first entry. `Entries()` must not be empty for `front()` to hold.
    twtest::twSpecialFiles special;
    const twtest::twSpecialFiles::Entry& fifo = special.Entries().front();
};

TEST_F(MessagesTest, EachHostileInputIsRefusedForWhatIsWrongWithIt) {
    // A case passes only if every string in `says` is a substring of the message and `never` is
    // absent from it.
    struct Case {
        const char* name;
        std::function<std::string()> message;
        std::vector<std::string> says;
        const char* never; // the reason it was once given, which is not the one
    };
    // This prefix holds the scratch folder's full path, so every machine case also checks that the
    // message names the file.
    const std::string machine =
        "Cannot load the machine definition '" + folder.Path("machine.xml").string() + "', ";
    const Case cases[] = {
        {"machine: a figure beyond the limit",
         [&] {
             // 3.4e38 still parses as a double, so this checks the 1e30 limit and not the parser's
             // range. The next case, -1e400, goes beyond doubles.
             return Machine("<process name=\"P\">\n<stock kind=\"box\" min=\"0 0 0\" max=\"10 10 "
                            "3.4e38\"/>\n</process>");
         },
         {machine + "line 3, <stock>: the attribute 'max' holds '3.4e38', beyond the limit of a figure "
                    "here, |x| <= 1e+30."},
         "not a number"},
        {"machine: a figure beyond doubles",
         [&] { return Machine("<node type=\"axis\" value=\"-1e400\"/>"); },
         {machine + "line 2, <node>: the attribute 'value' holds '-1e400', beyond the limit"},
         "not a number"},
        {"machine: a tool beyond whole numbers",
         [&] { return Machine("<node type=\"tool\" tool=\"2147483648\"/>"); },
         {machine + "line 2, <node>: the attribute 'tool' holds 2147483648, out of the range of whole "
                    "numbers it may hold (-2147483648 to 2147483647)."},
         "must be a whole number"},
        {"machine: an angle whose rotation overflows",
         [&] { return Machine("<node type=\"free\">\n<origin angle=\"1e12\"/>\n</node>"); },
         {machine + "line 3, <origin>: the angle '1e12' is too large: the rotation computed from it is not "
                    "a finite number."},
         "the origin has a value"},
        {"machine: a precision that underflows",
         [&] {
             // The expected message says 1e-46 mm underflows to 0 mm, not that it falls below the
             // range.
             return Machine(
                 "<process name=\"P\">\n<settings accuracy=\"custom\" precision=\"1e-46\"/>\n</process>");
         },
         {machine + "line 3, <settings>: the precision '1e-46' mm is too small to hold: it underflows to "
                    "0 mm."},
         "must be above 0 mm"},
        {"machine: a precision below doubles",
         [&] { return Machine("<process name=\"P\">\n<settings precision=\"1e-400\"/>\n</process>"); },
         {"the precision '1e-400' mm is too small to hold"},
         "must be above 0 mm"},
        {"AddProcess after a file's last process identifier",
         [&] {
             // Two processes are saved so the document has a second process, whose identifier can
             // then be raised to 2147483645.
             vornal->AddProcess();
             vornal->AddProcess();
             vornal->SaveSimulation(folder.Wide("two.vnap"));
             io::twSimulationDocument d = io::LoadSimulationDocument(folder.Wide("two.vnap"));
             d.processes[1].id = vnProcessID(2147483645);
             // Every collision object whose id is 1 is rewritten to the same 2147483645.
             for (auto& object : d.collisionObjects)
                 if (object.id == 1)
                     object.id = 2147483645;
             io::SaveSimulationDocument(d, folder.Wide("far.vnap"));
             vornal->LoadSimulation(folder.Wide("far.vnap"));
             const std::string message = MessageOf([&] { vornal->AddProcess(); });
             // Reloading the two-process file puts the simulation back before the cases that
             // follow.
             vornal->LoadSimulation(folder.Wide("two.vnap")); // room for the rows after this one
             return message;
         },
         {"no process identifier is left: identifiers only rise, none is reused, and the "
          "highest, 2147483645, has been handed out."},
         "all below"},
        {"machine: a name longer than any text",
         [&] { return Machine("", " name=\"" + std::string(65537, 'M') + "\""); },
         {machine + "line 1, <machine>: the name is 65537 characters long, more than the 65536 a text may "
                    "have."},
         "no exception"},
        {"STOCKFILE naming a character device",
         [&] { return Program("zero.nc", "STOCKFILE '/dev/zero' ;\n"); },
         {"Stock file '/dev/zero' is a character device, not a regular file (statement at line 0 of NC "
          "file '" +
          folder.Path("zero.nc").string() + "')"},
         "does not exist"},
        {"TARGETFILE naming a FIFO, which is never opened",
         [&] { return Program("fifo.nc", "TARGETFILE '" + misc::ToUtf8(fifo.path) + "' ;\n"); },
         {"Target file '" + misc::ToUtf8(fifo.path) +
          "' is a named pipe (FIFO), not a regular file (statement at line 0 of NC file '" +
          folder.Path("fifo.nc").string() + "')"},
         "not found"},
        {"a deviation colour key that is not finite, where the largest finite ones pass",
         [&] {
             // Both largest finite floats must pass first. Only when each gives "no exception" is
             // the -inf key tried. Otherwise their own message is returned, and the case fails on
             // the expected text.
             const std::string largest = DeviationKey(-3.4028235e38f) + DeviationKey(3.4028235e38f);
             return largest == "no exceptionno exception" ? DeviationKey(-INFINITY) : largest;
         },
         {"SetDrawModeColors: a colour key is -inf; a key is a finite number, from -3.4028235e+38 to "
          "3.4028235e+38."},
         "is not a finite number"},
        {"a box stock offset beyond the moves' reach",
         [&] {
             const vnProcessID process = vornal->AddProcess();
             vnWorkpieceSettings settings;
             // 3e38 mm lies far beyond the 1000 m (1e6 mm) the library simulates within. The cube
             // itself is an ordinary 40 by 30 by 10 box.
             settings.transform = {3e38f, 0.0f, 0.0f};
             auto* cube = new vnGeometrieDefCube;
             cube->box.SetFromPoints({0, 0, 0}, {40, 30, 10});
             // `InitializeWorkpiece` wraps `AddWorkpiece`, yet the expected message names
             // `AddWorkpiece`, so the refusal must come from adding the workpiece.
             return MessageOf([&] {
                 vornal->InitializeWorkpiece(
                     process,
                     vornal->AddWorkpiece(process, settings, misc::twAutoPointer<vnGeometrieDef>(cube)));
             });
         },
         {"AddWorkpiece: the workpiece transform is at 3e+38 mm along X, farther from the origin than the "
          "1000 m within which the library simulates."},
         "no extent"},
        {"a cylinder stock of radius 0",
         [&] {
             const vnProcessID process = vornal->AddProcess();
             auto* cylinder = new vnGeometrieDefCylinder;
             cylinder->SetCylinder(30.0f, 0.0f, {0, 0, 0}, {0, 0, 1});
             // Here `never` is "AddWorkpiece": the message names the geometry's fault, not the
             // call.
             return MessageOf(
                 [&] { vornal->AddWorkpiece(process, {}, misc::twAutoPointer<vnGeometrieDef>(cylinder)); });
         },
         {"The workpiece geometry is refused: the cylinder geometry needs a positive height and radius"},
         "AddWorkpiece"},
        {"a target shape without a mesh",
         [&] {
             const vnProcessID process = vornal->AddProcess();
             return MessageOf([&] {
                 // A default `vnGeometrieDefMesh` holds no mesh, which is the refusal expected.
                 vornal->SetTargetShape(process, misc::twAutoPointer<vnGeometrieDef>(new vnGeometrieDefMesh));
             });
         },
         {"The target shape geometry is refused: the mesh geometry holds no mesh."},
         "SetTargetShape"},
        {"a recording whose record length runs past its end",
         [&] {
             io::twByteWriter bytes;
             for (char c : io::kRecordingMagic)
                 bytes.U8(static_cast<std::uint8_t>(c));
             bytes.U32(io::kRecordingFormatVersion);
             bytes.U32(kVornalVersion);
             bytes.U64(0);
             bytes.U32(twInterfaceOperations::kCount);
             // The record length field starts after the magic and 20 header bytes (4+4+8+4), which
             // the expected "byte 28" places there. 0xFFFFFFFF reads as 4294967295.
             bytes.U32(0xFFFFFFFFu);
             // One trailing byte is why the message says 1 byte is left.
             bytes.U8(0);
             return MessageOf([&] { io::twRecording::Parse(bytes.Take(), L"calls.ipb"); });
         },
         {"Cannot read the recording 'calls.ipb': at byte 28: a record's length reads 4294967295 bytes, more "
          "than the 1 left in the file."},
         "items"},
    };
    // The cases run in array order against the same `vornal`, and `SCOPED_TRACE` attaches the case
    // name to any failing expectation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = c.message();
        for (const std::string& part : c.says)
            EXPECT_THAT(message, HasSubstr(part));
        EXPECT_THAT(message, Not(HasSubstr(c.never)));
    }
}

} // namespace
