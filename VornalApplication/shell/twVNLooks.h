#pragma once

#include <cstdint>
#include <optional>

// The colours of an application look, as 0xRRGGBB. The frame paints its docking captions, toolbars,
// tabs and status bar with them and hands them to every bar, which colours its own controls.
struct twVNLook {
    int id = 0;
    // The toolkit's own colours everywhere: the look that follows the desktop's theme.
    bool native = false;
    std::uint32_t background = 0;      // behind the bars and in empty dock space
    std::uint32_t border = 0;          // pane borders and sashes
    std::uint32_t caption = 0;         // active caption, gradient start
    std::uint32_t captionGradient = 0; // active caption, gradient end
    std::uint32_t captionText = 0;
    std::uint32_t inactiveCaption = 0;
    std::uint32_t inactiveCaptionGradient = 0;
    std::uint32_t inactiveCaptionText = 0;
    std::uint32_t toolbar = 0; // toolbar and menu background
    std::uint32_t activeTab = 0;
    std::uint32_t inactiveTab = 0;
    std::uint32_t statusBar = 0;
    std::uint32_t statusText = 0;
    std::uint32_t controlBackground = 0; // trees, grids and text windows
    std::uint32_t controlText = 0;
    std::uint32_t gridLine = 0;
    std::uint32_t gridCategory = 0; // group rows of the property grids
    bool verticalGradient = true;
};

// The look of a command 32826..32835; nothing for any other number (such a number installs no look
// but is still kept as the current one).
std::optional<twVNLook> FindLook(int command);
