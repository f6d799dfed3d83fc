#include "harness/ProgramOnKwinTouch.h"

#include "harness/ExpectedScreens.h"
#include "harness/TestUser.h"

#include <sstream>

namespace wayland_test {

using namespace window_test;

ProgramOnKwinTouch::ProgramOnKwinTouch(
    ScreenSize logical, const std::string& scale, ScreenSize device, KwinClient client)
    : kwin(logical, scale, client == KwinClient::x11)
    , touchScreen(kwin.PlugTouchScreen())
    , program(AsTestUser({}), client == KwinClient::x11 ? kwin.ProgramEnvironmentOnX11() : kwin.ProgramEnvironment())
    , device_(device)
{
}

testing::AssertionResult ProgramOnKwinTouch::Touch(const char* verb, int id, double x, double y)
{
    std::ostringstream line;
    line << verb << ' ' << id << ' ' << x << ' ' << y;
    return kwin.Touch(line.str());
}

testing::AssertionResult ProgramOnKwinTouch::Up(int id) { return kwin.Touch("up " + std::to_string(id)); }

testing::AssertionResult ProgramOnKwinTouch::WaitForScreen(long advances)
{
    const ScreenCheck check = ScreenAfter(advances, device_);
    ScreenImage shown;
    testing::AssertionResult seen = testing::AssertionFailure();
    if (WaitUntil([&] { return !program.IsRunning() || (seen = check(shown = kwin.Capture())); })
        && program.IsRunning())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not the screen after " << advances << " advances: " << seen.message()
                                       << SaveForInspection(shown) << program.Output();
}

testing::AssertionResult ProgramOnKwinTouch::KeepsScreen(long advances, milliseconds period)
{
    return KeepsScreenOf(
        program, [this] { return kwin.Capture(); }, ScreenAfter(advances, device_), period);
}

} // namespace wayland_test
