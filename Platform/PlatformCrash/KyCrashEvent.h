#pragma once
// What the crash handler knows about a fault: the signal, its details and the interrupted thread's
// machine context (x86-64), with the readings the crash report takes from them. Every function here
// is safe inside a signal handler.
#include <csignal>
#include <cstdint>
#include <ucontext.h>

namespace ky {

// The answer of an exception filter that lets the crash go on to the system's own handling.
constexpr int EXCEPTION_CONTINUE_SEARCH = 0;

struct CrashEvent {
    int signal = 0;
    const siginfo_t* info = nullptr;     // null for an event made up by a caller
    const ucontext_t* context = nullptr; // null when the machine context is unknown
};

// The interrupted thread's registers.
struct CrashRegisters {
    uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0;
    uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    uint64_t rip = 0, flags = 0;
    uint16_t cs = 0, ds = 0, es = 0, fs = 0, gs = 0, ss = 0;
    uint64_t trapNumber = 0; // the processor's exception vector (14 = page fault)
    uint64_t errorCode = 0;  // for a page fault: bit 1 set for a write
};

// Fills `regs` from the event's context; false (and zeros) when the event has none. The context does
// not hold DS, ES and (on older kernels) SS: they are constant for every thread of a 64-bit process,
// so the current values are given.
bool ReadCrashRegisters(const CrashEvent& event, CrashRegisters& regs);

// Whether the signal came from the processor (a fault) rather than from kill, raise or abort.
bool IsFaultSignal(const CrashEvent& event);

// The code of the Windows exception that stands for the event (0xC0000005 for an access
// violation, 0xC0000094 for an integer division by zero ...). A signal without such a counterpart
// (SIGABRT, any signal sent by a process) gives its own number.
uint32_t CrashExceptionCode(const CrashEvent& event);

// For a memory fault: whether it was a write and the address that could not be reached. False for
// every other event.
bool ReadAccessFault(const CrashEvent& event, bool& isWrite, uint64_t& address);

// The description of a signal ("Aborted", "Segmentation fault"); "Unknown signal" for others.
const char* SignalDescription(int signal);

} // namespace ky
