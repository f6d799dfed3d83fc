// Inside the sway machine: a multi-touch screen made through uinput, as a touch panel's kernel
// driver makes one (INPUT_PROP_DIRECT, BTN_TOUCH, ABS_X/Y and the ABS_MT_* slots), driven by
// lines on stdin, places in thousandths of the screen: "down SLOT X Y", "move SLOT X Y", "up SLOT"
// for the finger in that slot (0 to 9).
// It says "ready" once the device is there and "ok" after each line.
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int axisMaximum = 4095;
constexpr int slots = 10;
int device = -1;

void Emit(int type, int code, int value)
{
    input_event event {};
    event.type = static_cast<__u16>(type);
    event.code = static_cast<__u16>(code);
    event.value = value;
    if (write(device, &event, sizeof event) != sizeof event)
        std::perror("touch-screen: write");
}

int Axis(int thousandths) { return thousandths * axisMaximum / 1000; }

void Position(int x, int y)
{
    Emit(EV_ABS, ABS_MT_POSITION_X, Axis(x));
    Emit(EV_ABS, ABS_MT_POSITION_Y, Axis(y));
    Emit(EV_ABS, ABS_X, Axis(x));
    Emit(EV_ABS, ABS_Y, Axis(y));
}

}

int main()
{
    device = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (device < 0) {
        std::perror("touch-screen: /dev/uinput");
        return 1;
    }
    ioctl(device, UI_SET_EVBIT, EV_KEY);
    ioctl(device, UI_SET_KEYBIT, BTN_TOUCH);
    ioctl(device, UI_SET_EVBIT, EV_ABS);
    ioctl(device, UI_SET_PROPBIT, INPUT_PROP_DIRECT);
    for (const int axis : { ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_TRACKING_ID, ABS_MT_POSITION_X, ABS_MT_POSITION_Y }) {
        ioctl(device, UI_SET_ABSBIT, axis);
        uinput_abs_setup setup {};
        setup.code = static_cast<__u16>(axis);
        const bool position = axis != ABS_MT_SLOT && axis != ABS_MT_TRACKING_ID;
        setup.absinfo.maximum = axis == ABS_MT_SLOT ? slots - 1 : axis == ABS_MT_TRACKING_ID ? 65535 : axisMaximum;
        setup.absinfo.resolution = position ? 16 : 0; // units a millimetre: a 256 mm wide panel
        ioctl(device, UI_ABS_SETUP, &setup);
    }
    uinput_setup setup {};
    std::strcpy(setup.name, "displaytest touch screen");
    setup.id.bustype = BUS_VIRTUAL;
    setup.id.vendor = 1;
    setup.id.product = 1;
    if (ioctl(device, UI_DEV_SETUP, &setup) != 0 || ioctl(device, UI_DEV_CREATE) != 0) {
        std::perror("touch-screen: making the device");
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);

    char line[128];
    int tracking = 0;
    int down = 0; // fingers on the screen
    while (std::fgets(line, sizeof line, stdin)) {
        int slot = 0;
        int x = 0;
        int y = 0;
        if (std::sscanf(line, "down %d %d %d", &slot, &x, &y) == 3 && slot >= 0 && slot < slots) {
            Emit(EV_ABS, ABS_MT_SLOT, slot);
            Emit(EV_ABS, ABS_MT_TRACKING_ID, ++tracking);
            Position(x, y);
            if (down++ == 0)
                Emit(EV_KEY, BTN_TOUCH, 1);
        } else if (std::sscanf(line, "move %d %d %d", &slot, &x, &y) == 3 && slot >= 0 && slot < slots) {
            Emit(EV_ABS, ABS_MT_SLOT, slot);
            Position(x, y);
        } else if (std::sscanf(line, "up %d", &slot) == 1 && slot >= 0 && slot < slots) {
            Emit(EV_ABS, ABS_MT_SLOT, slot);
            Emit(EV_ABS, ABS_MT_TRACKING_ID, -1);
            if (--down == 0)
                Emit(EV_KEY, BTN_TOUCH, 0);
        } else {
            std::fprintf(stderr, "touch-screen: not a command: %s", line);
            continue;
        }
        Emit(EV_SYN, SYN_REPORT, 0);
        std::puts("ok");
        std::fflush(stdout);
    }
    ioctl(device, UI_DEV_DESTROY);
    close(device);
    return 0;
}
