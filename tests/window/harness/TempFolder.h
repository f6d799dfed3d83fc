#pragma once
// A folder of the test's own in the temporary folder (a server's sockets, a configuration),
// removed with all that is in it.

#include <string>

namespace window_test {

class TempFolder {
public:
    // Makes PARENT/displaytest-NAME-XXXXXX, in TMPDIR unless a parent is given. Throws
    // std::runtime_error if it cannot.
    explicit TempFolder(const std::string& name, const std::string& parent = {});
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::string& Path() const { return path_; }

private:
    std::string path_;
};

} // namespace window_test
