#include "runtime/LoadedLibrary.h"

#include "runtime/ErrorText.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace runtime {

std::optional<LoadedLibrary> LoadedLibrary::Open(const char* file, std::string* why)
{
    // Local: a library's symbols are for the code that asked for it, never for the others.
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* said = dlerror();
        if (why) {
            *why = said ? said : file;
            // A file the loader could not open, in the program's own words for the cause ("too
            // many open files", "out of memory") rather than the C library's, which ends the
            // loader's line (dlopen leaves errno as it was).
            for (const int cause : { EMFILE, ENFILE, ENOMEM, EACCES }) {
                const std::string_view words = std::strerror(cause);
                if (why->ends_with(": " + std::string(words))) {
                    why->replace(why->size() - words.size(), words.size(), ErrnoText(cause));
                    break;
                }
            }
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
