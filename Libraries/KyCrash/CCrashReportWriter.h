#pragma once
// Writes the plain-text crash report to an open file, piece by piece: each piece is formatted into a
// buffer of 1024 characters and written at once, lines ending with CR LF. Runs inside a signal
// handler, so it uses no heap, no stdio and no locks.
#include "PlatformCrash/KyCrashEvent.h"
#include "PlatformCrash/KyStackTrace.h"

#include <cstddef>
#include <cstdint>

class CCrashReportWriter {
public:
    static constexpr size_t kBufferSize = 1024;
    static constexpr int kCodeBytes = 32;
    static constexpr int kStackWords = 64;
    static constexpr size_t kMaxFrames = 256;

    explicit CCrashReportWriter(int fd) : m_fd(fd) {}

    // The whole report, in order.
    void WriteReport(const ky::CrashEvent& event);

    // The report's pieces, in the order WriteReport writes them.
    void WriteHeader();
    void WriteExceptionCode(const ky::CrashEvent& event);
    void WriteProgramFile(const char* programPath);
    void WriteFaultAddress(uint64_t address);
    void WriteAccessViolation(const ky::CrashEvent& event);
    void WriteRegisters(const ky::CrashRegisters& regs);
    void WriteCodeBytes(uint64_t address);
    // The stack from `sp` up to kStackWords words or `top`, whichever comes first.
    void WriteStack(uint64_t sp, uint64_t top);
    void WriteSystemInfo();
    // The walk starts at the frame the signal interrupted (the one at `pc`).
    void WriteStackFrames(uint64_t pc);
    void WriteModuleList();
    void WriteEnd();

    // The name of an exception code from the Windows table, or null.
    static const char* ExceptionName(uint32_t code);

    // Formats one piece and writes it.
    void Put(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    void WriteFrame(const ky::StackFrame& frame);

    int m_fd;
    char m_buffer[kBufferSize];
};
