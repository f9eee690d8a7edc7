#pragma once

#include <string>
#include <string_view>

namespace platform {

// Names and paths are UTF-8.

// The shared-library file of a module name: "X.dll" (any case of the extension) is "libX.so"; any
// other name stays as it is.
std::string ModuleFileName(std::string_view name);

// The folder of the running executable, without a closing '/'; empty when it cannot be read.
std::string ExecutableDirectory();

// Whether the shared library at that path is mapped in this process (for tests of unloading).
bool IsModuleLoaded(const std::string& path);

// A module loaded at run time (dlopen with RTLD_NOW | RTLD_LOCAL). Move-only; the destructor
// unloads a module still held.
class twModule {
public:
    twModule() = default;
    ~twModule();
    twModule(twModule&& other) noexcept;
    twModule& operator=(twModule&& other) noexcept;
    twModule(const twModule&) = delete;
    twModule& operator=(const twModule&) = delete;

    // A bare name is looked up beside the executable first, then by the system's search order; a
    // name with a '/' is opened as given. On failure the module is empty and the system's reason
    // is in error.
    static twModule Load(std::string_view name, std::string& error);

    bool IsLoaded() const { return handle_ != nullptr; }
    // The file the system mapped.
    const std::string& GetPath() const { return path_; }
    // Null when the module has no such export.
    void* FindSymbol(const char* name) const;
    // Keeps the module's code mapped until the process ends, whatever unloading follows: objects
    // that the module made may outlive the handle.
    bool Pin();
    // Lets go of the module; false (with the reason) when the system refused. Empty afterwards
    // either way.
    bool Unload(std::string& error);

private:
    twModule(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    void* handle_ = nullptr;
    std::string path_;
};

} // namespace platform
