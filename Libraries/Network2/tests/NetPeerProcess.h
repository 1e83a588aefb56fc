#pragma once
// A child process the network tests drive through its standard input and read through its
// standard output, one line at a time (the session peer, NetSessionPeer). Reading waits for the
// next line, bounded only by kytest::kEventBound so that a test whose event never comes ends. The
// destructor kills and reaps a child that is still running.
#include <sys/types.h>

#include <string>
#include <vector>

namespace net2test {

class NetPeerProcess {
public:
    // Starts `program` with `args`; Ok() tells whether it started.
    NetPeerProcess(const std::string& program, const std::vector<std::string>& args);
    ~NetPeerProcess();
    NetPeerProcess(const NetPeerProcess&) = delete;
    NetPeerProcess& operator=(const NetPeerProcess&) = delete;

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

// The value of `key=` in a line of the peer ("READY port=5 listing=6"), or -1.
long NetPeerField(const std::string& line, const std::string& key);

} // namespace net2test
