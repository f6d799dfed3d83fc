#include "ServiceOnBus.h"

#include <stdexcept>

namespace sessionbus_test {

using namespace window_test;

ServiceOnBus::ServiceOnBus(
    const std::vector<std::string>& command, const std::vector<std::string>& buses, const std::string& ready)
{
    std::vector<std::string> environment
        = EnvironmentWithout({ "DBUS_SESSION_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS", "DISPLAY" });
    environment.insert(environment.end(), buses.begin(), buses.end());
    process_ = std::make_unique<ChildProcess>(ChildSetup {
        .command = command, .environment = environment, .stdout_fd = lines_.Fd(), .stderr_fd = lines_.Fd() });
    if (!Saw(ready))
        throw std::runtime_error(command.back() + " never came up: " + Lines());
}

testing::AssertionResult ServiceOnBus::Saw(const std::string& text)
{
    if (WaitUntil([&] { return Lines().find(text) != std::string::npos; }))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the service never said \"" << text << "\"; it said:\n" << Lines();
}

} // namespace sessionbus_test
