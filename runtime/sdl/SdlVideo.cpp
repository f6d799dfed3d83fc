#include "runtime/sdl/SdlVideo.h"

#include <SDL.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace runtime {

namespace {

// Adds `part` to a reason made of parts separated by "; ".
void AppendPart(std::string& reason, std::string_view part)
{
    if (part.empty())
        return;
    if (!reason.empty())
        reason += "; ";
    reason += part;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Takes in what is printed on stderr while it lives. Xlib prints there why a server
// refused it (and then SDL says only that X11 is not available); caught, it becomes part
// of the program's one line instead of a line of its own.
class StderrCapture {
public:
    StderrCapture()
        : file_(memfd_create("video-start-messages", MFD_CLOEXEC))
    {
        std::fflush(stderr);
        if (file_ >= 0)
            saved_ = dup(STDERR_FILENO);
        if (saved_ >= 0 && dup2(file_, STDERR_FILENO) < 0) {
            close(saved_);
            saved_ = -1;
        }
    }
    ~StderrCapture()
    {
        Restore();
        if (file_ >= 0)
            close(file_);
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // What was printed, its lines joined by "; ".
    std::string Take()
    {
        Restore();
        std::string text;
        char buffer[512];
        for (off_t at = 0;;) {
            const ssize_t got = pread(file_, buffer, sizeof buffer, at);
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
            at += got;
        }
        std::string joined;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            AppendPart(joined, std::string_view(text).substr(start, end - start));
            start = end + 1;
        }
        return joined;
    }

private:
    void Restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }

    int file_ = -1;
    int saved_ = -1;
};

// Empty if the driver started, otherwise what its libraries printed while it failed.
std::optional<std::string> TryDriver(const char* driver)
{
    // Over SDL_VIDEODRIVER too: a driver that shows no window would run the program on no screen.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    StderrCapture printed;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return std::nullopt;
    return printed.Take();
}

// "first" alone, or with what the libraries said after it.
std::string Reason(const std::string& first, const std::string& said)
{
    return said.empty() ? first : first + ": " + said;
}

}

std::optional<std::string> StartVideo()
{
    std::vector<std::string> reasons;
    const std::string x11 = Environment("DISPLAY");
    if (!x11.empty()) {
        const auto said = TryDriver("x11");
        if (!said)
            return std::nullopt;
        reasons.push_back(said->empty() ? "no X server answers at DISPLAY=" + x11
                                        : "the X server at DISPLAY=" + x11 + " answered: " + *said);
    }
    const std::string wayland = Environment("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        const auto said = TryDriver("wayland");
        if (!said)
            return std::nullopt;
        reasons.push_back(Reason("no Wayland compositor answers at WAYLAND_DISPLAY=" + wayland, *said));
    }
    if (x11.empty() && wayland.empty())
        reasons.push_back("neither DISPLAY nor WAYLAND_DISPLAY is set");

    std::string joined;
    for (const std::string& reason : reasons)
        AppendPart(joined, reason);
    return joined;
}

}
