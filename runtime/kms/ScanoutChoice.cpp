#include "runtime/kms/ScanoutChoice.h"

namespace runtime {

namespace {

bool CrtcTaken(std::span<const ConnectorState> connectors, std::size_t crtc)
{
    for (const ConnectorState& connector : connectors) {
        if (connector.connected && connector.crtc == crtc)
            return true;
    }
    return false;
}

std::optional<std::size_t> CrtcFor(
    const ConnectorState& connector, std::span<const ConnectorState> connectors, std::size_t crtcCount)
{
    if (connector.crtc && *connector.crtc < crtcCount)
        return connector.crtc;
    for (std::size_t crtc = 0; crtc < crtcCount && crtc < 32; ++crtc) {
        if ((connector.possibleCrtcs >> crtc & 1) && !CrtcTaken(connectors, crtc))
            return crtc;
    }
    return std::nullopt;
}

}

std::optional<std::size_t> ModeToSet(const std::vector<bool>& modesPreferred)
{
    if (modesPreferred.empty())
        return std::nullopt;
    for (std::size_t m = 0; m < modesPreferred.size(); ++m) {
        if (modesPreferred[m])
            return m;
    }
    return 0;
}

std::optional<ScanoutChoice> ChooseScanout(std::span<const ConnectorState> connectors, std::span<const CrtcState> crtcs)
{
    for (std::size_t i = 0; i < connectors.size(); ++i) {
        const ConnectorState& connector = connectors[i];
        if (connector.connected && connector.crtc && *connector.crtc < crtcs.size() && crtcs[*connector.crtc].active)
            return ScanoutChoice { .connector = i, .crtc = *connector.crtc };
    }
    for (std::size_t i = 0; i < connectors.size(); ++i) {
        const ConnectorState& connector = connectors[i];
        const auto mode = ModeToSet(connector.modesPreferred);
        if (!connector.connected || !mode)
            continue;
        const auto crtc = CrtcFor(connector, connectors, crtcs.size());
        if (!crtc)
            continue;
        return ScanoutChoice { .connector = i, .crtc = *crtc, .currentMode = false, .modeIndex = *mode };
    }
    return std::nullopt;
}

}
