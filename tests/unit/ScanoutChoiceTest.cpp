#include "runtime/kms/ScanoutChoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using runtime::ChooseScanout;
using runtime::ConnectorState;
using runtime::CrtcState;
using runtime::ScanoutChoice;

ConnectorState Connected(std::optional<std::size_t> crtc, std::uint32_t possible, std::vector<bool> preferred)
{
    return { .connected = true, .crtc = crtc, .possibleCrtcs = possible, .modesPreferred = std::move(preferred) };
}

ConnectorState Disconnected(std::optional<std::size_t> crtc = std::nullopt)
{
    return { .connected = false, .crtc = crtc, .possibleCrtcs = 0b11, .modesPreferred = { true } };
}

constexpr CrtcState on { .active = true };
constexpr CrtcState off { .active = false };

ScanoutChoice Current(std::size_t connector, std::size_t crtc) { return { connector, crtc, true, 0 }; }
ScanoutChoice Mode(std::size_t connector, std::size_t crtc, std::size_t mode)
{
    return { connector, crtc, false, mode };
}

TEST(ScanoutChoice, TheConnectorTheConsoleShowsAtItsModeElseAPreferredMode)
{
    const struct {
        const char* what;
        std::vector<ConnectorState> connectors;
        std::vector<CrtcState> crtcs;
        std::optional<ScanoutChoice> expected;
    } cases[] = {
        { "one monitor, shown", { Connected(0, 0b1, { true, false }) }, { on }, Current(0, 0) },
        { "the shown one after an unplugged one", { Disconnected(), Connected(1, 0b11, { false, true }) }, { off, on },
            Current(1, 1) },
        { "two shown: the first", { Connected(1, 0b11, { true }), Connected(0, 0b11, { true }) }, { on, on },
            Current(0, 1) },
        { "a shown one before one on a dark CRTC", { Connected(0, 0b11, { true }), Connected(1, 0b11, { true }) },
            { off, on }, Current(1, 1) },
        { "nothing shown: the preferred mode on its own CRTC", { Connected(1, 0b11, { false, false, true }) },
            { off, off }, Mode(0, 1, 2) },
        { "nothing shown, no CRTC: the first free one it can use",
            { Connected(0, 0b01, { true }), Connected(std::nullopt, 0b11, { true }) }, { off, off }, Mode(0, 0, 0) },
        { "no CRTC, the one it could use taken by another monitor",
            { Disconnected(), Connected(0, 0b1, {}), Connected(std::nullopt, 0b11, { false, true }) }, { off, off },
            Mode(2, 1, 1) },
        { "no preferred mode: the first", { Connected(std::nullopt, 0b1, { false, false }) }, { off }, Mode(0, 0, 0) },
        { "a monitor without modes is passed over",
            { Connected(std::nullopt, 0b1, {}), Connected(std::nullopt, 0b10, { true }) }, { off, off },
            Mode(1, 1, 0) },
        { "a CRTC index past the end is no CRTC", { Connected(5, 0b1, { true }) }, { on }, Mode(0, 0, 0) },
        { "no CRTC it can use", { Connected(std::nullopt, 0b100, { true }) }, { off, off }, std::nullopt },
        { "a dark CRTC still driving an unplugged connector is free",
            { Disconnected(0), Connected(std::nullopt, 0b1, { true }) }, { off }, Mode(1, 0, 0) },
        { "nothing connected", { Disconnected(0), Disconnected(1) }, { on, on }, std::nullopt },
        { "no connectors at all", {}, { off }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseScanout(c.connectors, c.crtcs), c.expected);
    }
}

}
