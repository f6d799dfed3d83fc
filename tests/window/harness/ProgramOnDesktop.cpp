#include "harness/ProgramOnDesktop.h"

#include "harness/WindowControl.h"

namespace window_test {

std::string Describe(Manager manager) { return manager == Manager::Openbox ? "Openbox" : "NoWindowManager"; }

ProgramOnDesktop::ProgramOnDesktop(const DesktopSetup& setup)
    : server(setup.size, setup.server)
    , client(server.DisplayName())
{
    if (setup.manager == Manager::Openbox)
        manager.emplace(server.DisplayName());
    client.MovePointer(setup.size.width / 2, setup.size.height / 2);
    program = std::make_unique<ProgramUnderTest>(server.DisplayName(), setup.program);
}

std::optional<Window> ProgramOnDesktop::WaitForMappedWindow()
{
    std::optional<Window> window;
    if (!WaitUntil([&] { return (window = FindProgramWindow(client)) && IsMapped(client, *window); }))
        return std::nullopt;
    return window;
}

} // namespace window_test
