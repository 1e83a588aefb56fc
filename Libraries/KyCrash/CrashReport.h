#pragma once
// The crash report: when the game dies of a fault, a plain-text description of the fault is appended
// to "<program name>.crash.txt" in the game folder, then the fault takes its normal course.
#include "PlatformCrash/KyCrashEvent.h"

#include <string>
#include <string_view>

// The filter of the program's outermost guards: when enabled and armed, appends the report of the
// crash to the report file. Always answers EXCEPTION_CONTINUE_SEARCH: the crash is never swallowed.
// Safe inside a signal handler.
int CrashReportFilter(const ky::CrashEvent* info, bool enabled);
// The same filter under the name the server's loop uses.
int WriteCrashReport(const ky::CrashEvent* info, bool enabled);

// Whether a command line leaves the report on: a copy of at most 255 characters, upper-cased, must not
// contain "-NOCRASH".
bool CrashReportEnabled(std::string_view commandLine);

// The report file of a game folder: "<program name>.crash.txt" in it. An empty program name stands
// for the name of the running program file.
std::string CrashReportPath(std::string_view gameFolder, std::string_view programName = {});

// Arms the report: remembers the report file (made absolute, so a later change of the working folder
// does not move it) and takes over the crash signals. The file is only created when a crash happens.
// False when the path is too long or the signals could not be taken over.
bool CrashReportArm(std::string_view reportPath);
// The entry point's rule: arms unless the command line says "-NOCRASH"; false when not armed.
bool CrashReportArm(std::string_view reportPath, std::string_view commandLine);
// Gives the crash signals back and forgets the report file.
void CrashReportDisarm();
// The report file while armed, else empty.
std::string CrashReportArmedPath();
