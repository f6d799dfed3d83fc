#pragma once
// The program under a compositor on Xvfb, as a user goes through it: started in the
// compositor's session, stepped by Space and a click in turn (the X server's own input on the
// output's window), the output read back from the X server at every step.

#include "harness/CompositorOnXvfb.h"

namespace wayland_test {

// Starts the program and checks that it shows red first and then the screen after each of
// `advances` steps, exact on every device pixel of the output (the X screen, of device size);
// that Escape ends it with status 0; and that it prints nothing. Fails the test (fatally at a
// screen not shown) otherwise: call it under ASSERT_NO_FATAL_FAILURE.
void ExpectRingThenEscape(CompositorOnXvfb& compositor, window_test::ScreenSize device, long advances);

} // namespace wayland_test
