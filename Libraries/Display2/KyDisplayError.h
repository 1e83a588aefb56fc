#pragma once
// What can fail in a display, by our own names, and the one line that reports it.
#include <cstdint>

class CLogFile;

enum LDisplayError : int32_t {
    KYDISP_OK = 0,
    KYDISP_INVALIDRECT = 1,        // a rectangle leaves a surface
    KYDISP_INVALIDPARAMS = 2,      // a missing or wrong argument
    KYDISP_OUTOFMEMORY = 3,        // a surface could not be allocated
    KYDISP_OUTOFVIDEOMEMORY = 4,   // the video-memory budget is spent
    KYDISP_SURFACEBUSY = 5,        // a surface is locked already
    KYDISP_NOCOLORKEY = 6,         // a surface has no colour key
    KYDISP_INVALIDMODE = 7,        // a display mode the display does not offer
    KYDISP_NOWINDOW = 8,           // no window, or one that cannot be drawn into
    KYDISP_PRESENTFAILED = 9,      // the window refused the picture
    KYDISP_UNSUPPORTEDFORMAT = 10, // a pixel format the display cannot draw
};

// The name of a code ("INVALIDRECT"); "Unknown error" for any other value.
const char* GetDisplayErrorName(int32_t code);

// Writes "%s %s %d %s" (the code's name, the source file, the line, `extra` or "") to the log; nothing
// without a log.
void ReportDisplayError(CLogFile* log, int32_t code, const char* file, int line, const char* extra = nullptr);
