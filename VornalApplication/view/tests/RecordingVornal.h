#pragma once

#include "twVornalInterface/testing/twForwardingVornal.h"

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The GL state a draw call of the library finds.
struct DrawState {
    bool blend = false;
    bool cullFace = false;
    bool depthMask = false;
    bool depthTest = false;
    bool lighting = false;
    bool light0 = false;
    bool normalize = false;
    int blendSource = 0;
    int blendDestination = 0;
    int culledFace = 0;
    std::array<double, 16> modelview{};
    std::array<double, 16> projection{};

    static DrawState Current();
};

// Writes down every draw call on the way to the library, with the GL state it finds, and can make
// one of them fail.
class RecordingVornal : public twForwardingVornal {
public:
    struct DrawCall {
        std::string operation; // "DrawWorkpiece", "DrawTool", "DrawChainElement"
        int id = -1;           // process, tool or chain
        int element = -1;      // the chain element
        Vornal::vnDrawSettings settings;
        DrawState state;
    };
    enum class Failure {
        LibraryException, // misc::twException
        OtherException,   // std::runtime_error
        InsidePrimitive,  // misc::twException between glBegin and glEnd
    };
    struct Breakage {
        std::string operation;
        int occurrence = 1; // the n-th call of the operation fails
        Failure failure = Failure::LibraryException;
    };

    using twForwardingVornal::twForwardingVornal;

    std::vector<DrawCall> draws;
    std::optional<Breakage> breakage;

    // "DrawWorkpiece 0", "DrawTool -1", "DrawChainElement 1.2".
    std::vector<std::string> DrawNames() const;

    void DrawWorkpiece(const Vornal::vnProcessID& process, const Vornal::vnDrawSettings& settings) override;
    void DrawTool(const Vornal::vnToolID& tool, const Vornal::vnDrawSettings& settings) override;
    void DrawChainElement(const Vornal::vnMeshChainID& chain,
                          const Vornal::vnChainElementID& element) override;

private:
    void Record(std::string operation, int id, int element, const Vornal::vnDrawSettings& settings);
};
