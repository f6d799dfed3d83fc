#pragma once
// Who runs the compositor and the program under test. sway refuses to run as root, so a test
// run as root hands them, and the folders they use, to the unprivileged user nobody.

#include "harness/TempFolder.h"

#include <string>
#include <vector>

namespace wayland_test {

// The command, run as the test user: as it is when the tests are not root, behind setpriv when they are.
[[nodiscard]] std::vector<std::string> AsTestUser(const std::vector<std::string>& command);

// Makes path the test user's own. Throws std::runtime_error if it cannot.
void GiveToTestUser(const std::string& path);

// A new private folder of the test user's, /tmp/displaytest-NAME-XXXXXX (TMPDIR may be closed
// to that user), e.g. for a compositor's XDG_RUNTIME_DIR; removed with what is in it.
class TestUserFolder : public window_test::TempFolder {
public:
    // Throws std::runtime_error if it cannot be made.
    explicit TestUserFolder(const std::string& name);
};

// A copy of file in folder (one of the test user's), which that user may run whatever the
// folders above the original are open to, and which carries no file capability. Returns its path.
[[nodiscard]] std::string CopyForTestUser(const std::string& file, const std::string& folder);

} // namespace wayland_test
