/*
 * Turns raw mouse key-state words, characters, arrow keys and wheel deltas into camera drags,
 * commands, axes and zoom steps; nothing here acts on them.
 */
#include "view/OglInput.h"

#include <cstdint>

namespace OglInput {

// Each case matches the whole word, so a left drag with Shift held (0x05) falls to Suspend rather
// than Rotate.
CameraDrag DragFor(unsigned keyState) {
    switch (keyState) {
    case 0:
        return CameraDrag::Track;
    case LeftButton:
        return CameraDrag::Rotate;
    case RightButton:
        return CameraDrag::Pan;
    case LeftButton | RightButton:
    case MiddleButton:
        return CameraDrag::Zoom;
    default:
        return CameraDrag::Suspend;
    }
}

CharCommand CommandFor(wchar_t character) {
    using K = CharCommand;
    switch (character) {
    case L'+':
        return {K::MoveMeasurement, {0, 0, 1}};
    case L'-':
        return {K::MoveMeasurement, {0, 0, -1}};
    case L'8':
        return {K::MoveMeasurement, {0, 1, 0}};
    case L'2':
        return {K::MoveMeasurement, {0, -1, 0}};
    case L'6':
        return {K::MoveMeasurement, {1, 0, 0}};
    case L'4':
        return {K::MoveMeasurement, {-1, 0, 0}};
    case L'7':
        // Keys 7 and 9 scale x up or down by a tenth, and 1 and 3 do the same for y; z is never
        // scaled here.
        return {K::ScaleMeasurement, {1.1f, 1.0f, 1.0f}};
    case L'9':
        return {K::ScaleMeasurement, {0.9f, 1.0f, 1.0f}};
    case L'1':
        return {K::ScaleMeasurement, {1.0f, 1.1f, 1.0f}};
    case L'3':
        return {K::ScaleMeasurement, {1.0f, 0.9f, 1.0f}};
    case L'5':
        return {K::MeasurementToZ, {}};
    case L'b':
        return {K::Stop, {}};
    case L'c':
        return {K::ResetViewer, {}};
    case L's':
        return {K::KeyS, {}};
    case L'w':
        return {K::KeyW, {}};
    case L'x':
        return {K::FitToLastWorkpiece, {}};
    default:
        return {};
    }
}

std::array<float, 3> AxisFor(Arrow arrow) {
    switch (arrow) {
    case Arrow::Left:
        return {0, -1, 0};
    case Arrow::Up:
        return {-1, 0, 0};
    case Arrow::Right:
        return {0, 1, 0};
    case Arrow::Down:
        return {1, 0, 0};
    }
    // Reached only for a value outside the four enumerators, which yields a zero axis.
    return {};
}

float WheelStep(int delta) {
    // Narrowing to 16 bits restores the word's sign: 65416 becomes -120, which gives a step of 4.
    return -static_cast<float>(static_cast<std::int16_t>(delta)) / 30.0f;
}

} // namespace OglInput
