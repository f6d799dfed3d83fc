// The console bench's stopwatch, run inside the virtual machine: starts a program on the
// console, times it from exec to red on the screen and from each Space (typed on a keyboard of
// its own through uinput) to the next solid screen, then ends it by Escape. "On the screen"
// means on every pixel of the frame buffer the CRTC scans out, read through the DRM device as
// root: on the emulated display that is what the viewer sees at its next refresh.
// Usage: console_timer OUT_FILE RUNS PROGRAM...
// Each run starts every PROGRAM in turn, so that a busy host slows them alike. OUT_FILE gets
// one line a measure: "PROGRAM start-up MILLISECONDS" or "PROGRAM key MILLISECONDS".

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t red = 0xFF0000;
// The solid screens that Space steps through after red, in both programs.
constexpr std::uint32_t afterRed[] = { 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF };
constexpr auto pollInterval = std::chrono::microseconds { 500 };
constexpr auto patience = std::chrono::seconds { 60 };
// After red, before the first key: a program may open its keyboards or read its keymap only
// once its first frame is up, and a user does not type within the first half second either.
constexpr auto settleTime = std::chrono::milliseconds { 500 };

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "console_timer: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// A keyboard of the stopwatch's own, so that a key's time starts when the kernel gets it.
class Keyboard {
public:
    Keyboard()
    {
        fd_ = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            Fail("/dev/uinput");
        ioctl(fd_, UI_SET_EVBIT, EV_KEY);
        ioctl(fd_, UI_SET_KEYBIT, KEY_SPACE);
        ioctl(fd_, UI_SET_KEYBIT, KEY_ESC);
        uinput_setup setup {};
        setup.id.bustype = BUS_VIRTUAL;
        std::strcpy(setup.name, "console_timer keyboard");
        if (ioctl(fd_, UI_DEV_SETUP, &setup) != 0 || ioctl(fd_, UI_DEV_CREATE) != 0)
            Fail("creating the keyboard");
        // devtmpfs makes its node at once; the programs look for keyboards when they start.
        std::this_thread::sleep_for(std::chrono::milliseconds { 200 });
    }
    ~Keyboard() { close(fd_); }

    void Press(std::uint16_t key)
    {
        const input_event events[] = {
            { {}, EV_KEY, key, 1 },
            { {}, EV_SYN, SYN_REPORT, 0 },
            { {}, EV_KEY, key, 0 },
            { {}, EV_SYN, SYN_REPORT, 0 },
        };
        if (write(fd_, events, sizeof events) != static_cast<ssize_t>(sizeof events))
            Fail("typing");
    }

private:
    int fd_ = -1;
};

// What the CRTC of the connected connector scans out.
class Scanout {
public:
    Scanout()
    {
        fd_ = open("/dev/dri/card0", O_RDWR | O_CLOEXEC);
        if (fd_ < 0)
            Fail("/dev/dri/card0");
        // The first to open the device becomes its master; the program under test must be.
        drmDropMaster(fd_);
        drmModeRes* resources = drmModeGetResources(fd_);
        if (!resources)
            Fail("reading the display's resources");
        for (int i = 0; i < resources->count_connectors && !crtc_; ++i) {
            drmModeConnector* connector = drmModeGetConnector(fd_, resources->connectors[i]);
            if (connector && connector->connection == DRM_MODE_CONNECTED && connector->encoder_id)
                if (drmModeEncoder* encoder = drmModeGetEncoder(fd_, connector->encoder_id)) {
                    crtc_ = encoder->crtc_id;
                    drmModeFreeEncoder(encoder);
                }
            drmModeFreeConnector(connector);
        }
        drmModeFreeResources(resources);
        if (!crtc_)
            Fail("finding the console's CRTC");
    }

    // Whether the frame on the screen is colour on every pixel of the CRTC's mode. Its first,
    // middle and last pixels are looked at first, so that a frame not yet there costs the
    // poll little.
    bool Shows(std::uint32_t colour)
    {
        drmModeCrtc* crtc = drmModeGetCrtc(fd_, crtc_);
        const std::uint32_t id = crtc && crtc->mode_valid ? crtc->buffer_id : 0;
        const std::uint32_t width = id ? crtc->mode.hdisplay : 0;
        const std::uint32_t height = id ? crtc->mode.vdisplay : 0;
        drmModeFreeCrtc(crtc);
        const Frame* frame = id ? FrameOf(id) : nullptr;
        if (!frame || frame->width < width || frame->height < height)
            return false;
        const auto row = [frame](std::uint32_t y) {
            return reinterpret_cast<const std::uint32_t*>(frame->bytes + std::size_t { y } * frame->pitch);
        };
        if ((row(0)[0] & 0xFFFFFF) != colour || (row(height / 2)[width / 2] & 0xFFFFFF) != colour
            || (row(height - 1)[width - 1] & 0xFFFFFF) != colour)
            return false;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint32_t* pixels = row(y);
            for (std::uint32_t x = 0; x < width; ++x)
                if ((pixels[x] & 0xFFFFFF) != colour)
                    return false;
        }
        return true;
    }

    // Between programs: a frame buffer id is used again once its owner has ended.
    void Forget()
    {
        for (const auto& [id, frame] : frames_) {
            munmap(const_cast<std::uint8_t*>(frame.bytes), std::size_t { frame.pitch } * frame.height);
            drmCloseBufferHandle(fd_, frame.handle);
        }
        frames_.clear();
    }

private:
    struct Frame {
        const std::uint8_t* bytes = nullptr;
        std::uint32_t width = 0, height = 0, pitch = 0, handle = 0;
    };

    // An id names the same frame buffer while its owner lives, so one mapping an id will do.
    const Frame* FrameOf(std::uint32_t id)
    {
        if (const auto found = frames_.find(id); found != frames_.end())
            return &found->second;
        drmModeFB* fb = drmModeGetFB(fd_, id);
        if (!fb)
            return nullptr;
        Frame frame { nullptr, fb->width, fb->height, fb->pitch, fb->handle };
        drm_mode_map_dumb map {};
        map.handle = fb->handle;
        const bool mapped = fb->bpp == 32 && fb->handle && drmIoctl(fd_, DRM_IOCTL_MODE_MAP_DUMB, &map) == 0;
        drmModeFreeFB(fb);
        void* memory = mapped ? mmap(nullptr, std::size_t { frame.pitch } * frame.height, PROT_READ, MAP_SHARED, fd_,
                           static_cast<off_t>(map.offset))
                              : MAP_FAILED;
        if (memory == MAP_FAILED) {
            if (frame.handle)
                drmCloseBufferHandle(fd_, frame.handle);
            return nullptr;
        }
        frame.bytes = static_cast<const std::uint8_t*>(memory);
        return &frames_.emplace(id, frame).first->second;
    }

    int fd_ = -1;
    std::uint32_t crtc_ = 0;
    std::map<std::uint32_t, Frame> frames_;
};

// Milliseconds from start until the screen shows colour on every pixel: to the start of the
// look that found it so, as the time the look itself takes is the stopwatch's, not the program's.
double WaitFor(Scanout& scanout, std::uint32_t colour, Clock::time_point start, pid_t program)
{
    for (;;) {
        const Clock::time_point looked = Clock::now();
        if (scanout.Shows(colour))
            return std::chrono::duration<double, std::milli>(looked - start).count();
        if (Clock::now() - start > patience || waitpid(program, nullptr, WNOHANG) == program) {
            std::fprintf(stderr, "console_timer: the screen never showed %06X on every pixel\n", colour);
            kill(program, SIGKILL);
            std::exit(1);
        }
        std::this_thread::sleep_for(pollInterval);
    }
}

}

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: console_timer OUT_FILE RUNS PROGRAM...\n");
        return 2;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out)
        Fail(argv[1]);
    const int runs = std::atoi(argv[2]);
    Keyboard keyboard;
    Scanout scanout;
    for (int run = 0; run < runs; ++run) {
        for (int index = 3; index < argc; ++index) {
            const char* name = argv[index];
            const Clock::time_point start = Clock::now();
            const pid_t program = fork();
            if (program == 0) {
                execlp(name, name, nullptr);
                _exit(127);
            }
            std::fprintf(out, "%s start-up %.2f\n", name, WaitFor(scanout, red, start, program));
            std::this_thread::sleep_for(settleTime);
            for (const std::uint32_t colour : afterRed) {
                const Clock::time_point typed = Clock::now();
                keyboard.Press(KEY_SPACE);
                std::fprintf(out, "%s key %.2f\n", name, WaitFor(scanout, colour, typed, program));
            }
            keyboard.Press(KEY_ESC);
            int status = 0;
            if (waitpid(program, &status, 0) != program || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "console_timer: %s did not end cleanly by Escape\n", name);
                return 1;
            }
            scanout.Forget();
            // A program that leaves the console's keyboard on lets the keys through to the shell.
            tcflush(STDIN_FILENO, TCIFLUSH);
        }
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
