#include "platform/dynamic_library.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

#include "platform/files.h"

namespace velmora::platform {

bool DynamicLibrary::Open(const std::string& fileName) {
    Close();
    // The program's own folder (a build tree), the private library folder of an installed
    // program, then the system's search. A copy that is there but does not load is the one
    // whose reason is reported.
    std::string firstError;
    const auto tryLoad = [&](const std::string& path) {
        handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_ && firstError.empty()) {
            const char* why = ::dlerror();
            firstError = why ? why : "cannot load " + path;
        }
        return handle_ != nullptr;
    };
    for (const std::string& folder : {ExecutableFolder(), PrivateLibraryFolder()}) {
        if (FileExists(folder + fileName) && tryLoad(folder + fileName)) break;
    }
    if (!handle_ && !tryLoad(fileName)) {
        error_ = firstError;
        return false;
    }
    error_.clear();
    return true;
}

void DynamicLibrary::Close() {
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

std::string LibraryPathOf(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    return ::realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

}  // namespace velmora::platform
