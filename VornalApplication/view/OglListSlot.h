#pragma once

// One cached overlay of the view: a display list recorded while the overlay is drawn (compile and
// execute, so the frame that records it also shows it) and only called afterwards, until something
// drops it. All calls need the context that holds the list to be current.
class OglListSlot {
public:
    OglListSlot() = default;
    OglListSlot(const OglListSlot&) = delete;
    OglListSlot& operator=(const OglListSlot&) = delete;

    bool IsValid() const { return valid_; }
    bool IsRecording() const { return recording_; }
    unsigned GetList() const { return list_; }

    // Deletes the previous list, takes a new name and starts recording. False when GL has no name to
    // give: the overlay is then drawn directly and the slot stays invalid.
    bool BeginRecording();
    // Closes the list; the slot is valid from now on.
    void EndRecording();
    void Call() const;
    // Deletes the list (closing it first when a failure left it open) and marks the slot invalid.
    void Drop();
    // The context that held the list is gone, and its name with it.
    void Forget();

private:
    unsigned list_ = 0;
    bool valid_ = false;
    bool recording_ = false;
};
