/*
 * Writes a plain-text crash report to the descriptor m_fd, section by section, for a crash event.
 * WriteReport fixes the order and reads the registers once; their rip and rsp then steer the fault
 * address, code bytes, stack dump and stack frames. Output goes through Put, which formats one
 * piece into the shared m_buffer and writes it at once, so what was written before a second
 * failure is kept. Addresses are turned into module, section and offset by Locate. The memory
 * dumps use ky::SafeReadMemory and print only as much as it could read.
 */
#include "KyCrash/CCrashReportWriter.h"

#include "PlatformBase/KyFileIo.h"
#include "PlatformCrash/KyCrashSystem.h"
#include "PlatformCrash/KyElfSections.h"
#include "PlatformCrash/KyProcessMaps.h"
#include "PlatformCrash/KySafeFormat.h"
#include "PlatformCrash/KySafeMemory.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Must match the table's ACCESS_VIOLATION code; WriteAccessViolation compares with it to decide
// whether its section appears.
constexpr uint32_t kAccessViolation = 0xC0000005;

struct ExceptionNameEntry {
    uint32_t code;
    const char* name;
};

constexpr ExceptionNameEntry kExceptionNames[] = {
    {0x80000001, "GUARD_PAGE"},
    {0x80000002, "DATATYPE_MISALIGNMENT"},
    {0x80000003, "BREAKPOINT"},
    {0x80000004, "SINGLE_STEP"},
    {0xC0000005, "ACCESS_VIOLATION"},
    {0xC0000006, "IN_PAGE_ERROR"},
    {0xC0000008, "INVALID_HANDLE"},
    {0xC000001D, "ILLEGAL_INSTRUCTION"},
    {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "INVALID_DISPOSITION"},
    {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "FLT_DENORMAL_OPERAND"},
    {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "FLT_INEXACT_RESULT"},
    {0xC0000090, "FLT_INVALID_OPERATION"},
    {0xC0000091, "FLT_OVERFLOW"},
    {0xC0000092, "FLT_STACK_CHECK"},
    {0xC0000093, "FLT_UNDERFLOW"},
    {0xC0000094, "INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "INT_OVERFLOW"},
    {0xC0000096, "PRIV_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},
};

// Where an address lies: the module file that holds it (empty name outside every module), the
// section of that file and the offset in the section (0 and 0 when unknown). `module` provides the
// storage of the name.
const char* Locate(uint64_t address, ky::ProcessMapping& module, uint32_t& section, uint64_t& offset) {
    // Cleared first, so an address outside the modules, or in a module whose section is not found,
    // reports 0 and 0.
    section = 0;
    offset = 0;
    if (!ky::FindModule(address, module)) return "";
    ky::FindElfSection(module.path, module.start, address, section, offset);
    return module.path;
}

} // namespace

// Searches the table in order and answers null for a code it lacks; WriteExceptionCode then prints
// the signal's description instead.
const char* CCrashReportWriter::ExceptionName(uint32_t code) {
    for (const auto& entry : kExceptionNames)
        if (entry.code == code) return entry.name;
    return nullptr;
}

// Formats into the one member buffer, so an argument must not point into m_buffer: it would be
// overwritten while being read.
void CCrashReportWriter::Put(const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = ky::SafeVFormat(m_buffer, kBufferSize, format, args);
    va_end(args);
    // A piece cut at the buffer's end still ends its line.
    const size_t formatLength = strlen(format);
    // A length of kBufferSize - 1 means the buffer is full. If the format ends in a line break,
    // the last two characters are replaced by one; for a piece that fitted exactly this changes
    // nothing.
    if (n == kBufferSize - 1 && formatLength >= 2 && strcmp(format + formatLength - 2, "\r\n") == 0) {
        m_buffer[n - 2] = '\r';
        m_buffer[n - 1] = '\n';
    }
    // The write may set errno, so the value from before it is put back.
    const int savedErrno = errno;
    ky::WriteFully(m_fd, m_buffer, n);
    errno = savedErrno;
}

void CCrashReportWriter::WriteReport(const ky::CrashEvent& event) {
    WriteHeader();
    WriteExceptionCode(event);
    char program[ky::ProcessMapping::kPathSize];
    // Without a program path this section is left out and the report goes on.
    if (ky::SafeProgramPath(program, sizeof program)) WriteProgramFile(program);
    ky::CrashRegisters regs;
    ky::ReadCrashRegisters(event, regs);
    WriteFaultAddress(regs.rip);
    WriteAccessViolation(event);
    WriteRegisters(regs);
    WriteCodeBytes(regs.rip);
    // The top of the thread's stack is the end of the mapping that holds the stack pointer.
    ky::ProcessMapping stack;
    // If no mapping holds rsp, top equals rsp and WriteStack dumps no words.
    const uint64_t top = ky::FindMapping(regs.rsp, stack) ? stack.end : regs.rsp;
    WriteStack(regs.rsp, top);
    WriteSystemInfo();
    WriteStackFrames(regs.rip);
    WriteModuleList();
    WriteEnd();
}

void CCrashReportWriter::WriteHeader() {
    Put("******* UNHANDLED EXCEPTION ******* \r\n\r\n");
}

void CCrashReportWriter::WriteExceptionCode(const ky::CrashEvent& event) {
    const uint32_t code = ky::CrashExceptionCode(event);
    const char* name = ExceptionName(code);
    // Without a counterpart the code is the signal's number; its description stands for the
    // system's message text.
    Put("Exception code: %08X %s\r\n", code, name ? name : ky::SignalDescription(event.signal));
}

// Gathers the file's facts before printing anything, so a file that cannot be opened or examined
// leaves no half-written section. open and close may change errno, hence the save around them.
void CCrashReportWriter::WriteProgramFile(const char* programPath) {
    const int savedErrno = errno;
    const int fd = open(programPath, O_RDONLY | O_CLOEXEC);
    ky::FileFacts facts;
    const bool ok = fd >= 0 && ky::SafeFileFacts(fd, facts);
    if (fd >= 0) close(fd);
    errno = savedErrno;
    if (!ok) return;
    int year, month, day;
    Put("\r\n");
    Put("Module  : %s\r\n", programPath);
    ky::SafeUtcDate(facts.created, year, month, day);
    Put("Creation: %4hu-%02hu-%02hu\r\n", static_cast<unsigned short>(year),
        static_cast<unsigned short>(month), static_cast<unsigned short>(day));
    ky::SafeUtcDate(facts.written, year, month, day);
    Put("Write   : %4hu-%02hu-%02hu\r\n", static_cast<unsigned short>(year),
        static_cast<unsigned short>(month), static_cast<unsigned short>(day));
    // Only the low 32 bits are printed: a file of 4 GiB + 5 bytes shows as 5.
    Put("Size    : %u\r\n", static_cast<unsigned>(facts.size & 0xFFFFFFFFu));
    Put("\r\n");
}

// WriteReport passes rip, so this is the place of the faulting code. The data address it touched,
// if known, is printed by WriteAccessViolation.
void CCrashReportWriter::WriteFaultAddress(uint64_t address) {
    ky::ProcessMapping module;
    uint32_t section;
    uint64_t offset;
    const char* name = Locate(address, module, section, offset);
    Put("Fault address:  %016lX %02X:%08lX %s\r\n", address, section, offset, name);
}

void CCrashReportWriter::WriteAccessViolation(const ky::CrashEvent& event) {
    bool isWrite;
    uint64_t address;
    // isWrite and address have no value until ReadAccessFault succeeds, so they are used only past
    // this test.
    if (ky::CrashExceptionCode(event) != kAccessViolation || !ky::ReadAccessFault(event, isWrite, address))
        return;
    Put("\r\n");
    Put("%s location %08lx caused an access violation.\r\n", isWrite ? "Write to" : "Read from", address);
}

void CCrashReportWriter::WriteRegisters(const ky::CrashRegisters& r) {
    Put("\r\n");
    Put("Registers:\r\n");
    const struct {
        const char* format;
        uint64_t value;
    } lines[] = {
        {"RAX:%016lX\r\n", r.rax}, {"RBX:%016lX\r\n", r.rbx}, {"RCX:%016lX\r\n", r.rcx},
        {"RDX:%016lX\r\n", r.rdx}, {"RSI:%016lX\r\n", r.rsi}, {"RDI:%016lX\r\n", r.rdi},
        {"RBP:%016lX\r\n", r.rbp}, {"R8 :%016lX\r\n", r.r8},  {"R9 :%016lX\r\n", r.r9},
        {"R10:%016lX\r\n", r.r10}, {"R11:%016lX\r\n", r.r11}, {"R12:%016lX\r\n", r.r12},
        {"R13:%016lX\r\n", r.r13}, {"R14:%016lX\r\n", r.r14}, {"R15:%016lX\r\n", r.r15},
    };
    for (const auto& line : lines)
        Put(line.format, line.value);
    Put("DS:%04X  ES:%04X  FS:%04X  GS:%04X\r\n", r.ds, r.es, r.fs, r.gs);
    Put("CS:RIP:%04X:%016lX\r\n", r.cs, r.rip);
    Put("SS:RSP:%04X:%016lX\r\n", r.ss, r.rsp);
    Put("FLAGS:%08lX\r\n", r.flags);
}

void CCrashReportWriter::WriteCodeBytes(uint64_t address) {
    Put("\r\n");
    Put("Bytes at CS:RIP:\r\n");
    unsigned char bytes[kCodeBytes];
    // Fewer bytes may come back than were asked for, even none; the loop below goes by count.
    const size_t count = ky::SafeReadMemory(address, bytes, sizeof bytes);
    // One piece per line of sixteen bytes.
    char line[16 * 3 + 3];
    for (size_t first = 0; first < count; first += 16) {
        size_t length = 0;
        for (size_t i = first; i < count && i < first + 16; ++i)
            length += ky::SafeFormat(line + length, sizeof line - length, "%02x ", bytes[i]);
        // Only a full first row gets its break here; the closing Put ends the last row. With 32
        // bytes read that makes two lines, with 10 bytes one.
        Put("%s%s", line, first == 0 && count >= 16 ? "\r\n" : "");
    }
    Put("\r\n");
}

void CCrashReportWriter::WriteStack(uint64_t sp, uint64_t top) {
    Put("\r\n");
    Put("Bytes at SS:RSP:\r\n");
    size_t words = 0;
    // The test top > sp keeps the unsigned difference from wrapping. A gap of 40 bytes gives 5
    // words; larger gaps stop at kStackWords.
    if (top > sp) words = (top - sp) / 8 < kStackWords ? static_cast<size_t>((top - sp) / 8) : kStackWords;
    unsigned char bytes[kStackWords * 8];
    // Dividing the bytes read by 8 drops a word that was only partly readable.
    words = ky::SafeReadMemory(sp, bytes, words * 8) / 8;
    uint64_t w[kStackWords];
    memcpy(w, bytes, words * 8);
    size_t i = 0;
    for (; i + 4 <= words; i += 4)
        Put("%016lx: %016lx %016lx %016lx %016lx\r\n", sp + i * 8, w[i], w[i + 1], w[i + 2], w[i + 3]);
    // One to three words remain, as when 5 words give a row of four and a row of one. They are
    // joined in a local line first, so the row is written as one piece.
    if (i < words) {
        char line[17 + 4 * 17 + 3];
        size_t length = ky::SafeFormat(line, sizeof line, "%016lx:", sp + i * 8);
        for (; i < words; ++i)
            length += ky::SafeFormat(line + length, sizeof line - length, " %016lx", w[i]);
        Put("%s\r\n", line);
    }
}

void CCrashReportWriter::WriteSystemInfo() {
    Put("\r\n");
    Put("System Info:\r\n");
    struct utsname names;
    // If uname fails, only the heading appears.
    if (uname(&names) == 0)
        Put(" %s %s %s #Processor: %d\r\n", names.sysname, names.release, names.version,
            ky::SafeProcessorCount());
}

void CCrashReportWriter::WriteFrame(const ky::StackFrame& frame) {
    Put("%016lX  %016lX  ", frame.pc, frame.cfa);
    // Module and symbol are looked up by this address, which may differ from pc, while the printed
    // offsets refer to pc.
    const uint64_t lookup = frame.LookupAddress();
    ky::ProcessMapping module;
    uint32_t section;
    uint64_t offset;
    const char* name = Locate(lookup, module, section, offset);
    // Moves the offset from the lookup address back to pc: with a lookup one byte below pc, 1F
    // becomes 20. With section 0 the place is unknown and the offset stays 0.
    if (section != 0) offset += frame.pc - lookup;
    const char* symbol;
    uint64_t start;
    // symbol and start are used only if this succeeds. The format cuts the symbol at 512
    // characters, so a very long name cannot crowd out the module and offset behind it.
    if (ky::FindExportedSymbol(lookup, symbol, start)) {
        // The module and offset follow the symbol, so that every frame can be resolved offline.
        Put("%.512s +%lX  %04X:%08lX %s\r\n", symbol, frame.pc - start, section, offset, name);
    } else {
        Put("%04X:%08lX %s\r\n", section, offset, name);
    }
}

void CCrashReportWriter::WriteStackFrames(uint64_t pc) {
    Put("\r\n");
    Put("Stack Frame:\r\n");
    Put("%16s  %16s\r\n", "Address", "Frame");
    ky::StackFrame frames[kMaxFrames];
    const size_t count = ky::CaptureStack(frames, kMaxFrames);
    // The walk begins in this handler; the report begins at the interrupted frame. When the walk
    // did not pass through the signal frame, everything it found is shown.
    size_t first = count;
    // first == count means "not found yet" and also stops the loop at the first match. This pass
    // accepts only frames marked exact; the next takes any frame with the same pc.
    for (size_t i = 0; i < count && first == count; ++i)
        if (frames[i].exact && frames[i].pc == pc) first = i;
    for (size_t i = 0; i < count && first == count; ++i)
        if (frames[i].pc == pc) first = i;
    // Neither pass matched, so the list starts at the first captured frame. With no frames at all,
    // the loop below prints nothing.
    if (first == count) first = 0;
    // A frame whose cfa is 0 ends the list and is not printed itself.
    for (size_t i = first; i < count && frames[i].cfa != 0; ++i)
        WriteFrame(frames[i]);
}

void CCrashReportWriter::WriteModuleList() {
    Put("\r\n");
    Put("Module list: names, addresses:\r\n");
    ky::ProcessMapsReader reader;
    ky::ProcessMapping mapping;
    char last[ky::ProcessMapping::kPathSize];
    last[0] = '\0';
    while (reader.Next(mapping)) {
        // One line per mapped file, at the mapping of its start (its base).
        if (!mapping.IsFile() || mapping.offset != 0 || strcmp(last, mapping.path) == 0) continue;
        Put("%08lx %s\r\n", mapping.start, mapping.path);
        // Remembers only the last path printed, so a repeat is dropped only when no other file was
        // listed in between.
        memcpy(last, mapping.path, sizeof last);
    }
}

// Comes last in WriteReport, so a report that ends without this marker was cut short.
void CCrashReportWriter::WriteEnd() {
    Put("\r\n");
    Put("--end--\r\n");
    Put("\r\n");
}
