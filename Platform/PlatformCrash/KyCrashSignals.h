#pragma once
// Catches the signals that end a process on a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP and
// SIGABRT), lets one handler describe the crash, then restores the default action and raises the
// signal again so the process ends as it would have without us.
#include "PlatformCrash/KyCrashEvent.h"

namespace ky {

// Runs on the crashing thread inside the signal handler; everything it does must be safe there.
// Only the first crash of the process reaches it: a second thread that crashes meanwhile waits for
// the first report (the process ends when it is done); a fault inside the handler itself ends the
// process at once.
using CrashHandler = void (*)(const CrashEvent& event);

// Installs `handler` for the crash signals and gives the calling thread an alternate signal stack.
// Installing again replaces the handler. False when the signals could not be taken over (nothing
// is changed then).
bool InstallCrashHandler(CrashHandler handler);

// Gives the signals back the dispositions they had before InstallCrashHandler.
void RemoveCrashHandler();

// Gives the calling thread its own alternate signal stack, so that a crash caused by the thread
// overflowing its stack can still be reported. Every thread that wants that calls it once; the stack
// is released when the thread ends.
bool PrepareCrashStack();

} // namespace ky
