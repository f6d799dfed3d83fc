#pragma once

#include <stdexcept>
#include <string>

namespace runtime {

// Raised by a property change or drawing call the runtime cannot carry out.
// The program catches none; the entry point reports it as one line.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(const std::string& operation, const std::string& reason)
        : std::runtime_error(operation + ": " + reason)
    {
    }
    ~RuntimeError() override;
};

// Thrown by End to unwind the program from wherever it was called.
// Deliberately not a std::exception, so no generic handler swallows it.
struct ProgramEnded { };

}
