/*
 * Checks how a crash signal is turned into an exception code, an access address, a register set
 * and a description. No signal is raised: FakeFault fills in the records a handler would receive,
 * and Event() wraps pointers to them for the function under test. Two tests run tables of cases
 * with a fresh FakeFault for each, while the register test edits one context between reads.
 */
#include "PlatformCrash/KyCrashEvent.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

constexpr uint64_t kStackPointer = 0x7ffd12340000;

// A fault as the kernel would describe it: the signal, its code and address, and a context with the
// processor's vector and error code.
struct FakeFault {
    siginfo_t info;
    ucontext_t context;

    // Both records are zeroed first, so whatever a test does not set reads as 0, including the
    // context flags.
    FakeFault(int signal, int code, uint64_t address = 0, uint64_t trap = 0, uint64_t error = 0) {
        memset(&info, 0, sizeof info);
        memset(&context, 0, sizeof context);
        info.si_signo = signal;
        info.si_code = code;
        info.si_addr = reinterpret_cast<void*>(address);
        context.uc_mcontext.gregs[REG_RSP] = static_cast<greg_t>(kStackPointer);
        context.uc_mcontext.gregs[REG_TRAPNO] = static_cast<greg_t>(trap);
        context.uc_mcontext.gregs[REG_ERR] = static_cast<greg_t>(error);
    }
    // The event points into this object, so the fault must outlive it; later changes to the
    // context show up in it.
    ky::CrashEvent Event() const { return ky::CrashEvent{info.si_signo, &info, &context}; }
};

} // namespace

TEST(KyCrashEvent, MapsSignalsOntoExceptionCodes) {
    struct Case {
        int signal, code;
        uint64_t address, trap;
        uint32_t expected;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, 14, 0xC0000005},
        {SIGSEGV, SEGV_ACCERR, 0x1000, 14, 0xC0000005},
        {SIGSEGV, SI_KERNEL, 0, 13, 0xC0000005},
        // A fault just below or at the stack pointer is the stack running out.
        {SIGSEGV, SEGV_MAPERR, kStackPointer - 8, 14, 0xC00000FD},
        {SIGSEGV, SEGV_MAPERR, kStackPointer, 14, 0xC00000FD},
        {SIGSEGV, SEGV_MAPERR, kStackPointer - 0x100000, 14, 0xC0000005},
        {SIGFPE, FPE_INTDIV, 0, 0, 0xC0000094},
        {SIGFPE, FPE_INTOVF, 0, 0, 0xC0000095},
        {SIGFPE, FPE_FLTDIV, 0, 0, 0xC000008E},
        {SIGFPE, FPE_FLTOVF, 0, 0, 0xC0000091},
        {SIGFPE, FPE_FLTUND, 0, 0, 0xC0000093},
        {SIGFPE, FPE_FLTRES, 0, 0, 0xC000008F},
        {SIGFPE, FPE_FLTINV, 0, 0, 0xC0000090},
        {SIGFPE, FPE_FLTSUB, 0, 0, 0xC000008C},
        {SIGILL, ILL_ILLOPN, 0, 6, 0xC000001D},
        {SIGILL, ILL_ILLOPC, 0, 6, 0xC000001D},
        {SIGILL, ILL_PRVOPC, 0, 13, 0xC0000096},
        {SIGILL, ILL_PRVREG, 0, 13, 0xC0000096},
        {SIGBUS, BUS_ADRALN, 0, 17, 0x80000002},
        {SIGBUS, BUS_ADRERR, 0, 14, 0xC0000006},
        {SIGBUS, BUS_OBJERR, 0, 14, 0xC0000006},
        {SIGTRAP, TRAP_BRKPT, 0, 3, 0x80000003},
        {SIGTRAP, TRAP_TRACE, 0, 1, 0x80000004},
        {SIGTRAP, SI_KERNEL, 0, 3, 0x80000003}, // int3 arrives this way
        // Without a counterpart, or sent by a process: the signal's own number.
        {SIGABRT, SI_TKILL, 0, 0, SIGABRT},
        {SIGSEGV, SI_USER, 0, 0, SIGSEGV},
        {SIGFPE, SI_QUEUE, 0, 0, SIGFPE},
    };
    for (const Case& c : cases) {
        // With RSP at 0x7ffd12340000, address 0x7ffd1233fff8 (8 below) must give 0xC00000FD, while
        // 0x7ffd12240000, 1 MiB below, must stay an ordinary 0xC0000005.
        FakeFault fault(c.signal, c.code, c.address, c.trap);
        EXPECT_EQ(ky::CrashExceptionCode(fault.Event()), c.expected)
            << "signal " << c.signal << " code " << c.code << " address " << std::hex << c.address;
    }
    // Without siginfo or context there is nothing to refine the code with, so the signal number
    // itself comes back.
    EXPECT_EQ(ky::CrashExceptionCode(ky::CrashEvent{SIGILL, nullptr, nullptr}),
              static_cast<uint32_t>(SIGILL));
}

// Bit 1 of the page-fault error code marks a write: 6 (binary 110) and 7 (111) have it, 4 (100)
// and 0x15 (10101) do not. SIGBUS and a signal sent by a process must be refused even though the
// record holds an address.
TEST(KyCrashEvent, AccessFaultTellsWritesFromReads) {
    struct Case {
        int signal, code;
        uint64_t trap, error;
        bool expectFault, expectWrite;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 14, 6, true, true},     // user-mode write to a missing page
        {SIGSEGV, SEGV_MAPERR, 14, 4, true, false},    // user-mode read
        {SIGSEGV, SEGV_ACCERR, 14, 7, true, true},     // write to a read-only page
        {SIGSEGV, SEGV_ACCERR, 14, 0x15, true, false}, // instruction fetch
        {SIGSEGV, SI_KERNEL, 13, 0, true, false},      // protection fault: no read/write bit
        {SIGSEGV, SI_USER, 0, 0, false, false},        {SIGBUS, BUS_ADRERR, 14, 6, false, false},
    };
    for (const Case& c : cases) {
        FakeFault fault(c.signal, c.code, 0x40, c.trap, c.error);
        // Both outputs start at wrong values, so a call that leaves them untouched fails; a
        // refusal must still set false and 0.
        bool isWrite = !c.expectWrite;
        uint64_t address = 1;
        EXPECT_EQ(ky::ReadAccessFault(fault.Event(), isWrite, address), c.expectFault)
            << c.code << " " << c.error;
        EXPECT_EQ(isWrite, c.expectWrite) << c.code << " " << c.error;
        EXPECT_EQ(address, c.expectFault ? 0x40u : 0u);
    }
}

TEST(KyCrashEvent, ReadsRegistersAndSegments) {
    FakeFault fault(SIGSEGV, SEGV_MAPERR);
    greg_t* g = fault.context.uc_mcontext.gregs;
    g[REG_RAX] = 1;
    g[REG_R15] = 15;
    g[REG_RIP] = 0x401000;
    g[REG_EFL] = 0x10246;
    // One slot packs four selectors of 16 bits, lowest first: CS 0x33, GS 0x7, FS 0x5, SS 0x2B.
    g[REG_CSGSFS] =
        static_cast<greg_t>(0x002B000000000033ull | 0x0000000500000000ull | 0x0000000000070000ull);
    fault.context.uc_flags = 0x2; // the context carries SS
    ky::CrashRegisters regs;
    ASSERT_TRUE(ky::ReadCrashRegisters(fault.Event(), regs));
    EXPECT_EQ(regs.rax, 1u);
    EXPECT_EQ(regs.r15, 15u);
    EXPECT_EQ(regs.rip, 0x401000u);
    EXPECT_EQ(regs.rsp, kStackPointer);
    EXPECT_EQ(regs.flags, 0x10246u);
    EXPECT_EQ(regs.cs, 0x33);
    EXPECT_EQ(regs.gs, 0x7);
    EXPECT_EQ(regs.fs, 0x5);
    EXPECT_EQ(regs.ss, 0x2B);

    // Without the flag the slot's top is padding: the current SS (the same for every user thread).
    fault.context.uc_flags = 0;
    // The top 16 bits are now 0xFFFF, which would surface as SS if the flag were ignored.
    g[REG_CSGSFS] = static_cast<greg_t>(0xFFFF000000000033ull);
    ASSERT_TRUE(ky::ReadCrashRegisters(fault.Event(), regs));
    EXPECT_EQ(regs.ss, 0x2B);

    // regs still holds rip 0x401000 from the read above, so the 0 expected below shows that a
    // failed read clears it.
    EXPECT_FALSE(ky::ReadCrashRegisters(ky::CrashEvent{SIGSEGV, nullptr, nullptr}, regs));
    EXPECT_EQ(regs.rip, 0u);
}

TEST(KyCrashEvent, DescribesSignals) {
    EXPECT_STREQ(ky::SignalDescription(SIGABRT), "Aborted");
    EXPECT_STREQ(ky::SignalDescription(SIGSEGV), "Segmentation fault");
    EXPECT_STREQ(ky::SignalDescription(SIGFPE), "Floating point exception");
    EXPECT_STREQ(ky::SignalDescription(0), "Unknown signal");
    EXPECT_STREQ(ky::SignalDescription(SIGRTMIN + 3), "Unknown signal");
}
