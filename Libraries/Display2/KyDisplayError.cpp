/*
 * Turns a display error code into its name by using the code as an index into a table, and writes
 * one formatted line about a failure to the caller's log.
 */
#include "Display2/KyDisplayError.h"

#include "KyFile/CLogFile.h"

#include <cstdio>
#include <cstring>

const char* GetDisplayErrorName(int32_t code) {
    // The position is the code, so the order must follow LDisplayError from 0 to 10.
    static const char* const names[] = {
        "OK",         "INVALIDRECT", "INVALIDPARAMS", "OUTOFMEMORY",   "OUTOFVIDEOMEMORY", "SURFACEBUSY",
        "NOCOLORKEY", "INVALIDMODE", "NOWINDOW",      "PRESENTFAILED", "UNSUPPORTEDFORMAT"};
    if (code < 0 || code >= static_cast<int32_t>(sizeof names / sizeof names[0])) return "Unknown error";
    return names[code];
}

void ReportDisplayError(CLogFile* log, int32_t code, const char* file, int line, const char* extra) {
    if (!log) return;
    // The name is cut to 255 characters, as the line format expects.
    char name[256];
    std::snprintf(name, sizeof name, "%s", GetDisplayErrorName(code));
    char text[1024];
    std::snprintf(text, sizeof text, "%s %s %d %s", name, file ? file : "", line, extra ? extra : "");
    log->Write(text);
}
