#include "runtime/kms/ConsoleDevice.h"

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace runtime {

namespace {

// The virtual terminal in front: "tty3" in sysfs, which anyone may read.
std::optional<int> TerminalInFront()
{
    std::ifstream in("/sys/class/tty/tty0/active");
    std::string name;
    if (!(in >> name) || !name.starts_with("tty") || name.size() < 4)
        return std::nullopt;
    const int number = std::atoi(name.c_str() + 3);
    return number > 0 ? std::optional<int>(number) : std::nullopt;
}

// The device folder behind a sysfs class entry, resolved, so that two classes' entries compare.
std::string DeviceOf(const std::string& classEntry)
{
    char resolved[PATH_MAX];
    if (!realpath((classEntry + "/device").c_str(), resolved))
        return {};
    return resolved;
}

}

std::optional<int> ConsoleFrameBuffer()
{
    const auto terminal = TerminalInFront();
    if (!terminal)
        return std::nullopt;
    // Any frame-buffer device answers for the whole map.
    for (int n = 0; n < FB_MAX; ++n) {
        const int fd = open(("/dev/fb" + std::to_string(n)).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        fb_con2fbmap map {};
        map.console = static_cast<__u32>(*terminal);
        const bool known = ioctl(fd, FBIOGET_CON2FBMAP, &map) == 0;
        close(fd);
        if (known)
            return static_cast<int>(map.framebuffer);
    }
    return std::nullopt;
}

bool DrivesFrameBuffer(const std::string& cardPath, int frameBuffer)
{
    const std::string card = cardPath.substr(cardPath.rfind('/') + 1);
    const std::string device = DeviceOf("/sys/class/drm/" + card);
    return !device.empty() && device == DeviceOf("/sys/class/graphics/fb" + std::to_string(frameBuffer));
}

}
