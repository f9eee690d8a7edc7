/*
 * Tests the viewer's input mapping: which camera drag a whole key-state word selects, which
 * command and vector a typed character gives, which axis each arrow key turns about, and how many
 * zoom steps a wheel delta makes. Each test checks a table or list of inputs against the expected
 * result, with no state shared between tests.
 */
#include "view/OglInput.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using namespace OglInput;

// No buttons means tracking. A modifier alone, a modifier with a button, or the middle button with
// the left suspends the drag, while left and right together zoom like the middle button alone.
TEST(OglInput, TheWholeKeyStateWordChoosesTheCameraDrag) {
    const struct {
        unsigned keys;
        CameraDrag drag;
    } cases[] = {
        {0, CameraDrag::Track},
        {LeftButton, CameraDrag::Rotate},
        {RightButton, CameraDrag::Pan},
        {LeftButton | RightButton, CameraDrag::Zoom},
        {MiddleButton, CameraDrag::Zoom},
        {LeftButton | Shift, CameraDrag::Suspend},
        {LeftButton | Control, CameraDrag::Suspend},
        {RightButton | Control, CameraDrag::Suspend},
        {MiddleButton | LeftButton, CameraDrag::Suspend},
        {Shift, CameraDrag::Suspend},
    };
    for (const auto& c : cases) {
        // The key word is streamed so that a failing case names its input.
        EXPECT_EQ(DragFor(c.keys), c.drag) << c.keys;
    }
}

TEST(OglInput, CharactersAreComparedExactly) {
    using K = CharCommand;
    // Each case pairs a character with the command kind and vector it must give; commands that
    // carry no vector expect all zeros.
    const struct {
        wchar_t character;
        K::Kind kind;
        std::array<float, 3> vector;
    } cases[] = {
        {L'+', K::MoveMeasurement, {0, 0, 1}},
        {L'-', K::MoveMeasurement, {0, 0, -1}},
        {L'8', K::MoveMeasurement, {0, 1, 0}},
        {L'2', K::MoveMeasurement, {0, -1, 0}},
        {L'6', K::MoveMeasurement, {1, 0, 0}},
        {L'4', K::MoveMeasurement, {-1, 0, 0}},
        {L'7', K::ScaleMeasurement, {1.1f, 1, 1}},
        {L'9', K::ScaleMeasurement, {0.9f, 1, 1}},
        {L'1', K::ScaleMeasurement, {1, 1.1f, 1}},
        {L'3', K::ScaleMeasurement, {1, 0.9f, 1}},
        {L'5', K::MeasurementToZ, {}},
        {L'b', K::Stop, {}},
        {L'c', K::ResetViewer, {}},
        {L's', K::KeyS, {}},
        {L'w', K::KeyW, {}},
        {L'x', K::FitToLastWorkpiece, {}},
        {L'B', K::None, {}},
        {L'C', K::None, {}},
        {L'S', K::None, {}},
        {L'X', K::None, {}},
        {L'0', K::None, {}},
        {L'a', K::None, {}},
        {L'\0', K::None, {}},
        {L'\u00e4', K::None, {}},
    };
    for (const auto& c : cases) {
        const CharCommand command = CommandFor(c.character);
        // The character is printed as a number so that the null and non-ASCII cases stay readable.
        EXPECT_EQ(command.kind, c.kind) << static_cast<int>(c.character);
        EXPECT_EQ(command.vector, c.vector) << static_cast<int>(c.character);
    }
    // Move, scale and measurement-to-z commands change the measurement; stop and plain key
    // commands do not.
    EXPECT_TRUE(CommandFor(L'+').ChangesMeasurement());
    EXPECT_TRUE(CommandFor(L'7').ChangesMeasurement());
    EXPECT_TRUE(CommandFor(L'5').ChangesMeasurement());
    EXPECT_FALSE(CommandFor(L'b').ChangesMeasurement());
    EXPECT_FALSE(CommandFor(L's').ChangesMeasurement());
}

TEST(OglInput, ArrowsTurnAboutTheirAxes) {
    EXPECT_EQ(AxisFor(Arrow::Left), (std::array<float, 3>{0, -1, 0}));
    EXPECT_EQ(AxisFor(Arrow::Up), (std::array<float, 3>{-1, 0, 0}));
    EXPECT_EQ(AxisFor(Arrow::Right), (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(AxisFor(Arrow::Down), (std::array<float, 3>{1, 0, 0}));
}

// A notch of 120 gives -4, so each step is 30 units of delta with the sign inverted: -240 gives 8
// and 1 gives -1/30.
TEST(OglInput, AWheelNotchAwayZoomsInByFourStepsAndSmallDeltasStillCount) {
    EXPECT_EQ(WheelStep(120), -4.0f);
    EXPECT_EQ(WheelStep(-240), 8.0f);
    EXPECT_FLOAT_EQ(WheelStep(1), -1.0f / 30.0f);
    EXPECT_EQ(WheelStep(0), 0.0f);
    // The delta is a 16-bit word.
    EXPECT_EQ(WheelStep(65536 + 120), -4.0f);
}

} // namespace
