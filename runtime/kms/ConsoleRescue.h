#pragma once

namespace runtime {

// The text console back from any exit the process can still run after it took the terminal:
// a fatal signal, exit() from anywhere, std::terminate. Only saved numbers and ioctls on a
// saved descriptor, so that it is safe inside a signal handler; and for a death by SIGKILL, where
// nothing in the process runs, a small guardian process that restores the terminal after it.
//
// Arms the rescue for the terminal `terminalFd`, whose keyboard mode was `keyboardMode`; the
// handlers are installed once per process.
void ArmConsoleRescue(int terminalFd, int keyboardMode);
// After the console has been put back the ordinary way.
void DisarmConsoleRescue();
// Text mode, the keyboard as it was, switching back in the kernel's hands; async-signal-safe.
void RescueConsole();

}
