// The collision library's own binary, loaded into the global scope of the process before any test
// loads the module, as a program that uses the library for itself would have it. The module must
// still build and free its collision models with its own code: the system binary carries copies of
// the same template members, compiled in another language mode that allocates differently.

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

class CollisionLibraryFirst : public ::testing::Environment {
public:
    void SetUp() override {
        handle_ = ::dlopen(VORNAL_COLLISION_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(handle_, nullptr) << ::dlerror();
    }
    void TearDown() override {
        if (handle_ != nullptr)
            ::dlclose(handle_);
    }

private:
    void* handle_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new CollisionLibraryFirst);

} // namespace
