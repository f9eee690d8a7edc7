#pragma once

#include "platform/twOffscreenGL.h"
#include "view/OglViewWindow.h"

#include <deque>
#include <functional>
#include <memory>
#include <utility>

// The view's window in drawing tests: an off-screen pbuffer. Any creation step can be made to fail;
// swapping only counts, since the pixels are read straight from the pbuffer. Work queued for after the
// event waits until the test runs it, as the toolkit would after the paint.
class OglTestSurface : public OglViewWindow {
public:
    enum class Step { None, AcquireDevice, ChoosePixelFormat, SetPixelFormat, CreateContext, MakeCurrent };

    OglTestSurface(int width, int height, Step failingStep = Step::None)
        : width_(width), height_(height), size_{width, height}, failingStep_(failingStep) {}

    bool AcquireDevice() override { return failingStep_ != Step::AcquireDevice; }
    bool ChoosePixelFormat() override { return failingStep_ != Step::ChoosePixelFormat; }
    bool SetPixelFormat() override { return failingStep_ != Step::SetPixelFormat; }
    bool CreateContext() override {
        if (failingStep_ == Step::CreateContext) {
            return false;
        }
        context_ = std::make_unique<platform::OffscreenGLContext>(width_, height_);
        return true;
    }
    bool MakeCurrent() override {
        if (failingStep_ == Step::MakeCurrent || !context_) {
            return false;
        }
        context_->MakeCurrent();
        return true;
    }
    void ReleaseContext() override { context_.reset(); }
    void SwapBuffers() override { ++swaps_; }
    OglSize GetFramebufferSize() const override { return size_; }
    void CallAfter(std::function<void()> work) override { queued_.push_back(std::move(work)); }
    void Invalidate() override { ++invalidations_; }
    void InvalidateWhenIdle() override { idlePaint_ = true; }
    void SetCursor(OglCursor cursor) override { cursor_ = cursor; }

    // Runs what was queued, and what that queues, in order; returns how many ran.
    int RunQueued() {
        int ran = 0;
        while (!queued_.empty()) {
            std::function<void()> work = std::move(queued_.front());
            queued_.pop_front();
            work();
            ++ran;
        }
        return ran;
    }
    std::size_t Queued() const { return queued_.size(); }
    int Invalidations() const { return invalidations_; }
    // Whether a paint was asked for when idle since the last call.
    bool TakeIdlePaint() { return std::exchange(idlePaint_, false); }
    OglCursor Cursor() const { return cursor_; }

    // What the window reports from now on; the pbuffer keeps its size.
    void SetFramebufferSize(OglSize size) { size_ = size; }
    bool HasContext() const { return context_ != nullptr; }
    int Swaps() const { return swaps_; }
    platform::OffscreenImage ReadPixels() { return context_->ReadPixels(); }

private:
    int width_;
    int height_;
    OglSize size_;
    Step failingStep_;
    int swaps_ = 0;
    int invalidations_ = 0;
    bool idlePaint_ = false;
    OglCursor cursor_ = OglCursor::Arrow;
    std::deque<std::function<void()>> queued_;
    std::unique_ptr<platform::OffscreenGLContext> context_;
};
