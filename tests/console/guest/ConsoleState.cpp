// The console virtual machine's view of its own terminal and display, for the tests to read the
// state a program leaves behind directly rather than infer it from the screen.
// Usage: console_state terminal TTY        -> "text unicode auto" (KDGETMODE, KDGKBMODE, and
//                                          VT_GETMODE: who switches the terminal, the kernel
//                                          or a process)
//        console_state set SETTING TTY     sets the keyboard mode (raw, xlate, mediumraw, unicode,
//                                          off), the terminal's mode (text, graphics) or gives its
//                                          switching back to the kernel (auto)
//        console_state hangup TTY          hangs the terminal up, as the end of a login session does
//        console_state scanout CARD        -> "FRAMEBUFFER_ID WIDTHxHEIGHT" of the CRTC that drives
//                                             the first connected connector, "off" when none does
//                                             ("+X+Y" after it when the CRTC shows the frame from
//                                             elsewhere than its top left corner)
//        console_state hold CARD           keeps the device open, not its master, until killed, as
//                                          a seat manager does
//        console_state pan FB Y            shows the frame-buffer device's memory from row Y on
//                                          (FBIOPAN_DISPLAY), as a console scrolled by panning is
//        console_state power CARD          -> "on", or "off" when the first connected connector is
//                                             powered down (its DPMS property), as the kernel's
//                                             blanking does to a text console
//        console_state blanked TTY         -> "blanked" once the kernel's blanking has fired, or
//                                             while the console is in graphics mode, which the
//                                             kernel counts as blanked; else "unblanked"
//                                             (TIOCL_BLANKEDSCREEN)
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/kd.h>
#include <linux/tiocl.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ModeName {
    int mode;
    const char* name;
};
constexpr ModeName keyboardModes[] = {
    { K_RAW, "raw" },
    { K_XLATE, "xlate" },
    { K_MEDIUMRAW, "mediumraw" },
    { K_UNICODE, "unicode" },
    { K_OFF, "off" },
};

int Fail(const std::string& what)
{
    std::fprintf(stderr, "console_state: %s: %s\n", what.c_str(), std::strerror(errno));
    return 1;
}

int PrintTerminal(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Fail(path);
    int mode = -1;
    int keyboard = -1;
    vt_mode switching {};
    if (ioctl(fd, KDGETMODE, &mode) != 0 || ioctl(fd, KDGKBMODE, &keyboard) != 0
        || ioctl(fd, VT_GETMODE, &switching) != 0)
        return Fail(path);
    close(fd);
    const char* keyboardName = "unknown";
    for (const ModeName& known : keyboardModes)
        if (known.mode == keyboard)
            keyboardName = known.name;
    std::printf("%s %s %s\n",
        mode == KD_TEXT           ? "text"
            : mode == KD_GRAPHICS ? "graphics"
                                  : "unknown",
        keyboardName,
        switching.mode == VT_AUTO          ? "auto"
            : switching.mode == VT_PROCESS ? "process"
                                           : "unknown");
    return 0;
}

int Set(const char* name, const char* path)
{
    unsigned long request = KDSKBMODE;
    int value = -1;
    for (const ModeName& known : keyboardModes)
        if (std::strcmp(known.name, name) == 0)
            value = known.mode;
    if (std::strcmp(name, "text") == 0 || std::strcmp(name, "graphics") == 0) {
        request = KDSETMODE;
        value = name[0] == 't' ? KD_TEXT : KD_GRAPHICS;
    }
    const bool automatic = std::strcmp(name, "auto") == 0;
    if (value < 0 && !automatic) {
        errno = EINVAL;
        return Fail(name);
    }
    const int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Fail(path);
    vt_mode switching {};
    switching.mode = VT_AUTO;
    if (automatic ? ioctl(fd, VT_SETMODE, &switching) != 0 : ioctl(fd, request, value) != 0)
        return Fail(path);
    close(fd);
    return 0;
}

int HangUp(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || ioctl(fd, TIOCVHANGUP) != 0)
        return Fail(path);
    close(fd);
    return 0;
}

int PrintScanout(const char* path)
{
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return Fail(path);
    drmModeResPtr resources = drmModeGetResources(fd);
    if (!resources)
        return Fail(path);
    std::string shown = "off";
    for (int i = 0; i < resources->count_connectors && shown == "off"; ++i) {
        drmModeConnectorPtr connector = drmModeGetConnectorCurrent(fd, resources->connectors[i]);
        if (!connector)
            continue;
        drmModeEncoderPtr encoder = connector->connection == DRM_MODE_CONNECTED && connector->encoder_id
            ? drmModeGetEncoder(fd, connector->encoder_id)
            : nullptr;
        drmModeCrtcPtr crtc = encoder && encoder->crtc_id ? drmModeGetCrtc(fd, encoder->crtc_id) : nullptr;
        if (crtc && crtc->mode_valid && crtc->buffer_id) {
            shown = std::to_string(crtc->buffer_id) + " " + std::to_string(crtc->mode.hdisplay) + "x"
                + std::to_string(crtc->mode.vdisplay);
            if (crtc->x || crtc->y)
                shown += "+" + std::to_string(crtc->x) + "+" + std::to_string(crtc->y);
        }
        drmModeFreeCrtc(crtc);
        drmModeFreeEncoder(encoder);
        drmModeFreeConnector(connector);
    }
    drmModeFreeResources(resources);
    close(fd);
    std::printf("%s\n", shown.c_str());
    return 0;
}

int Hold(const char* path)
{
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return Fail(path);
    // The first to open the device becomes its master; a seat manager gives that up at once.
    if (drmIsMaster(fd) && drmDropMaster(fd) != 0)
        return Fail(path);
    std::printf("holding\n");
    std::fflush(stdout);
    for (;;)
        pause();
}

int Pan(const char* path, const char* row)
{
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    fb_var_screeninfo variable {};
    if (fd < 0 || ioctl(fd, FBIOGET_VSCREENINFO, &variable) != 0)
        return Fail(path);
    variable.xoffset = 0;
    variable.yoffset = static_cast<unsigned>(std::atoi(row));
    if (ioctl(fd, FBIOPAN_DISPLAY, &variable) != 0)
        return Fail(std::string("panning ") + path);
    close(fd);
    return 0;
}

int PrintPower(const char* path)
{
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    drmModeResPtr resources = fd < 0 ? nullptr : drmModeGetResources(fd);
    if (!resources)
        return Fail(path);
    const char* power = "unknown";
    for (int i = 0; i < resources->count_connectors && std::strcmp(power, "unknown") == 0; ++i) {
        drmModeConnectorPtr connector = drmModeGetConnectorCurrent(fd, resources->connectors[i]);
        if (!connector)
            continue;
        for (int p = 0; connector->connection == DRM_MODE_CONNECTED && p < connector->count_props; ++p) {
            drmModePropertyPtr property = drmModeGetProperty(fd, connector->props[p]);
            if (property && std::strcmp(property->name, "DPMS") == 0)
                power = connector->prop_values[p] == DRM_MODE_DPMS_ON ? "on" : "off";
            drmModeFreeProperty(property);
        }
        drmModeFreeConnector(connector);
    }
    drmModeFreeResources(resources);
    close(fd);
    std::printf("%s\n", power);
    return 0;
}

int PrintBlanked(const char* path)
{
    const int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    char request = TIOCL_BLANKEDSCREEN;
    const int blanked = fd < 0 ? -1 : ioctl(fd, TIOCLINUX, &request);
    if (blanked < 0)
        return Fail(path);
    close(fd);
    std::printf("%s\n", blanked ? "blanked" : "unblanked");
    return 0;
}

}

int main(int argc, char** argv)
{
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "terminal" && argc == 3)
        return PrintTerminal(argv[2]);
    if (verb == "set" && argc == 4)
        return Set(argv[2], argv[3]);
    if (verb == "hangup" && argc == 3)
        return HangUp(argv[2]);
    if (verb == "scanout" && argc == 3)
        return PrintScanout(argv[2]);
    if (verb == "hold" && argc == 3)
        return Hold(argv[2]);
    if (verb == "pan" && argc == 4)
        return Pan(argv[2], argv[3]);
    if (verb == "power" && argc == 3)
        return PrintPower(argv[2]);
    if (verb == "blanked" && argc == 3)
        return PrintBlanked(argv[2]);
    std::fprintf(stderr,
        "usage: console_state terminal TTY | set SETTING TTY | hangup TTY | scanout CARD | hold CARD | pan FB Y | "
        "power CARD | blanked TTY\n");
    return 2;
}
