#pragma once
// A log sink for the display tests: it keeps every line written to it instead of writing a file.
#include "KyFile/CLogFile.h"

#include <string>
#include <vector>

namespace kytest {

class RecordingLog : public CLogFile {
public:
    RecordingLog() : CLogFile(nullptr) {}
    void Write(const char* line) override { lines.emplace_back(line ? line : ""); }
    // The lines that contain `text`.
    int Count(const std::string& text) const {
        int n = 0;
        for (const std::string& l : lines)
            n += l.find(text) != std::string::npos;
        return n;
    }

    std::vector<std::string> lines;
};

} // namespace kytest
