/*
 * Wraps files, temporary folders and shell commands for the tests. The program and Python helpers
 * all end in RunCommand, which folds a command's end into one number, so zero is the only success
 * they test for. Reads and writes throw when the file cannot be opened.
 */
#include "KyTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>

namespace kytest {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kytest-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    m_path = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor; what
    // could not be removed stays behind.
    std::filesystem::remove_all(m_path, ec);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
    auto b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

int RunCommand(const std::string& command, std::string* out) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    // Reads to the end of the output before pclose, so a command that prints more than the pipe
    // holds can finish.
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (out) *out = text;
    if (status == -1) return -1;
    // A shell ended by a signal answers 128 plus its number, as shells report it: SIGKILL, 9,
    // gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool HaveProgram(const std::string& name) {
    return RunCommand("command -v " + name + " >/dev/null") == 0;
}

bool HavePython(const std::string& module) {
    return RunCommand("/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1") == 0;
}

std::string RunPython(const std::string& folder, const std::string& script, const std::string& args,
                      int& status) {
    // Each call overwrites the script of the one before in the same folder. `args` reaches the
    // shell unquoted, so its spaces separate arguments.
    const std::string path = folder + "/script.py";
    WriteText(path, script);
    std::string out;
    status = RunCommand("/usr/bin/python3 " + path + " " + args, &out);
    return out;
}

std::string DumpWithDbfread(const std::string& folder, const std::string& path) {
    static const char* const kScript = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='latin-1', load=True)
for r in t.records:
    print('|'.join(str(v) for v in r.values()))
print('deleted: %d' % len(t.deleted))
)";
    int status = 0;
    std::string out = RunPython(folder, kScript, path, status);
    // Fails the test without stopping it; the caller still gets the output, error text included.
    EXPECT_EQ(status, 0) << out;
    return out;
}

std::string SourceDir() {
    const char* s = std::getenv("KY_SOURCE_DIR");
    // A variable set to an empty text counts as unset, and the path built into the program is
    // used.
    return s && *s ? s : KY_TEST_SOURCE_DIR;
}

std::string BinaryDir() {
    const char* s = std::getenv("KY_BINARY_DIR");
    return s && *s ? s : KY_TEST_BINARY_DIR;
}

} // namespace kytest
