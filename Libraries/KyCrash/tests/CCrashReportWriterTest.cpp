/*
 * Checks the text the report writer produces, first piece by piece and then as a whole report.
 * Capture hands a lambda a writer on a temporary file and returns what was written, so the tests
 * can compare plain strings. GuardedPage supplies memory that ends at an unreadable page, where
 * dumps of code and stack must stop instead of faulting. No signal is raised here: the tests build
 * the siginfo_t and ucontext_t themselves and pass them in a CrashEvent.
 */
#include "KyCrash/CCrashReportWriter.h"
#include "PlatformCrash/KySafeFormat.h"
#include "TestSupport/KyTestSupport.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a writer puts into a file.
std::string Capture(const std::function<void(CCrashReportWriter&)>& write) {
    kytest::TempDir dir;
    const std::string path = dir / "report.txt";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + path);
    CCrashReportWriter writer(fd);
    write(writer);
    // The writer has no destructor and leaves the descriptor to its caller, so it is closed here,
    // before the file is read back.
    close(fd);
    return kytest::ReadText(path);
}

// A readable page of known bytes followed by an unreadable one.
class GuardedPage {
public:
    static constexpr size_t kPage = 4096;

    GuardedPage() {
        void* p = mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
        m_memory = static_cast<unsigned char*>(p);
        // Since 7 is odd, the bytes run 1, 8, 15 and so on through all 256 values before they
        // repeat, so a dump that starts one byte off does not match.
        for (size_t i = 0; i < kPage; ++i)
            m_memory[i] = static_cast<unsigned char>(i * 7 + 1);
        // Protection works on whole pages, so the readable part is exactly one page and End() is
        // the first unreadable address.
        mprotect(m_memory + kPage, kPage, PROT_NONE);
    }
    ~GuardedPage() { munmap(m_memory, 2 * kPage); }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;

    uint64_t End() const { return reinterpret_cast<uint64_t>(m_memory + kPage); }
    unsigned char At(uint64_t address) const { return *reinterpret_cast<const unsigned char*>(address); }
    uint64_t Word(uint64_t address) const {
        // Copied with memcpy because the address need not be a multiple of 8: one stack case
        // starts 13 bytes before the end.
        uint64_t w;
        memcpy(&w, reinterpret_cast<const void*>(address), 8);
        return w;
    }

private:
    unsigned char* m_memory;
};

std::string Hex(const char* format, uint64_t value) {
    char buf[32];
    snprintf(buf, sizeof buf, format, value);
    return buf;
}

} // namespace

// The start moves towards the unreadable page, so the dump ends at its full length, inside the
// second line, at the end of the first line, inside the first line, and before any byte.
TEST(CCrashReportWriter, CodeBytesStopAtTheFirstUnreadableByte) {
    GuardedPage page;
    struct Case {
        uint64_t back;   // readable bytes before the unreadable page
        size_t expected; // bytes dumped
    } cases[] = {{100, 32}, {32, 32}, {20, 20}, {16, 16}, {5, 5}, {0, 0}};
    for (const Case& c : cases) {
        const uint64_t at = page.End() - c.back;
        std::string expected = "\r\nBytes at CS:RIP:\r\n";
        // One line break follows the sixteenth byte and another ends the dump. Twenty bytes give
        // lines of 16 and 4; sixteen bytes leave an empty line after them; with no bytes only the
        // heading and an empty line remain.
        for (size_t i = 0; i < c.expected; ++i) {
            expected += Hex("%02x ", page.At(at + i));
            if (i == 15) expected += "\r\n";
        }
        expected += "\r\n";
        EXPECT_EQ(Capture([&](CCrashReportWriter& w) { w.WriteCodeBytes(at); }), expected) << c.back;
    }
}

// A start 4000 bytes before the end has room for more than 64 words (512 bytes), so there the cap
// or top ends the dump. In the fault cases top lies past the readable page, so only the unreadable
// memory can end it. From 13 bytes before the end one word of 8 fits, and the 5 bytes left over
// are not printed.
TEST(CCrashReportWriter, StackDumpEndsAtTopAtFaultOrAfterSixtyFourWords) {
    GuardedPage page;
    struct Case {
        const char* name;
        uint64_t sp, top;
        size_t words;
    } cases[] = {
        {"64-word cap", page.End() - 4000, page.End(), 64},
        {"top of stack, one short line", page.End() - 4000, page.End() - 4000 + 3 * 8, 3},
        {"top of stack, whole lines", page.End() - 4000, page.End() - 4000 + 8 * 8, 8},
        {"fault ends the dump", page.End() - 6 * 8, page.End() + 4096, 6},
        {"partial word before a fault", page.End() - 13, page.End() + 4096, 1},
        {"top below the pointer", page.End() - 100, page.End() - 200, 0},
        {"nothing readable", page.End(), page.End() + 512, 0},
    };
    for (const Case& c : cases) {
        std::string expected = "\r\nBytes at SS:RSP:\r\n";
        size_t i = 0;
        // A whole line is the address of its first word and four words. Eight words make two such
        // lines and no short one.
        for (; i + 4 <= c.words; i += 4) {
            char line[128];
            uint64_t a = c.sp + i * 8;
            snprintf(line, sizeof line, "%016lx: %016lx %016lx %016lx %016lx\r\n", a, page.Word(a),
                     page.Word(a + 8), page.Word(a + 16), page.Word(a + 24));
            expected += line;
        }
        // The rest goes on a short line with its own address: of six words, the last two stand
        // behind sp + 32.
        if (i < c.words) {
            expected += Hex("%016lx:", c.sp + i * 8);
            for (; i < c.words; ++i)
                expected += Hex(" %016lx", page.Word(c.sp + i * 8));
            expected += "\r\n";
        }
        EXPECT_EQ(Capture([&](CCrashReportWriter& w) { w.WriteStack(c.sp, c.top); }), expected) << c.name;
    }
}

TEST(CCrashReportWriter, ExceptionLines) {
    siginfo_t info;
    memset(&info, 0, sizeof info);
    ucontext_t context;
    memset(&context, 0, sizeof context);
    // The stack pointer separates two kinds of SIGSEGV: a fault 8 bytes below it is expected as
    // STACK_OVERFLOW, while 0 and 7f0012345678, far from it, stay ACCESS_VIOLATION.
    context.uc_mcontext.gregs[REG_RSP] = 0x7ffd00000000;
    context.uc_mcontext.gregs[REG_TRAPNO] = 14;
    // The error values 6 and 4 differ in the bit of value 2, and with it the text changes from
    // Write to Read. SI_USER marks a signal that was sent, not a fault, so that SIGSEGV is
    // reported by its own number, 11 or 0000000B, with the signal's text.
    struct Case {
        int signal, code;
        uint64_t address, error;
        std::string expected;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, 0, 6,
         "Exception code: C0000005 ACCESS_VIOLATION\r\n\r\nWrite to location 00000000 caused an access "
         "violation.\r\n"},
        {SIGSEGV, SEGV_ACCERR, 0x7f0012345678, 4,
         "Exception code: C0000005 ACCESS_VIOLATION\r\n\r\nRead from location 7f0012345678 caused an access "
         "violation.\r\n"},
        {SIGSEGV, SEGV_MAPERR, 0x7ffd00000000 - 8, 6, "Exception code: C00000FD STACK_OVERFLOW\r\n"},
        {SIGSEGV, SI_USER, 0, 0, "Exception code: 0000000B Segmentation fault\r\n"},
        {SIGFPE, FPE_INTDIV, 0, 0, "Exception code: C0000094 INT_DIVIDE_BY_ZERO\r\n"},
        {SIGFPE, FPE_FLTINV, 0, 0, "Exception code: C0000090 FLT_INVALID_OPERATION\r\n"},
        {SIGABRT, SI_TKILL, 0, 0, "Exception code: 00000006 Aborted\r\n"},
        {SIGBUS, BUS_ADRALN, 0, 0, "Exception code: 80000002 DATATYPE_MISALIGNMENT\r\n"},
    };
    for (const Case& c : cases) {
        info.si_signo = c.signal;
        info.si_code = c.code;
        info.si_addr = reinterpret_cast<void*>(c.address);
        context.uc_mcontext.gregs[REG_ERR] = static_cast<greg_t>(c.error);
        const ky::CrashEvent event{c.signal, &info, &context};
        // Both pieces are written for every case, so the cases without an access line also check
        // that WriteAccessViolation adds nothing, even for a stack overflow.
        EXPECT_EQ(Capture([&](CCrashReportWriter& w) {
                      w.WriteExceptionCode(event);
                      w.WriteAccessViolation(event);
                  }),
                  c.expected);
    }
}

TEST(CCrashReportWriter, ProgramFileBlockGivesUtcDatesAndSize) {
    kytest::TempDir dir;
    const std::string file = dir / "run";
    kytest::WriteText(file, std::string(1234, 'x'));
    // 2001-02-03 23:59:59 UTC: a local-time conversion would move the day in most zones.
    const timespec times[2] = {{981244799, 0}, {981244799, 0}};
    // Moves the write time into the past while the file itself was made just now, so the two dates
    // differ and a mix-up of them shows.
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const std::string text = Capture([&](CCrashReportWriter& w) { w.WriteProgramFile(file.c_str()); });

    int year, month, day;
    ky::SafeUtcDate(time(nullptr), year, month, day);
    char created[64];
    snprintf(created, sizeof created, "Creation: %4d-%02d-%02d\r\n", year, month, day);
    EXPECT_EQ(text,
              "\r\nModule  : " + file + "\r\n" + created + "Write   : 2001-02-03\r\nSize    : 1234\r\n\r\n");

    // A program file that cannot be opened: the block is left out.
    EXPECT_EQ(Capture([&](CCrashReportWriter& w) { w.WriteProgramFile((dir / "missing").c_str()); }), "");
}

// The buffer of 1024 yields 1023 characters: 1021 of the 3000 in the name, then the CR LF, which
// must survive the cut or the next piece would run on in the same line.
TEST(CCrashReportWriter, LongPiecesAreCutButKeepTheirLineEnd) {
    const std::string longName(3000, 'n');
    const std::string text = Capture([&](CCrashReportWriter& w) { w.Put("%s\r\n", longName.c_str()); });
    ASSERT_EQ(text.size(), CCrashReportWriter::kBufferSize - 1);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(text.substr(0, 10), "nnnnnnnnnn");
}

// Codes outside the table give null. 6 is one of them: it is the number of SIGABRT, which the
// report describes with the signal's text instead.
TEST(CCrashReportWriter, ExceptionNamesComeFromTheTable) {
    EXPECT_STREQ(CCrashReportWriter::ExceptionName(0xC0000005), "ACCESS_VIOLATION");
    EXPECT_STREQ(CCrashReportWriter::ExceptionName(0x80000001), "GUARD_PAGE");
    EXPECT_STREQ(CCrashReportWriter::ExceptionName(0xC00000FD), "STACK_OVERFLOW");
    EXPECT_EQ(CCrashReportWriter::ExceptionName(0xC0000007), nullptr);
    EXPECT_EQ(CCrashReportWriter::ExceptionName(6), nullptr);
}

// A report of this very thread (no signal): every section comes in order and every line ends CR LF.
TEST(CCrashReportWriter, WholeReportKeepsItsStructure) {
    // Real registers from getcontext let the code, stack and frame sections read this thread's own
    // memory. Clearing the structure first leaves zeros in whatever getcontext does not fill.
    ucontext_t context;
    memset(&context, 0, sizeof context);
    ASSERT_EQ(getcontext(&context), 0);
    siginfo_t info;
    memset(&info, 0, sizeof info);
    info.si_code = SI_TKILL;
    const ky::CrashEvent event{SIGABRT, &info, &context};
    const std::string text = Capture([&](CCrashReportWriter& w) { w.WriteReport(event); });

    const char* sections[] = {
        "******* UNHANDLED EXCEPTION ******* \r\n\r\nException code: 00000006 Aborted\r\n",
        "\r\nModule  : ",
        "\r\nFault address:  ",
        "\r\n\r\nRegisters:\r\nRAX:",
        "\r\nFLAGS:",
        "\r\n\r\nBytes at CS:RIP:\r\n",
        "\r\n\r\nBytes at SS:RSP:\r\n",
        "\r\n\r\nSystem Info:\r\n Linux ",
        "\r\n\r\nStack Frame:\r\n         Address             Frame\r\n",
        "\r\n\r\nModule list: names, addresses:\r\n",
        "\r\n\r\n--end--\r\n\r\n"};
    // Each search starts where the last match ended, so a section that is missing or comes too
    // early fails. At the end the position must equal the size of the text: nothing may follow the
    // end mark.
    size_t at = 0;
    for (const char* s : sections) {
        const size_t found = text.find(s, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << s << "\n" << text;
        at = found + strlen(s);
    }
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(text.find("access violation"), std::string::npos);
    for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;

    // The module list names this program at its base.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    // The search starts at the list's heading because the "Module  : " line further up ends in a
    // path as well and could match instead.
    EXPECT_NE(text.find(" " + program + "\r\n", text.find("Module list")), std::string::npos);
}
