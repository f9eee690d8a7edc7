#pragma once

#include "platform/twOffscreenGL.h"
#include "view/OglSurface.h"

#include <memory>

// The view's window in drawing tests: an off-screen pbuffer. Any creation step can be made to fail;
// swapping only counts, since the pixels are read straight from the pbuffer.
class OglTestSurface : public OglSurface {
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
    std::unique_ptr<platform::OffscreenGLContext> context_;
};
