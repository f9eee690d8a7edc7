// Renders what the view shows of a document played to its end into a PNG file, without a window:
// the document and the view as the application makes them, drawn into an off-screen GL context.
//
//   vornal-view-snapshot FILE OUTPUT.png [WIDTHxHEIGHT]
//
// FILE is anything the document opens (an NC program, a saved simulation). Every message the
// document shows goes to standard error, on a line of its own after the program's name (a file
// refused names itself and why); the exit code is 0 only when the picture was written, which needs
// the simulation to reach its end.
#include "OffscreenHost.h"
#include "OglOffscreenWindow.h"

#include "document/VornalApplicationDoc.h"
#include "document/twDocumentHost.h"
#include "view/VornalApplicationView.h"

#include "misc/twException.h"
#include "misc/twIoFiles.h"
#include "misc/twString.h"
#include "platform/twFileSizeLimit.h"
#include "platform/twUserMessages.h"

#include <png.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// How the errors of the output word what was tried: "Cannot write the picture to '<path>': ...".
constexpr const wchar_t* WritePicture = L"write the picture to";

struct Size {
    int width = 800;
    int height = 600;
};

// "WIDTHxHEIGHT", each side 1..8192.
std::optional<Size> ParseSize(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    Size size;
    const auto side = [](std::string_view digits, int& value) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size() && value >= 1 && value <= 8192;
    };
    if (!side(text.substr(0, x), size.width) || !side(text.substr(x + 1), size.height)) {
        return std::nullopt;
    }
    return size;
}

// The image as an opaque RGB PNG, top row first, written as the library writes its files: a
// special file (a device, a FIFO) is refused and left as it is, a symbolic link is followed to the
// file it names, and a write that fails (a full disk, the file-size limit) leaves the file that was
// there. Empty on success, otherwise why it failed.
std::string WritePng(const std::string& path, const platform::OffscreenImage& image) {
    std::vector<png_byte> rgb;
    rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
    for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        rgb.insert(rgb.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   image.rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // A negative stride starts at the last row: GL's rows run bottom-up.
    const png_int_32 stride = -static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(png));
    png_alloc_size_t size = 0;
    std::vector<png_byte> encoded;
    if (png_image_write_get_memory_size(png, size, 0, rgb.data(), stride, nullptr) != 0) {
        encoded.resize(size);
        png_image_write_to_memory(&png, encoded.data(), &size, 0, rgb.data(), stride, nullptr);
    }
    if (PNG_IMAGE_FAILED(png)) {
        const std::string reason = path + ": " + png.message;
        png_image_free(&png);
        return reason;
    }
    try {
        misc::io::WriteFileAtomically(misc::PathFromBytes(path), std::span(encoded.data(), size),
                                      WritePicture);
    } catch (const misc::twException& e) {
        return misc::ToUtf8(e.GetErrorMessage());
    }
    return {};
}

void Say(const std::string& text) {
    std::fprintf(stderr, "vornal-view-snapshot: %s\n", text.c_str());
}

int Fail(const std::string& text) {
    Say(text);
    return 1;
}

// The document's messages as the program's own lines; a question (nobody is there to answer it)
// still goes to standard error with the default answer it gets.
class SnapshotMessages : public platform::StandardErrorMessages {
public:
    void Show(const std::string&, const std::string& text, platform::MessageIcon) override { Say(text); }
};

} // namespace

int main(int argc, char** argv) {
    platform::ReportWritesPastTheFileSizeLimit();
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: vornal-view-snapshot FILE OUTPUT.png [WIDTHxHEIGHT]\n");
        return 2;
    }
    const std::string input = argv[1];
    const std::string output = argv[2];
    const std::optional<Size> size = argc == 4 ? ParseSize(argv[3]) : Size{};
    if (!size) {
        return Fail(std::string("the size '") + argv[3] + "' is not WIDTHxHEIGHT with sides of 1 to 8192");
    }

    // Opening and playing a large program takes long: an output that cannot be written is refused
    // first, as the writer would refuse it.
    try {
        misc::io::CheckWritable(misc::PathFromBytes(output), WritePicture);
    } catch (const misc::twException& e) {
        return Fail(misc::ToUtf8(e.GetErrorMessage()));
    }

    platform::SetUserMessages(std::make_shared<SnapshotMessages>());
    OglOffscreenWindow window(size->width, size->height);
    CVornalApplicationView view(window);
    OffscreenHost host(view);
    CVornalApplicationDoc document(&host);
    if (document.GetManager() == nullptr || host.HasEnded()) {
        return Fail("the simulation library could not be loaded");
    }
    view.SetDocument(&document);
    // As at start-up: a new document, then the window's first update makes the context.
    document.OnNewDocument();
    view.OnInitialUpdate();
    if (!view.GetHelper().HasRenderingContext()) {
        return Fail("no OpenGL context: " +
                    window.GetContextError().value_or("it could not be made current"));
    }
    if (!document.OnOpenDocument(misc::PathFromBytes(input))) {
        return Fail(input + ": the document could not open it");
    }
    view.OnInitialUpdate();
    document.OnSimulationSetToEnd();
    if (host.HasEnded()) {
        return Fail(input + ": the simulation failed");
    }
    // A move refused where it is played stops the play there: the picture would not show the end.
    const float end = document.GetSimulationEndTime();
    if (const float reached = document.GetManager()->GetSimulationTime(); reached < end) {
        return Fail(input + ": the simulation stopped at time " + misc::ToUtf8(misc::ToString(reached, 4)) +
                    ", before its end at " + misc::ToUtf8(misc::ToString(end, 4)) +
                    "; no picture is written");
    }

    // A long tool path is read a slice a paint: paint until the view asks for no more.
    do {
        view.OnDraw();
        if (view.IsReportingFailure()) {
            window.RunQueued();
            return Fail(input + ": drawing the frame failed");
        }
    } while (window.TakeIdlePaint());
    const platform::OffscreenImage image = window.ReadPixels();
    view.OnDestroy();
    if (const std::string reason = WritePng(output, image); !reason.empty()) {
        return Fail(reason);
    }
    std::printf("%s: %dx%d view of %s at the end of its simulation\n", output.c_str(), image.width,
                image.height, input.c_str());
    return 0;
}
