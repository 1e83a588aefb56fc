/*
 * Turns a signal and its saved machine context into the values a crash report prints: a register
 * snapshot, a Windows-style exception code, the address and direction of a bad access, and a
 * signal text. ReadCrashRegisters is the common base: the stack overflow test, the breakpoint or
 * step choice and the write test each take a fresh snapshot through it. IsFaultSignal comes before
 * any use of si_addr or the trap number, because these describe a processor fault and not a signal
 * sent by a process. Nothing is kept between calls, so they can come in any order.
 */
#include "PlatformCrash/KyCrashEvent.h"

#if !defined(__x86_64__)
#error "the crash report reads x86-64 machine contexts"
#endif

namespace ky {

namespace {

constexpr uint64_t kTrapBreakpoint = 3;
constexpr uint64_t kTrapDebug = 1;
constexpr uint64_t kTrapPageFault = 14;
constexpr uint64_t kPageFaultWrite = 2;
constexpr unsigned long kContextHasSs = 0x2; // UC_SIGCONTEXT_SS of the kernel's ucontext

uint16_t CurrentDs() {
    uint16_t v;
    asm volatile("mov %%ds, %0" : "=r"(v));
    return v;
}
uint16_t CurrentEs() {
    uint16_t v;
    asm volatile("mov %%es, %0" : "=r"(v));
    return v;
}
uint16_t CurrentSs() {
    uint16_t v;
    asm volatile("mov %%ss, %0" : "=r"(v));
    return v;
}

// A faulting stack access lands within a few pages of the stack pointer (a push or call below it,
// a probe of a freshly grown frame at it); ordinary bad pointers do not.
bool LooksLikeStackOverflow(const CrashEvent& event) {
    // Reads event.info without testing it, so a caller must have passed IsFaultSignal first, as
    // CrashExceptionCode does. Without a context the answer is no and the event stays a plain
    // access violation.
    CrashRegisters regs;
    if (!ReadCrashRegisters(event, regs)) return false;
    const uint64_t address = reinterpret_cast<uint64_t>(event.info->si_addr);
    // With rsp at 0x7ffe00010000, addresses from 0x7ffe00000000 to 0x7ffe00010fff count. The last
    // test keeps a zero or tiny rsp from turning a null pointer access into a stack overflow.
    return address + 65536 >= regs.rsp && address < regs.rsp + 4096 && regs.rsp >= 65536;
}

} // namespace

bool ReadCrashRegisters(const CrashEvent& event, CrashRegisters& regs) {
    regs = CrashRegisters();
    if (!event.context) return false;
    const greg_t* g = event.context->uc_mcontext.gregs;
    // The saved registers are signed; the cast keeps their bits, so an address in the upper half
    // becomes a large unsigned value.
    auto u = [&](int r) { return static_cast<uint64_t>(g[r]); };
    regs.rax = u(REG_RAX);
    regs.rbx = u(REG_RBX);
    regs.rcx = u(REG_RCX);
    regs.rdx = u(REG_RDX);
    regs.rsi = u(REG_RSI);
    regs.rdi = u(REG_RDI);
    regs.rbp = u(REG_RBP);
    regs.rsp = u(REG_RSP);
    regs.r8 = u(REG_R8);
    regs.r9 = u(REG_R9);
    regs.r10 = u(REG_R10);
    regs.r11 = u(REG_R11);
    regs.r12 = u(REG_R12);
    regs.r13 = u(REG_R13);
    regs.r14 = u(REG_R14);
    regs.r15 = u(REG_R15);
    regs.rip = u(REG_RIP);
    regs.flags = u(REG_EFL);
    // CS, GS, FS and SS share one 64-bit slot, 16 bits each from the low end.
    const uint64_t segments = u(REG_CSGSFS);
    // Each cast keeps the low 16 bits of the shifted slot: 0x002b000000000033 gives cs 0x33, gs 0,
    // fs 0 and ss 0x2b.
    regs.cs = static_cast<uint16_t>(segments);
    regs.gs = static_cast<uint16_t>(segments >> 16);
    regs.fs = static_cast<uint16_t>(segments >> 32);
    // The top 16 bits hold SS only if the kernel set this flag; without it they must not be
    // reported as a selector.
    regs.ss = (event.context->uc_flags & kContextHasSs) ? static_cast<uint16_t>(segments >> 48) : CurrentSs();
    regs.ds = CurrentDs();
    regs.es = CurrentEs();
    regs.trapNumber = u(REG_TRAPNO);
    regs.errorCode = u(REG_ERR);
    return true;
}

bool IsFaultSignal(const CrashEvent& event) {
    // Codes of zero and below (SI_USER, SI_QUEUE, SI_TKILL ...) mark a signal sent by a process.
    return event.info && event.info->si_code > 0;
}

uint32_t CrashExceptionCode(const CrashEvent& event) {
    const uint32_t own = static_cast<uint32_t>(event.signal);
    // A SIGSEGV sent with kill therefore gives 11 and not an access violation, and its si_addr is
    // never looked at.
    if (!IsFaultSignal(event)) return own;
    const int code = event.info->si_code;
    switch (event.signal) {
    case SIGSEGV:
        // Both cases arrive as SIGSEGV; only the distance between the bad address and the stack
        // pointer tells them apart.
        return LooksLikeStackOverflow(event) ? 0xC00000FD : 0xC0000005;
    case SIGFPE:
        // The codes are numbered anew for each signal: 1 is FPE_INTDIV under SIGFPE but BUS_ADRALN
        // under SIGBUS. They can be compared only inside the case of their own signal.
        switch (code) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTINV:
            return 0xC0000090;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            return own;
        }
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096 : 0xC000001D;
    case SIGBUS:
        // A misaligned access has its own exception; other bus errors, such as touching a mapped
        // file past its end, become an in-page error.
        return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGTRAP: {
        // int3 arrives as SI_KERNEL; the vector in the context tells a breakpoint from a step.
        CrashRegisters regs;
        // Without a context the signal code alone decides. If neither source names a breakpoint or
        // a step, the event keeps SIGTRAP's own number.
        const bool haveRegs = ReadCrashRegisters(event, regs);
        if (code == TRAP_BRKPT || (haveRegs && regs.trapNumber == kTrapBreakpoint)) return 0x80000003;
        if (code == TRAP_TRACE || (haveRegs && regs.trapNumber == kTrapDebug)) return 0x80000004;
        return own;
    }
    default:
        return own;
    }
}

bool ReadAccessFault(const CrashEvent& event, bool& isWrite, uint64_t& address) {
    isWrite = false;
    address = 0;
    // The outputs are cleared before this test, so a refused event leaves a read at address 0 and
    // no stale values.
    if (event.signal != SIGSEGV || !IsFaultSignal(event)) return false;
    address = reinterpret_cast<uint64_t>(event.info->si_addr);
    // Error code 6 has bit 1 set and gives a write, 4 gives a read. If the context is missing, the
    // address is still reported and the access counts as a read.
    CrashRegisters regs;
    // Only a page fault carries the read/write bit; a protection fault (a non-canonical address)
    // reports no address and counts as a read.
    if (ReadCrashRegisters(event, regs) && regs.trapNumber == kTrapPageFault)
        isWrite = (regs.errorCode & kPageFaultWrite) != 0;
    return true;
}

const char* SignalDescription(int signal) {
    // The texts are literals, because strsignal is not async-signal-safe; the caller must not free
    // or change them. SIGIOT and SIGPOLL share their numbers with SIGABRT and SIGIO, so a case for
    // either would be a duplicate and not compile.
    switch (signal) {
    case SIGHUP:
        return "Hangup";
    case SIGINT:
        return "Interrupt";
    case SIGQUIT:
        return "Quit";
    case SIGILL:
        return "Illegal instruction";
    case SIGTRAP:
        return "Trace/breakpoint trap";
    case SIGABRT:
        return "Aborted";
    case SIGBUS:
        return "Bus error";
    case SIGFPE:
        return "Floating point exception";
    case SIGKILL:
        return "Killed";
    case SIGUSR1:
        return "User defined signal 1";
    case SIGSEGV:
        return "Segmentation fault";
    case SIGUSR2:
        return "User defined signal 2";
    case SIGPIPE:
        return "Broken pipe";
    case SIGALRM:
        return "Alarm clock";
    case SIGTERM:
        return "Terminated";
    case SIGSTKFLT:
        return "Stack fault";
    case SIGCHLD:
        return "Child exited";
    case SIGCONT:
        return "Continued";
    case SIGSTOP:
        return "Stopped (signal)";
    case SIGTSTP:
        return "Stopped";
    case SIGTTIN:
        return "Stopped (tty input)";
    case SIGTTOU:
        return "Stopped (tty output)";
    case SIGURG:
        return "Urgent I/O condition";
    case SIGXCPU:
        return "CPU time limit exceeded";
    case SIGXFSZ:
        return "File size limit exceeded";
    case SIGVTALRM:
        return "Virtual timer expired";
    case SIGPROF:
        return "Profiling timer expired";
    case SIGWINCH:
        return "Window changed";
    case SIGIO:
        return "I/O possible";
    case SIGPWR:
        return "Power failure";
    case SIGSYS:
        return "Bad system call";
    default:
        return "Unknown signal";
    }
}

} // namespace ky
