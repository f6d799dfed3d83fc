#include "runtime/kms/ConsoleKeyboardMode.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <unistd.h>

namespace runtime {

namespace {

bool Usable(int keyboardMode) { return keyboardMode == K_XLATE || keyboardMode == K_UNICODE; }

}

int KeyboardModeToGiveBack(int foundMode, bool utf8Console)
{
    if (Usable(foundMode))
        return foundMode;
    return utf8Console ? K_UNICODE : K_XLATE;
}

int KeyboardModeToGiveBack(int foundMode)
{
    return Usable(foundMode) ? foundMode : KeyboardModeToGiveBack(foundMode, ConsoleIsUtf8());
}

bool ConsoleIsUtf8(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char first = 0;
    const bool read1 = read(fd, &first, 1) == 1;
    close(fd);
    if (!read1)
        return true;
    // A boolean module parameter reads "Y" or "N"; an older kernel wrote it as a number.
    return first != 'N' && first != 'n' && first != '0';
}

}
