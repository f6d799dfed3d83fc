#include "harness/VncServer.h"

#include "harness/DisplayFd.h"

#include <signal.h>

#include <stdexcept>

namespace window_test {

namespace {

constexpr const char* xvncPath = "/usr/bin/Xvnc";

} // namespace

VncServer::VncServer(ScreenSize size)
{
    ChildSetup setup;
    // The viewer's socket in the test's own folder, no TCP port, no password; -displayfd takes a
    // free display number, as for the tests' Xvfb.
    setup.command = { xvncPath, "-geometry", Describe(size), "-depth", "24", "-rfbport", "-1", "-rfbunixpath",
        folder_.Path() + "/viewer", "-SecurityTypes", "None", "-nolisten", "tcp", "-noreset" };
    setup.environment = EnvironmentWithout({});
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    auto started = StartXServer("Xvnc", setup, [&] { return Log(); });
    process_ = std::move(started.process);
    display_number_ = started.displayNumber;
}

VncServer::~VncServer()
{
    viewer_.reset();
    process_->Stop(SIGTERM);
}

void VncServer::ResizeDesktopFromViewer(ScreenSize size)
{
    if (!viewer_) {
        // Xvnc listens before it takes X clients, which it said it does.
        viewer_ = std::make_unique<RfbViewer>(folder_.Path() + "/viewer", "Xvnc", patience);
        viewer_->SetEncodings({ rfb::rawEncoding, rfb::extendedDesktopSize });
        viewer_->RequestUpdate(false);
        (void)viewer_->ReadLayout(false); // the first update says which screens the desktop has
    }
    viewer_->AskForDesktopSize(size);
    viewer_->RequestUpdate(true);
    if (const unsigned status = viewer_->ReadLayout(true); status != 0)
        throw std::runtime_error(
            "Xvnc refused the desktop size " + Describe(size) + " (status " + std::to_string(status) + ")");
}

} // namespace window_test
