#include "runtime/RuntimeError.h"

namespace runtime {

// Out of line, so that the class's type information is the program's alone: the host modules
// raise it and the program catches it by that one type.
RuntimeError::~RuntimeError() = default;

}
