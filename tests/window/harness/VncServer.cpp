#include "harness/VncServer.h"

#include "harness/DisplayFd.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace window_test {

namespace {

constexpr const char* xvncPath = "/usr/bin/Xvnc";

} // namespace

VncServer::VncServer(ScreenSize size)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "displaytest-xvnc-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder for Xvnc's socket");
    folder_ = pattern;

    ChildSetup setup;
    // The viewer's socket in the test's own folder, no TCP port, no password; -displayfd takes a
    // free display number, as for the tests' Xvfb.
    setup.command = { xvncPath, "-geometry", Describe(size), "-depth", "24", "-rfbport", "-1", "-rfbunixpath",
        folder_ + "/viewer", "-SecurityTypes", "None", "-nolisten", "tcp", "-noreset" };
    setup.environment = EnvironmentWithout({});
    setup.stdout_fd = log_.Fd();
    setup.stderr_fd = log_.Fd();
    try {
        auto started = StartXServer("Xvnc", setup, [&] { return Log(); });
        process_ = std::move(started.process);
        display_number_ = started.displayNumber;
    } catch (...) {
        std::filesystem::remove_all(folder_);
        throw;
    }
}

VncServer::~VncServer()
{
    viewer_.reset();
    process_->Stop(SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void VncServer::ResizeDesktopFromViewer(ScreenSize size)
{
    if (!viewer_) {
        // Xvnc listens before it takes X clients, which it said it does.
        viewer_ = std::make_unique<RfbViewer>(folder_ + "/viewer", "Xvnc", patience);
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
