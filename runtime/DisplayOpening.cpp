#include "runtime/DisplayOpening.h"

#include <vector>

namespace runtime {

namespace {

// Written by the one thread that chooses the host, before the host starts.
std::vector<std::string>& Unopened()
{
    static std::vector<std::string> reasons;
    return reasons;
}

}

void NoteUnopenedDisplay(std::string reason) { Unopened().push_back(std::move(reason)); }

std::string CannotOpenLine(std::string_view reason)
{
    std::string line = "cannot open the display: ";
    for (const std::string& earlier : Unopened())
        line += earlier + "; ";
    line += reason;
    return line;
}

}
