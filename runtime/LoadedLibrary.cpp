#include "runtime/LoadedLibrary.h"

#include <dlfcn.h>

namespace runtime {

std::optional<LoadedLibrary> LoadedLibrary::Open(const char* file, std::string* why)
{
    // Local: a library's symbols are for the code that asked for it, never for the others.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (why) {
            const char* error = dlerror();
            *why = error ? error : file;
        }
        return std::nullopt;
    }
    return LoadedLibrary(handle);
}

LoadedLibrary::LoadedLibrary(LoadedLibrary&& other) noexcept
    : handle_(other.handle_)
    , complete_(other.complete_)
{
    other.handle_ = nullptr;
}

LoadedLibrary::~LoadedLibrary()
{
    if (handle_)
        dlclose(handle_);
}

void* LoadedLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}
