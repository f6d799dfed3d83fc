#include "runtime/kms/FrameBufferScreen.h"

#include "runtime/ErrorText.h"
#include "runtime/PixelPack.h"
#include "runtime/Twips.h"
#include "runtime/kms/ConsoleDevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace runtime {

namespace {

// Firmware frame buffers mostly leave their size unknown: 0 or all ones.
int WidthMillimetres(const fb_var_screeninfo& variable)
{
    return variable.width > 10000 ? 0 : static_cast<int>(variable.width);
}

}

FrameBufferScreen::~FrameBufferScreen() { Close(); }

std::optional<OpenFailure> FrameBufferScreen::Open(SeatAccess& seat)
{
    seat_ = &seat;
    // The console's where there is more than one (asking costs a wait for the console's drawing).
    const int number = access("/dev/fb1", F_OK) == 0 ? ConsoleFrameBuffer().value_or(0) : 0;
    const std::string devicePath = "/dev/fb" + std::to_string(number);
    const auto device = seat.OpenDevice(devicePath.c_str(), O_RDWR);
    if (!device) {
        if (errno == ENOENT || errno == ENODEV || errno == ENXIO)
            return OpenFailure { .reason = "the console has no graphics device", .absent = true };
        const bool refused = errno == EACCES || errno == EPERM;
        return OpenFailure { .reason = refused ? std::string("permission denied on the graphics device")
                                               : std::string("cannot open the frame buffer: ") + ErrnoText(errno),
            .refused = refused };
    }
    device_ = *device;
    // Another copy of the program holds it: the frame buffer has no master to refuse a second one.
    if (flock(device_.fd, LOCK_EX | LOCK_NB) != 0) {
        Close();
        return OpenFailure { .reason = "the graphics device is in use by another program", .refused = true };
    }
    fb_var_screeninfo variable {};
    fb_fix_screeninfo fixed {};
    if (ioctl(device_.fd, FBIOGET_VSCREENINFO, &variable) != 0 || ioctl(device_.fd, FBIOGET_FSCREENINFO, &fixed) != 0) {
        const std::string reason = std::string("cannot read the frame buffer's format: ") + ErrnoText(errno);
        Close();
        return OpenFailure { .reason = reason };
    }
    std::string whyNot;
    const auto layout = DescribeFrameBuffer(variable, fixed, whyNot);
    if (!layout) {
        Close();
        return OpenFailure { .reason = whyNot };
    }
    void* memory = mmap(nullptr, layout->memoryBytes, PROT_READ | PROT_WRITE, MAP_SHARED, device_.fd, 0);
    if (memory == MAP_FAILED) {
        const std::string reason = std::string("the frame buffer cannot be mapped: ") + ErrnoText(errno);
        Close();
        return OpenFailure { .reason = reason };
    }
    // Not the guardian's, which outlives the program only to give the console back.
    (void)madvise(memory, layout->memoryBytes, MADV_DONTFORK);
    memory_ = static_cast<std::uint8_t*>(memory);
    layout_ = *layout;
    twipsPerPixel_ = TwipsPerPixelOf(static_cast<int>(variable.xres), WidthMillimetres(variable));
    canvas_.resize(static_cast<std::size_t>(layout_.width) * static_cast<std::size_t>(layout_.height));
    return std::nullopt;
}

Canvas FrameBufferScreen::View() const
{
    if (!memory_)
        return {};
    return { canvas_.data(), layout_.width, layout_.height, layout_.width, layout_.format };
}

std::optional<std::string> FrameBufferScreen::Show()
{
    Flush();
    return std::nullopt;
}

void FrameBufferScreen::Flush() { PackRows(View(), memory_ + layout_.offset, layout_.pitch, layout_.bytesPerPixel); }

void FrameBufferScreen::Close()
{
    if (memory_)
        munmap(memory_, layout_.memoryBytes);
    memory_ = nullptr;
    if (device_.fd >= 0 && seat_)
        seat_->CloseDevice(device_);
    device_ = {};
}

}
