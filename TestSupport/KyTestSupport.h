#pragma once
// Small helpers shared by the test programs: temporary folders, whole-file reads and writes,
// running an outside tool.
#include <cstdint>
#include <string>
#include <vector>

namespace kytest {

// A fresh folder under the system's temporary folder, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    // The path of a name inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::vector<uint8_t> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
bool PathExists(const std::string& path);

// Runs a shell command; returns its exit status (-1 when it could not run). Output goes to `out` when given.
int RunCommand(const std::string& command, std::string* out = nullptr);
// Whether an outside program is on PATH.
bool HaveProgram(const std::string& name);

// The source and build trees this test program was built from (the environment variables
// KY_SOURCE_DIR and KY_BINARY_DIR override them).
std::string SourceDir();
std::string BinaryDir();

} // namespace kytest
