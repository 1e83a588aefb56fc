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

// Whether the system interpreter /usr/bin/python3 has a module (the Debian python3-* packages
// belong to it); the tests that need one skip otherwise.
bool HavePython(const std::string& module);
// Runs a script with the system interpreter from `folder` and returns its output; the exit status
// goes to `status`.
std::string RunPython(const std::string& folder, const std::string& script, const std::string& args,
                      int& status);
// Every record of a dBASE table as Debian's python3-dbfread sees it, one line each, values joined by
// '|' in Python's text form (None for an empty number or logical), then "deleted: n" with the
// deleted records it found. A failing reader fails the calling test.
std::string DumpWithDbfread(const std::string& folder, const std::string& path);

// The source and build trees this test program was built from (the environment variables
// KY_SOURCE_DIR and KY_BINARY_DIR override them).
std::string SourceDir();
std::string BinaryDir();

} // namespace kytest

// Skips the calling test when /usr/bin/python3 lacks the module.
#define KY_REQUIRE_PYTHON(module)                                                                            \
    if (!kytest::HavePython(module))                                                                         \
    GTEST_SKIP() << "/usr/bin/python3 lacks the module " module " (Debian package python3-" module ")"
