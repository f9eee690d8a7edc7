#pragma once

#include "platform/twOffscreenGL.h"
#include "view/OglViewWindow.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

// The view's window where there is no screen: an off-screen pbuffer of a fixed size. Every creation
// step the toolkit would take succeeds or fails with the context; work queued for after the paint
// waits until RunQueued, as a toolkit would run it after the paint returned.
class OglOffscreenWindow : public OglViewWindow {
public:
    OglOffscreenWindow(int width, int height) : size_{width, height} {}

    bool AcquireDevice() override { return true; }
    bool ChoosePixelFormat() override { return true; }
    bool SetPixelFormat() override { return true; }
    bool CreateContext() override {
        try {
            context_ = std::make_unique<platform::OffscreenGLContext>(size_.width, size_.height);
            return true;
        } catch (const std::runtime_error& e) {
            // The view only says which step failed; the reason is EGL's.
            contextError_ = e.what();
            return false;
        }
    }
    bool MakeCurrent() override {
        if (!context_) {
            return false;
        }
        context_->MakeCurrent();
        return true;
    }
    void ReleaseContext() override { context_.reset(); }
    // Single-buffered: the frame is already where ReadPixels finds it.
    void SwapBuffers() override {}
    OglSize GetFramebufferSize() const override { return size_; }
    void CallAfter(std::function<void()> work) override { queued_.push_back(std::move(work)); }
    void Invalidate() override {}
    void InvalidateWhenIdle() override { idlePaint_ = true; }

    void RunQueued() {
        while (!queued_.empty()) {
            std::function<void()> work = std::move(queued_.front());
            queued_.pop_front();
            work();
        }
    }
    // Whether a paint was asked for when idle since the last call: the view has more to draw.
    bool TakeIdlePaint() { return std::exchange(idlePaint_, false); }
    // Why the context could not be made, when it could not.
    const std::optional<std::string>& GetContextError() const { return contextError_; }
    bool HasContext() const { return context_ != nullptr; }
    platform::OffscreenImage ReadPixels() { return context_->ReadPixels(); }

private:
    OglSize size_;
    std::optional<std::string> contextError_;
    std::deque<std::function<void()>> queued_;
    bool idlePaint_ = false;
    std::unique_ptr<platform::OffscreenGLContext> context_;
};
