#include "harness/TestUser.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace wayland_test {

namespace {

constexpr const char* testUser = "nobody";

bool RunAsRoot() { return geteuid() == 0; }

} // namespace

std::vector<std::string> AsTestUser(const std::vector<std::string>& command)
{
    if (!RunAsRoot())
        return command;
    // The parent-death signal is cleared by the change of user; ask for it again after it.
    std::vector<std::string> wrapped { "/usr/bin/setpriv", std::string("--reuid=") + testUser, "--regid=nogroup",
        "--clear-groups", "--pdeathsig=SIGTERM", "--" };
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

void GiveToTestUser(const std::string& path)
{
    if (!RunAsRoot())
        return;
    const passwd* user = getpwnam(testUser);
    if (!user)
        throw std::runtime_error(std::string("no user ") + testUser + " to run the compositor as");
    if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
        throw std::runtime_error("chown " + path + ": " + std::strerror(errno));
}

TestUserFolder::TestUserFolder(const std::string& name)
    : TempFolder(name, "/tmp")
{
    GiveToTestUser(Path());
}

std::string CopyForTestUser(const std::string& file, const std::string& folder)
{
    namespace fs = std::filesystem;
    const std::string copy = folder + "/" + fs::path(file).filename().string();
    fs::copy_file(file, copy);
    fs::permissions(copy,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    return copy;
}

} // namespace wayland_test
