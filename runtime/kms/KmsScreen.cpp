#include "runtime/kms/KmsScreen.h"

#include "runtime/ErrorText.h"
#include "runtime/Twips.h"
#include "runtime/kms/ConsoleDevice.h"
#include "runtime/kms/ConsoleRestore.h"
#include "runtime/kms/ScanoutChoice.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <utility>
#include <vector>
#include <xf86drm.h>

namespace runtime {

namespace {

struct Resources {
    drmModeResPtr resources = nullptr;
    std::vector<drmModeConnectorPtr> connectors;

    Resources() = default;
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;
    ~Resources()
    {
        for (drmModeConnectorPtr connector : connectors)
            drmModeFreeConnector(connector);
        drmModeFreeResources(resources);
    }
};

std::optional<std::size_t> IndexOf(const drmModeResPtr resources, std::uint32_t crtcId)
{
    for (int i = 0; i < resources->count_crtcs; ++i) {
        if (resources->crtcs[i] == crtcId)
            return static_cast<std::size_t>(i);
    }
    return std::nullopt;
}

std::vector<std::string> CardPaths()
{
    std::vector<std::string> paths;
    if (DIR* directory = opendir("/dev/dri")) {
        while (const dirent* entry = readdir(directory)) {
            const std::string_view name = entry->d_name;
            if (name.starts_with("card") && name.size() > 4)
                paths.push_back("/dev/dri/" + std::string(name));
        }
        closedir(directory);
    }
    // card0 before card1 before card10, and first of all the one the console is on. Asked only
    // where there is a choice: the kernel answers once the console has drawn what it was doing,
    // which can take longer than the first frame.
    std::sort(paths.begin(), paths.end(),
        [](const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; });
    if (const auto console = paths.size() > 1 ? ConsoleFrameBuffer() : std::nullopt)
        std::stable_partition(
            paths.begin(), paths.end(), [&](const std::string& path) { return DrivesFrameBuffer(path, *console); });
    return paths;
}

// What puts the console's own frame back on the CRTC, kept where a fatal-signal handler and the
// guardian reach it (ConsoleRestore): one screen is open at a time. Armed from the moment the
// screen is the program's, and disarmed once the frame is back, so that it is put back once.
struct ConsoleFrame {
    int fd = -1;
    std::uint32_t crtc = 0;
    std::uint32_t buffer = 0; // 0: the CRTC showed nothing, and is turned off again
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t connector = 0;
    drmModeModeInfo mode {};
};
ConsoleFrame consoleFrame;
std::atomic<bool> consoleFrameArmed { false };

// Async-signal-safe: an ioctl on what was saved.
void PutConsoleFrameBack()
{
    if (!consoleFrameArmed.exchange(false))
        return;
    ConsoleFrame frame = consoleFrame;
    if (frame.buffer)
        drmModeSetCrtc(frame.fd, frame.crtc, frame.buffer, frame.x, frame.y, &frame.connector, 1, &frame.mode);
    else
        drmModeSetCrtc(frame.fd, frame.crtc, 0, 0, 0, nullptr, 0, nullptr);
}

// "dri/card0" of "/dev/dri/card0", as the kernel's events name the device.
std::string_view DeviceName(std::string_view path) { return path.substr(5); }

bool SameMode(const drmModeModeInfo& a, const drmModeModeInfo& b)
{
    return a.hdisplay == b.hdisplay && a.vdisplay == b.vdisplay && a.clock == b.clock && a.vrefresh == b.vrefresh
        && a.htotal == b.htotal && a.vtotal == b.vtotal && a.flags == b.flags;
}

}

std::optional<OpenFailure> KmsScreen::Open(SeatAccess& seat)
{
    seat_ = &seat;
    bool denied = false;
    bool busy = false;
    bool anyDevice = false;
    for (const std::string& path : CardPaths()) {
        anyDevice = true;
        const auto device = seat.OpenDevice(path.c_str(), O_RDWR);
        if (!device) {
            denied = denied || errno == EACCES || errno == EPERM;
            continue;
        }
        std::uint64_t dumb = 0;
        if (drmGetCap(device->fd, DRM_CAP_DUMB_BUFFER, &dumb) != 0 || !dumb) {
            seat.CloseDevice(*device);
            continue;
        }
        // With direct access the first opener is master; with a seat the daemon made us master.
        if (!seat.Managed() && !drmIsMaster(device->fd) && drmSetMaster(device->fd) != 0) {
            busy = true;
            seat.CloseDevice(*device);
            continue;
        }
        device_ = *device;
        // Watched before the mode is read, so that no change after it is missed.
        hotplug_ = std::make_unique<HotplugEvents>(DeviceName(path));
        if (Choose(device_.fd)) {
            hotplug_.reset();
            seat.CloseDevice(device_);
            device_ = {};
            continue;
        }
        buffer_ = std::make_unique<DumbBuffer>();
        if (auto error = buffer_->Create(device_.fd, mode_.hdisplay, mode_.vdisplay)) {
            Close();
            return OpenFailure { .reason = *error };
        }
        ArmConsoleFrame();
        return std::nullopt;
    }
    if (denied)
        return OpenFailure { .reason = "permission denied on the graphics device", .refused = true };
    if (busy)
        return OpenFailure { .reason = "the graphics device is in use by another program", .refused = true };
    if (!anyDevice)
        return OpenFailure { .reason = "the console has no graphics device", .absent = true };
    return OpenFailure { .reason = "no monitor is connected to the graphics device" };
}

// Empty when this device has a screen to show on; the choice is kept.
std::optional<std::string> KmsScreen::Choose(int fd)
{
    Resources read;
    read.resources = drmModeGetResources(fd);
    if (!read.resources)
        return "no display resources";
    std::vector<ConnectorState> connectors;
    for (int i = 0; i < read.resources->count_connectors; ++i) {
        drmModeConnectorPtr connector = drmModeGetConnectorCurrent(fd, read.resources->connectors[i]);
        if (!connector)
            continue;
        read.connectors.push_back(connector);
        ConnectorState state;
        state.connected = connector->connection == DRM_MODE_CONNECTED;
        if (drmModeEncoderPtr encoder
            = connector->encoder_id ? drmModeGetEncoder(fd, connector->encoder_id) : nullptr) {
            if (encoder->crtc_id)
                state.crtc = IndexOf(read.resources, encoder->crtc_id);
            drmModeFreeEncoder(encoder);
        }
        for (int e = 0; e < connector->count_encoders; ++e) {
            if (drmModeEncoderPtr encoder = drmModeGetEncoder(fd, connector->encoders[e])) {
                state.possibleCrtcs |= encoder->possible_crtcs;
                drmModeFreeEncoder(encoder);
            }
        }
        for (int m = 0; m < connector->count_modes; ++m)
            state.modesPreferred.push_back(connector->modes[m].type & DRM_MODE_TYPE_PREFERRED);
        connectors.push_back(std::move(state));
    }
    std::vector<CrtcState> crtcs;
    std::vector<drmModeCrtcPtr> crtcInfo;
    for (int i = 0; i < read.resources->count_crtcs; ++i) {
        drmModeCrtcPtr crtc = drmModeGetCrtc(fd, read.resources->crtcs[i]);
        crtcInfo.push_back(crtc);
        crtcs.push_back({ .active = crtc && crtc->mode_valid });
    }
    const auto choice = ChooseScanout(connectors, crtcs);
    std::optional<std::string> error;
    if (choice) {
        const drmModeConnectorPtr connector = read.connectors[choice->connector];
        connector_ = connector->connector_id;
        crtc_ = read.resources->crtcs[choice->crtc];
        mode_ = choice->currentMode ? crtcInfo[choice->crtc]->mode : connector->modes[choice->modeIndex];
        widthMillimetres_ = connector->mmWidth;
        saved_ = std::exchange(crtcInfo[choice->crtc], nullptr);
    } else {
        error = "no monitor is connected";
    }
    for (drmModeCrtcPtr crtc : crtcInfo)
        drmModeFreeCrtc(crtc);
    return error;
}

KmsScreen::~KmsScreen() { Close(); }

float KmsScreen::TwipsPerPixel() const { return TwipsPerPixelOf(mode_.hdisplay, static_cast<int>(widthMillimetres_)); }

std::optional<std::string> KmsScreen::Show()
{
    if (drmModeSetCrtc(device_.fd, crtc_, buffer_->FramebufferId(), 0, 0, &connector_, 1, &mode_) != 0)
        return std::string("the graphics device cannot show the frame: ") + ErrnoText(errno);
    shown_ = true;
    retired_.clear();
    return std::nullopt;
}

void KmsScreen::Flush()
{
    // ENOSYS from drivers that scan out of the buffer itself; nothing else can be done about
    // another failure, and the frame is in the buffer either way.
    (void)drmModeDirtyFB(device_.fd, buffer_->FramebufferId(), nullptr, 0);
}

void KmsScreen::ArmConsoleFrame()
{
    consoleFrame = { .fd = device_.fd, .crtc = crtc_, .connector = connector_ };
    if (saved_ && saved_->mode_valid && saved_->buffer_id) {
        consoleFrame.buffer = saved_->buffer_id;
        consoleFrame.x = saved_->x;
        consoleFrame.y = saved_->y;
        consoleFrame.mode = saved_->mode;
    }
    consoleFrameArmed = true;
    SetScreenRestore(PutConsoleFrameBack, device_.fd);
}

void KmsScreen::Restore()
{
    if (std::exchange(shown_, false))
        PutConsoleFrameBack();
    consoleFrameArmed = false;
}

void KmsScreen::Suspend()
{
    suspended_ = true;
    if (!seat_->Managed())
        drmDropMaster(device_.fd);
}

void KmsScreen::Resume()
{
    if (!seat_->Managed())
        drmSetMaster(device_.fd);
    suspended_ = false;
}

// The connector's modes as the kernel finds them once it was told of a change; the program
// follows the one it would have set at the start. Only the device's master makes the kernel look
// at the connector again, so a change while another terminal is in front waits for the return.
bool KmsScreen::FollowChange()
{
    if (hotplug_ && hotplug_->Take())
        changePending_ = true;
    if (!changePending_ || suspended_)
        return false;
    changePending_ = false;
    drmModeConnectorPtr connector = drmModeGetConnector(device_.fd, connector_);
    if (!connector)
        return false;
    std::vector<bool> preferred;
    for (int m = 0; m < connector->count_modes; ++m)
        preferred.push_back(connector->modes[m].type & DRM_MODE_TYPE_PREFERRED);
    const auto index = connector->connection == DRM_MODE_CONNECTED ? ModeToSet(preferred) : std::nullopt;
    const drmModeModeInfo mode = index ? connector->modes[*index] : mode_;
    if (index && connector->mmWidth)
        widthMillimetres_ = connector->mmWidth;
    drmModeFreeConnector(connector);
    if (SameMode(mode, mode_))
        return false;
    auto buffer = std::make_unique<DumbBuffer>();
    if (buffer->Create(device_.fd, mode.hdisplay, mode.vdisplay))
        return false;
    // The old frame stays on the CRTC until the new one replaces it, so that nothing goes black,
    // and every frame stays until then, since the form may still hold any of them.
    retired_.push_back(std::move(buffer_));
    buffer_ = std::move(buffer);
    mode_ = mode;
    return true;
}

void KmsScreen::Close()
{
    Restore();
    if (device_.fd >= 0)
        ClearScreenRestore();
    retired_.clear();
    buffer_.reset();
    hotplug_.reset();
    if (saved_)
        drmModeFreeCrtc(saved_);
    saved_ = nullptr;
    if (device_.fd >= 0 && seat_)
        seat_->CloseDevice(device_);
    device_ = {};
}

}
