#include "runtime/kms/ConsoleKeyboardMode.h"

#include <cstdio>
#include <linux/kd.h>

namespace runtime {

int KeyboardModeToGiveBack(int foundMode, bool utf8Console)
{
    if (foundMode == K_XLATE || foundMode == K_UNICODE)
        return foundMode;
    return utf8Console ? K_UNICODE : K_XLATE;
}

bool ConsoleIsUtf8(const char* path)
{
    std::FILE* file = std::fopen(path, "re");
    if (!file)
        return true;
    const int first = std::fgetc(file);
    std::fclose(file);
    // A boolean module parameter reads "Y" or "N"; an older kernel wrote it as a number.
    return first != 'N' && first != 'n' && first != '0';
}

}
