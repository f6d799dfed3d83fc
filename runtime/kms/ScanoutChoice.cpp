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

std::optional<ScanoutChoice> ChooseScanout(std::span<const ConnectorState> connectors, std::span<const CrtcState> crtcs)
{
    for (std::size_t i = 0; i < connectors.size(); ++i) {
        const ConnectorState& connector = connectors[i];
        if (connector.connected && connector.crtc && *connector.crtc < crtcs.size() && crtcs[*connector.crtc].active)
            return ScanoutChoice { .connector = i, .crtc = *connector.crtc };
    }
    for (std::size_t i = 0; i < connectors.size(); ++i) {
        const ConnectorState& connector = connectors[i];
        if (!connector.connected || connector.modesPreferred.empty())
            continue;
        const auto crtc = CrtcFor(connector, connectors, crtcs.size());
        if (!crtc)
            continue;
        std::size_t mode = 0;
        for (std::size_t m = 0; m < connector.modesPreferred.size(); ++m) {
            if (connector.modesPreferred[m]) {
                mode = m;
                break;
            }
        }
        return ScanoutChoice { .connector = i, .crtc = *crtc, .currentMode = false, .modeIndex = mode };
    }
    return std::nullopt;
}

}
