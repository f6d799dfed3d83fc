#pragma once
// A folder of the test's own in the temporary folder (a server's sockets, a configuration),
// removed with all that is in it.

#include <string>

namespace window_test {

class TempFolder {
public:
    // Makes TMPDIR/displaytest-NAME-XXXXXX. Throws std::runtime_error if it cannot.
    explicit TempFolder(const std::string& name);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace window_test
