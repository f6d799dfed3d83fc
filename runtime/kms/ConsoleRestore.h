#pragma once

namespace runtime {

// The one way the text console is given back, whichever way the program ends: its own release,
// exit() from anywhere, std::terminate, a fatal signal, and, for a death where nothing in the
// process runs (SIGKILL, the OOM killer), a small guardian process that outlives it. Every route
// runs RestoreConsole's one sequence; it uses only numbers saved when the console was taken and
// ioctls, so that it is safe inside a signal handler and in the guardian.
//
// The sequence: the screen's part first (the console's own frame back on the display), the
// keyboard mode given back, switching back in the kernel's hands (VT_AUTO), and text mode last,
// so that a console that shows its text again has its keyboard too. A
// terminal whose descriptor was hung up (the session's leader gone) is opened again by its
// device, /dev/ttyN, never by /dev/tty, which a process no longer has once its session is gone.

// The screen's part of the sequence: async-signal-safe, from what it keeps in memory of its own,
// through the device open on `deviceFd`, which the guardian keeps open too. Set before the
// restore is armed, so that the guardian has it; cleared when the screen is closed.
void SetScreenRestore(void (*restore)(), int deviceFd);
void ClearScreenRestore();

// Arms the restore of virtual terminal `number`, open on `terminalFd`, to `keyboardMode`, and
// starts the guardian; the handlers are installed once a process.
void ArmConsoleRestore(int terminalFd, int number, int keyboardMode);
// Gives the console back if it is armed, and disarms; idempotent, async-signal-safe.
void RestoreConsole();
// After RestoreConsole on the ordinary way out: waits for the guardian to end.
void ReapConsoleGuardian();

}
