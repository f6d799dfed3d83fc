#include "runtime/wayland/RuntimeDirectory.h"

#include "runtime/ErrorText.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace runtime::wayland {

std::string RuntimeDirectoryFault()
{
    const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
    if (!runtimeDirectory || !*runtimeDirectory)
        return {};
    struct stat directory { };
    if (stat(runtimeDirectory, &directory) != 0)
        return Setting("XDG_RUNTIME_DIR", runtimeDirectory) + ": " + ErrnoText(errno);
    if (!S_ISDIR(directory.st_mode))
        return Setting("XDG_RUNTIME_DIR", runtimeDirectory) + ": not a directory";
    return {};
}

}
