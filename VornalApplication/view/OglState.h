#pragma once

// GL state that the view must be able to get back to when something fails half-way through a frame:
// the depths of the attribute and matrix stacks, an open primitive, the error flags.

namespace OglState {

// The depths of the stacks that a frame pushes on.
struct StackDepths {
    int attributes = 0;
    int modelview = 0;
    int projection = 0;

    friend bool operator==(const StackDepths&, const StackDepths&) = default;
};

StackDepths CurrentStackDepths();

// Whether a glBegin is waiting for its glEnd. Between the two GL refuses every query without writing
// its answer, which is what gives it away.
bool IsInsidePrimitive();

// Pops the attribute and matrix stacks down to the depths (never below), leaves the modelview matrix
// selected, and drains the error flags the failure left behind.
void PopTo(const StackDepths& depths);

// The error flags GL still holds from earlier calls would otherwise be taken for a failure of ours.
// A lost context may report its loss on every call, hence the bound.
void DrainErrors();

} // namespace OglState
