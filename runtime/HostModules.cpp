#include "runtime/HostModules.h"

#include "runtime/ErrorText.h"
#include "runtime/LoadedLibrary.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace runtime {

namespace {

// The folders the modules are looked for in, relative to the program's own: where an install
// puts them, then where the build tree keeps them (both set at configure time).
constexpr std::array<std::string_view, 2> moduleFolders = { DISPLAYTEST_INSTALLED_HOSTS, DISPLAYTEST_BUILT_HOSTS };

// The folder of the running program with its last '/', as the kernel has it (never as its caller
// named it); empty where it cannot be read, `why` then saying why. Where /proc is not this
// process's (a sandbox's own process namespace under the outer /proc), the path the program was
// executed by, as the kernel handed it over, with its links resolved.
std::string ProgramFolder(std::string& why)
{
    std::string path(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length >= 0 && static_cast<std::size_t>(length) < path.size()) {
        path.resize(static_cast<std::size_t>(length));
    } else {
        why = "/proc/self/exe: " + (length < 0 ? ErrnoText(errno) : std::string("its path is too long"));
        const auto* executed = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
        char* resolved = executed ? realpath(executed, nullptr) : nullptr;
        if (!resolved)
            return {};
        path = resolved;
        std::free(resolved);
    }
    return path.substr(0, path.rfind('/') + 1);
}

}

std::variant<const HostModule*, std::string> LoadHostModule(const char* name, const char* title)
{
    const std::string cannot = std::string(title) + " cannot be loaded: ";
    std::string why;
    const std::string folder = ProgramFolder(why);
    if (folder.empty())
        return cannot + "the program's own folder is unknown: " + why;
    std::string path;
    // Why the installed place has none, should neither place have it.
    const std::string installed = folder + std::string(moduleFolders.front()) + "/" + name + ".so";
    int installedError = 0;
    for (const std::string_view relative : moduleFolders) {
        path = folder + std::string(relative) + "/" + name + ".so";
        if (access(path.c_str(), F_OK) == 0)
            break;
        if (relative == moduleFolders.front())
            installedError = errno;
        if (relative == moduleFolders.back())
            return cannot
                + (installedError == ENOENT ? "there is no " + installed
                                            : installed + ": " + ErrnoText(installedError));
    }
    std::optional<LoadedLibrary> library = LoadedLibrary::Open(path.c_str(), &why);
    if (!library)
        return cannot + why;
    const auto* module = static_cast<const HostModule*>(library->Symbol(DISPLAYTEST_HOST_MODULE_SYMBOL));
    if (!module)
        return cannot + path + " is not a host module of this program";
    if (std::strcmp(module->build, hostModuleBuild) != 0)
        return cannot + path + " is of another build (" + Shortened(module->build, 80) + ")";
    library->Keep();
    return module;
}

}
