// Descriptors 0, 1 and 2 open before anything else is: started with any of them closed, the
// first file the program or a library opens would take its number, and a display connection
// that became descriptor 2 would carry every line written to stderr into its protocol stream.
#include <fcntl.h>
#include <unistd.h>

namespace {

void OpenClosedStandardDescriptors(int, char**, char**)
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0)
            continue;
        // Takes the lowest free number: this one, as those below it are open.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd)
            close(opened); // cannot happen; better nothing than a descriptor astray
    }
}

// Run by the loader before the constructors of any library and of the program itself, which
// already open descriptors (the exit signals' eventfd).
[[gnu::section(".preinit_array"), gnu::used]] void (*const openStandardDescriptors)(int, char**, char**)
    = OpenClosedStandardDescriptors;

}
