#include "harness/UnusedDisplay.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <stdexcept>

namespace window_test {

namespace {

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool SomeServerAnswers(int number)
{
    Display* display = XOpenDisplay((":" + std::to_string(number)).c_str());
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

} // namespace

UnusedDisplay::UnusedDisplay()
{
    std::mt19937 random(std::random_device {}());
    // Far above the numbers Xvfb -displayfd hands out, which count up from 0.
    std::uniform_int_distribution<int> pick(20000, 29999);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int number = pick(random);
        const std::string lock_path = "/tmp/.X" + std::to_string(number) + "-lock";
        // An X server will not take a display whose lock file names a live process: this one.
        const int fd = open(lock_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (fd < 0)
            continue;
        char pid_text[16];
        const int length = std::snprintf(pid_text, sizeof pid_text, "%10d\n", static_cast<int>(getpid()));
        const bool written = write(fd, pid_text, static_cast<std::size_t>(length)) == length;
        close(fd);
        if (written && !Exists("/tmp/.X11-unix/X" + std::to_string(number)) && !SomeServerAnswers(number)) {
            number_ = number;
            lock_path_ = lock_path;
            return;
        }
        unlink(lock_path.c_str());
    }
    throw std::runtime_error("found no free X display number");
}

UnusedDisplay::~UnusedDisplay() { unlink(lock_path_.c_str()); }

} // namespace window_test
