#pragma once
// A ready game folder of the sample data set in a new folder under /tmp, for programs that need the
// sample world without a build tree (fuzz targets, benchmarks): its tables written, its global data
// loaded into the process, its sample scenario file and its scenario tables written. The folder goes with the
// object; the loaded global data stays. No table of the folder stays open once it is built: what a
// program changes in a table there is read again by the next user of the tables.
#include <string>

class CSampleGameFolder {
public:
    CSampleGameFolder() = default;
    ~CSampleGameFolder();
    CSampleGameFolder(const CSampleGameFolder&) = delete;
    CSampleGameFolder& operator=(const CSampleGameFolder&) = delete;

    // Makes "/tmp/<prefix>_XXXXXX" and builds the game in it, in a process whose global data is not
    // loaded yet. False with the reason in `error`.
    bool Build(const std::string& prefix, std::string& error);

    const std::string& Path() const { return m_path; }
    // Its sample scenario file and the folder of its scenario tables.
    std::string SampleFile() const;
    std::string ScensPath() const;

private:
    std::string m_path;
};
