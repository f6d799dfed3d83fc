// Two touch screens made through uinput inside the console's virtual machine, as the kernel's
// drivers of real ones report: a multi-touch screen (slots and tracking ids, with the
// single-touch events beside them) and a single-touch one (BTN_TOUCH and ABS_X/Y only), both
// INPUT_PROP_DIRECT, with axis ranges that are not the screen's.
// Usage: console_touch FIFO READY_FILE
//   writes "MULTI_NODE SINGLE_NODE" (/dev/input/eventN) to READY_FILE once both exist, then
//   carries out one gesture a line written to FIFO, at places given in thousandths of the
//   screen's width and height:
//     tap multi|single X Y              down and up at once
//     down multi|single SLOT X Y        a finger down (SLOT: 0 or 1, multi-touch only)
//     move multi|single SLOT X Y
//     up multi|single SLOT
//     drag multi|single X1 Y1 X2 Y2     down, ten steps to the second place, up
//     two X1 Y1 X2 Y2                   two fingers down together on the multi-touch screen, up
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "console_touch: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

struct Range {
    int minimum;
    int maximum;
};

class TouchScreen {
public:
    TouchScreen(const char* name, bool multiTouch, Range x, Range y)
        : multiTouch_(multiTouch)
        , x_(x)
        , y_(y)
    {
        fd_ = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
        if (fd_ < 0)
            Fail("/dev/uinput");
        ioctl(fd_, UI_SET_PROPBIT, INPUT_PROP_DIRECT);
        ioctl(fd_, UI_SET_EVBIT, EV_SYN);
        ioctl(fd_, UI_SET_EVBIT, EV_KEY);
        ioctl(fd_, UI_SET_KEYBIT, BTN_TOUCH);
        ioctl(fd_, UI_SET_EVBIT, EV_ABS);
        Axis(ABS_X, x);
        Axis(ABS_Y, y);
        if (multiTouch) {
            Axis(ABS_MT_SLOT, { 0, 9 });
            Axis(ABS_MT_TRACKING_ID, { 0, 65535 });
            Axis(ABS_MT_POSITION_X, x);
            Axis(ABS_MT_POSITION_Y, y);
        }
        uinput_setup setup {};
        setup.id.bustype = BUS_VIRTUAL;
        std::snprintf(setup.name, sizeof setup.name, "%s", name);
        if (ioctl(fd_, UI_DEV_SETUP, &setup) != 0 || ioctl(fd_, UI_DEV_CREATE) != 0)
            Fail(std::string("creating ") + name);
    }
    ~TouchScreen() { close(fd_); }
    TouchScreen(const TouchScreen&) = delete;
    TouchScreen& operator=(const TouchScreen&) = delete;

    // /dev/input/eventN of the device.
    [[nodiscard]] std::string Node() const
    {
        char system[64] {};
        if (ioctl(fd_, UI_GET_SYSNAME(sizeof system), system) < 0)
            Fail("the device's name");
        const std::string folder = std::string("/sys/devices/virtual/input/") + system;
        for (int n = 0; n < 1024; ++n) {
            const std::string event = "event" + std::to_string(n);
            if (access((folder + "/" + event).c_str(), F_OK) == 0)
                return "/dev/input/" + event;
        }
        errno = ENOENT;
        Fail("the device's node in " + folder);
    }

    void Down(int slot, int x, int y)
    {
        if (multiTouch_) {
            Put(EV_ABS, ABS_MT_SLOT, slot);
            Put(EV_ABS, ABS_MT_TRACKING_ID, ++trackingId_);
            Put(EV_ABS, ABS_MT_POSITION_X, X(x));
            Put(EV_ABS, ABS_MT_POSITION_Y, Y(y));
            down_[slot] = true;
        }
        // The single-touch events follow the first finger, as the kernel's drivers emulate them.
        if (!multiTouch_ || slot == 0) {
            if (!multiTouch_ || !down_[1])
                Put(EV_KEY, BTN_TOUCH, 1);
            Put(EV_ABS, ABS_X, X(x));
            Put(EV_ABS, ABS_Y, Y(y));
        }
        Put(EV_SYN, SYN_REPORT, 0);
    }
    void Move(int slot, int x, int y)
    {
        if (multiTouch_) {
            Put(EV_ABS, ABS_MT_SLOT, slot);
            Put(EV_ABS, ABS_MT_POSITION_X, X(x));
            Put(EV_ABS, ABS_MT_POSITION_Y, Y(y));
        }
        if (!multiTouch_ || slot == 0) {
            Put(EV_ABS, ABS_X, X(x));
            Put(EV_ABS, ABS_Y, Y(y));
        }
        Put(EV_SYN, SYN_REPORT, 0);
    }
    void Up(int slot)
    {
        if (multiTouch_) {
            Put(EV_ABS, ABS_MT_SLOT, slot);
            Put(EV_ABS, ABS_MT_TRACKING_ID, -1);
            down_[slot] = false;
        }
        if (!multiTouch_ || (!down_[0] && !down_[1]))
            Put(EV_KEY, BTN_TOUCH, 0);
        Put(EV_SYN, SYN_REPORT, 0);
    }

private:
    void Axis(unsigned code, Range range)
    {
        uinput_abs_setup axis {};
        axis.code = static_cast<__u16>(code);
        axis.absinfo.minimum = range.minimum;
        axis.absinfo.maximum = range.maximum;
        if (ioctl(fd_, UI_SET_ABSBIT, code) != 0 || ioctl(fd_, UI_ABS_SETUP, &axis) != 0)
            Fail("an axis");
    }
    [[nodiscard]] int X(int thousandths) const { return x_.minimum + (x_.maximum - x_.minimum) * thousandths / 1000; }
    [[nodiscard]] int Y(int thousandths) const { return y_.minimum + (y_.maximum - y_.minimum) * thousandths / 1000; }
    void Put(unsigned type, unsigned code, int value)
    {
        input_event event {};
        event.type = static_cast<__u16>(type);
        event.code = static_cast<__u16>(code);
        event.value = value;
        if (write(fd_, &event, sizeof event) != static_cast<ssize_t>(sizeof event))
            Fail("writing an event");
    }

    int fd_ = -1;
    bool multiTouch_;
    Range x_;
    Range y_;
    int trackingId_ = 0;
    bool down_[2] {};
};

std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t end = line.find(' ', at);
        if (end != at)
            words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return words;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: console_touch FIFO READY_FILE\n");
        return 2;
    }
    TouchScreen multi("console_touch multi-touch", true, { 0, 32767 }, { 0, 32767 });
    TouchScreen single("console_touch single-touch", false, { 200, 3895 }, { 150, 2950 });
    // Open for writing too, so that the pipe never ends between the harness's lines.
    FILE* commands = std::fopen(argv[1], "r+");
    if (!commands)
        Fail(argv[1]);
    {
        const std::string ready = multi.Node() + " " + single.Node() + "\n";
        const std::string temporary = std::string(argv[2]) + ".new";
        FILE* out = std::fopen(temporary.c_str(), "w");
        if (!out || std::fputs(ready.c_str(), out) < 0 || std::fclose(out) != 0
            || std::rename(temporary.c_str(), argv[2]) != 0)
            Fail(argv[2]);
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, commands)) {
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        const std::vector<std::string> w = Words(line);
        const auto number = [&](std::size_t i) { return i < w.size() ? std::atoi(w[i].c_str()) : 0; };
        const auto slot = [&](std::size_t i) { return number(i) == 1 ? 1 : 0; };
        if (w.empty())
            continue;
        if (w[0] == "two") {
            multi.Down(0, number(1), number(2));
            multi.Down(1, number(3), number(4));
            multi.Up(1);
            multi.Up(0);
            continue;
        }
        if (w.size() < 2 || (w[1] != "multi" && w[1] != "single")) {
            std::fprintf(stderr, "console_touch: not understood: %s\n", line.c_str());
            continue;
        }
        TouchScreen& screen = w[1] == "multi" ? multi : single;
        if (w[0] == "tap") {
            screen.Down(0, number(2), number(3));
            screen.Up(0);
        } else if (w[0] == "down") {
            screen.Down(slot(2), number(3), number(4));
        } else if (w[0] == "move") {
            screen.Move(slot(2), number(3), number(4));
        } else if (w[0] == "up") {
            screen.Up(slot(2));
        } else if (w[0] == "drag") {
            screen.Down(0, number(2), number(3));
            for (int step = 1; step <= 10; ++step)
                screen.Move(0, number(2) + (number(4) - number(2)) * step / 10,
                    number(3) + (number(5) - number(3)) * step / 10);
            screen.Up(0);
        } else {
            std::fprintf(stderr, "console_touch: not understood: %s\n", line.c_str());
        }
    }
    return 0;
}
