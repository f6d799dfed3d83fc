#include "runtime/kms/KmsScreen.h"

#include "runtime/Twips.h"
#include "runtime/kms/ScanoutChoice.h"

#include <algorithm>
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
    // card0 before card1 before card10.
    std::sort(paths.begin(), paths.end(),
        [](const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() < b.size() : a < b; });
    return paths;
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
        if (Choose(device_.fd)) {
            seat.CloseDevice(device_);
            device_ = {};
            continue;
        }
        if (auto error = buffer_.Create(device_.fd, mode_.hdisplay, mode_.vdisplay)) {
            Close();
            return OpenFailure { .reason = *error };
        }
        return std::nullopt;
    }
    if (denied)
        return OpenFailure { .reason = "permission denied on the graphics device", .refused = true };
    if (busy)
        return OpenFailure { .reason = "the graphics device is in use by another program", .refused = true };
    if (!anyDevice)
        return OpenFailure { .reason = "the console has no graphics device" };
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
    if (drmModeSetCrtc(device_.fd, crtc_, buffer_.FramebufferId(), 0, 0, &connector_, 1, &mode_) != 0)
        return std::string("the graphics device cannot show the frame: ") + std::strerror(errno);
    shown_ = true;
    return std::nullopt;
}

void KmsScreen::Flush()
{
    // ENOSYS from drivers that scan out of the buffer itself; nothing else can be done about
    // another failure, and the frame is in the buffer either way.
    (void)drmModeDirtyFB(device_.fd, buffer_.FramebufferId(), nullptr, 0);
}

void KmsScreen::Restore()
{
    if (!std::exchange(shown_, false) || !saved_)
        return;
    if (saved_->mode_valid && saved_->buffer_id)
        drmModeSetCrtc(
            device_.fd, saved_->crtc_id, saved_->buffer_id, saved_->x, saved_->y, &connector_, 1, &saved_->mode);
    else
        drmModeSetCrtc(device_.fd, crtc_, 0, 0, 0, nullptr, 0, nullptr);
}

void KmsScreen::Close()
{
    Restore();
    buffer_.Destroy();
    if (saved_)
        drmModeFreeCrtc(saved_);
    saved_ = nullptr;
    if (device_.fd >= 0 && seat_)
        seat_->CloseDevice(device_);
    device_ = {};
}

}
