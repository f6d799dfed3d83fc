#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace runtime {

// What the choice of a screen needs to know of a DRM device, read from it once.
struct ConnectorState {
    bool connected = false;
    std::optional<std::size_t> crtc;  // the CRTC its encoder drives now, as an index into the CRTCs
    std::uint32_t possibleCrtcs = 0;  // bit i: CRTC i can drive it through one of its encoders
    std::vector<bool> modesPreferred; // one entry per mode the connector offers
};

struct CrtcState {
    bool active = false; // has a mode set: it is showing something
};

// The connector and CRTC to show the program on, and the mode: the CRTC's own when it is
// active, otherwise the connector's mode at `modeIndex`.
struct ScanoutChoice {
    std::size_t connector = 0;
    std::size_t crtc = 0;
    bool currentMode = true;
    std::size_t modeIndex = 0;

    bool operator==(const ScanoutChoice&) const = default;
};

// The connector the console is showing: the first connected one whose CRTC is active, at that
// CRTC's mode, so that the mode is never changed. Only where nothing is shown, the first
// connected connector with a mode, at its preferred mode (else its first), on its own CRTC or on
// the first free one that can drive it. Empty when no connector can be shown on.
// The mode a connector is shown at when the program sets one: its preferred mode, else its first.
// Empty when it offers none.
[[nodiscard]] std::optional<std::size_t> ModeToSet(const std::vector<bool>& modesPreferred);

[[nodiscard]] std::optional<ScanoutChoice> ChooseScanout(
    std::span<const ConnectorState> connectors, std::span<const CrtcState> crtcs);

}
