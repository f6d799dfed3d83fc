#include "runtime/sessionbus/SessionBusAddress.h"

#include <sys/stat.h>

#include <string_view>

namespace runtime::sessionbus {

std::optional<SessionBusAddress> FindSessionBus(const char* addressVariable, const char* runtimeDirectory)
{
    if (addressVariable && *addressVariable) {
        if (std::string_view(addressVariable).find("autolaunch:") != std::string_view::npos)
            return std::nullopt;
        return SessionBusAddress { addressVariable, {} };
    }
    if (!runtimeDirectory || *runtimeDirectory != '/')
        return std::nullopt;
    std::string socket = std::string(runtimeDirectory) + "/bus";
    struct stat status { };
    if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return std::nullopt;
    return SessionBusAddress { {}, std::move(socket) };
}

}
