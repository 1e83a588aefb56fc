#pragma once
// A child process a test (or a benchmark) drives through its standard input and reads through its
// standard output, one line at a time. Reading waits for the next line, bounded only by
// kytest::kEventBound so that a test whose event never comes ends. The destructor kills and reaps a
// child that is still running. Header-only, so that benchmarks can use it as well.
#include "TestSupport/KyTestWait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace kytest {

class ChildProcess {
public:
    // Starts `program` with `args`; Ok() tells whether it started.
    ChildProcess(const std::string& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Ok() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // Writes a command line.
    bool Command(const std::string& line);
    // Ends the child's input (the peer then quits).
    void CloseInput();
    // The next line; false at the end of the output or past the bound.
    bool ReadLine(std::string& line);
    // Reads lines until one starts with `prefix`, which it gives; false when none came. The lines
    // passed over are kept in Skipped().
    bool WaitFor(const std::string& prefix, std::string* line = nullptr);
    const std::vector<std::string>& Skipped() const { return m_skipped; }
    // Every line read so far, for failure messages.
    std::string Transcript() const;

    void Signal(int signal);
    // Waits for the child to end; its wait status.
    int Reap();

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_skipped;
    bool m_reaped = false;
    int m_status = 0;
};

inline ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
    m_pid = pid;
    // A child that ends must not end the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
}

inline ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        Reap();
    }
    if (m_in >= 0) close(m_in);
    if (m_out >= 0) close(m_out);
}

inline bool ChildProcess::Command(const std::string& line) {
    if (m_in < 0) return false;
    std::string text = line + "\n";
    size_t at = 0;
    while (at < text.size()) {
        ssize_t w = write(m_in, text.data() + at, text.size() - at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        at += size_t(w);
    }
    return true;
}

inline void ChildProcess::CloseInput() {
    if (m_in >= 0) close(m_in);
    m_in = -1;
}

inline bool ChildProcess::ReadLine(std::string& line) {
    const auto until = std::chrono::steady_clock::now() + kytest::kEventBound;
    for (;;) {
        size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            m_lines.push_back(line);
            return true;
        }
        if (m_out < 0) return false;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{m_out, POLLIN, 0};
        int r = poll(&p, 1, int(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buffer[65536];
        ssize_t n = read(m_out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(m_out);
            m_out = -1;
            continue;
        }
        m_pending.append(buffer, size_t(n));
    }
}

inline bool ChildProcess::WaitFor(const std::string& prefix, std::string* found) {
    m_skipped.clear();
    std::string line;
    while (ReadLine(line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            if (found) *found = line;
            return true;
        }
        m_skipped.push_back(line);
    }
    return false;
}

inline std::string ChildProcess::Transcript() const {
    std::string text;
    // The last lines are the telling ones.
    size_t from = m_lines.size() > 40 ? m_lines.size() - 40 : 0;
    for (size_t i = from; i < m_lines.size(); ++i)
        text += m_lines[i] + "\n";
    return text;
}

inline void ChildProcess::Signal(int signal) {
    if (m_pid > 0 && !m_reaped) kill(m_pid, signal);
}

inline int ChildProcess::Reap() {
    if (m_pid <= 0 || m_reaped) return m_status;
    while (waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    return m_status;
}

// The value of `key=` in a line ("READY port=5 listing=6"), or -1.
long LineField(const std::string& line, const std::string& key);
inline long LineField(const std::string& line, const std::string& key) {
    size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return -1;
    return std::strtol(line.c_str() + at + key.size() + 2, nullptr, 10);
}

} // namespace kytest
