/*
 * Loads shared libraries by module name, turning an "X.dll" name into "libX.so" and preferring a
 * copy beside the executable for bare names. twModule owns one dlopen handle plus the path the
 * loader mapped; moving transfers both, and destruction or move assignment unloads what was held.
 * Pin reopens the module with RTLD_NODELETE through a handle that is closed at once, so a later
 * Unload drops the reference without unmapping the code.
 */
#include "platform/twModuleLoader.h"

#include <dlfcn.h>
#include <link.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace platform {

namespace {

std::string LastError() {
    const char* reason = ::dlerror();
    return reason != nullptr ? reason : "unknown reason";
}

std::string MappedPath(void* handle, const std::string& fallback) {
    link_map* map = nullptr;
    // The loader's recorded file name; an empty one falls back to the candidate given to dlopen.
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr &&
        map->l_name[0] != '\0')
        return map->l_name;
    return fallback;
}

} // namespace

std::string ModuleFileName(std::string_view name) {
    std::string file(name);
    const std::size_t n = file.size();
    // Example: "dir/Foo.DLL" becomes "dir/" + "lib" + "Foo" + ".so"; ".dll" alone (n = 4) stays as
    // it is.
    if (n > 4 && file[n - 4] == '.' && (file[n - 3] | 0x20) == 'd' && (file[n - 2] | 0x20) == 'l' &&
        (file[n - 1] | 0x20) == 'l') {
        const std::size_t slash = file.rfind('/');
        const std::size_t stem = slash == std::string::npos ? 0 : slash + 1;
        file = file.substr(0, stem) + "lib" + file.substr(stem, n - 4 - stem) + ".so";
    }
    return file;
}

std::string ExecutableDirectory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return executable.parent_path().string();
}

bool IsModuleLoaded(const std::string& path) {
    // With RTLD_NOLOAD dlopen succeeds only for a library already loaded, and then adds a
    // reference, which the dlclose below gives back.
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    return true;
}

twModule::~twModule() {
    std::string ignored;
    Unload(ignored);
}

twModule::twModule(twModule&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

twModule& twModule::operator=(twModule&& other) noexcept {
    if (this != &other) {
        std::string ignored;
        Unload(ignored);
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

twModule twModule::Load(std::string_view name, std::string& error) {
    const std::string file = ModuleFileName(name);
    std::string candidate = file;
    if (file.find('/') == std::string::npos) {
        // Our own copy beside the executable wins over one installed elsewhere; when it exists but
        // cannot be loaded, that is the failure to report, not a reason to take another copy.
        const std::string directory = ExecutableDirectory();
        std::error_code ignored;
        if (!directory.empty() && std::filesystem::is_regular_file(directory + "/" + file, ignored))
            candidate = directory + "/" + file;
    }
    ::dlerror();
    // RTLD_NOW resolves every symbol now, so a module with unresolved imports fails here instead
    // of at its first call.
    void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = LastError();
        return {};
    }
    error.clear();
    return twModule(handle, MappedPath(handle, candidate));
}

void* twModule::FindSymbol(const char* name) const {
    if (handle_ == nullptr)
        return nullptr;
    return ::dlsym(handle_, name);
}

bool twModule::Pin() {
    if (handle_ == nullptr)
        return false;
    void* pinned = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (pinned == nullptr)
        return false;
    // The flag stays with the module; the extra reference is not needed.
    ::dlclose(pinned);
    return true;
}

bool twModule::Unload(std::string& error) {
    // Taken out first so the module is empty even when dlclose fails.
    void* handle = std::exchange(handle_, nullptr);
    if (handle == nullptr)
        return true;
    if (::dlclose(handle) != 0) {
        error = LastError();
        return false;
    }
    error.clear();
    return true;
}

} // namespace platform
