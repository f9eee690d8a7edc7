#pragma once

#include <array>

// What the view makes of mouse and keys, before anything is done: the window toolkit's events come
// in as the key-state word of a mouse message, a character, or one of the four arrows.
namespace OglInput {

// The key-state word: buttons and modifiers held during a mouse message. Handlers compare the whole
// word, so a button together with a modifier is a gesture of its own. Alt has no bit.
enum KeyState : unsigned {
    LeftButton = 0x01,
    RightButton = 0x02,
    Shift = 0x04,
    Control = 0x08,
    MiddleButton = 0x10,
};

// A cursor position in framebuffer pixels, y from the top of the client area.
struct WindowPoint {
    int x = 0;
    int y = 0;
};

// What a mouse move with these keys does to the camera.
enum class CameraDrag {
    Track,   // no button: the position is only recorded
    Rotate,  // left button alone
    Pan,     // right button alone
    Zoom,    // left and right together, or the middle button alone
    Suspend, // anything else: no camera move, and the next drag starts afresh
};
CameraDrag DragFor(unsigned keyState);

// What a character does; characters are compared exactly ("B" is not "b").
struct CharCommand {
    enum Kind {
        None,
        MoveMeasurement,  // offset along the world axes
        ScaleMeasurement, // factors per world axis
        MeasurementToZ,
        Stop,
        ResetViewer,
        KeyS,
        KeyW,
        FitToLastWorkpiece,
    };
    Kind kind = None;
    std::array<float, 3> vector{};

    // The measurement keys change the definition the measure box shows.
    bool ChangesMeasurement() const {
        return kind == MoveMeasurement || kind == ScaleMeasurement || kind == MeasurementToZ;
    }
};
CharCommand CommandFor(wchar_t character);

enum class Arrow { Left, Up, Right, Down };
// The axis about which an arrow turns the measurement.
std::array<float, 3> AxisFor(Arrow arrow);

// The zoom step of a wheel delta (120 a notch away from the user gives -4). The delta is the 16-bit
// word of the wheel message; a smooth-scrolling wheel's small deltas give fractions of a step.
float WheelStep(int delta);

} // namespace OglInput
