/*
 * Tests the crash report from outside, together with the rules for switching it on. The
 * command-line, path and arming rules are checked inside this process; crashes that kill are left
 * to a probe program, which RunProbe starts through the shell with a report path, a mode and
 * optional words. Those tests look at the exit status, which shows that the signal still killed
 * the probe, and at the report file, which the helpers cut into lines, frames and counts. Tests
 * that may produce a report work in a temporary folder, so that what they find there comes from
 * their own runs.
 */
#include "KyCrash/CrashReport.h"
#include "TestSupport/KyTestSupport.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The sanitizers must leave the probe's faults to the crash report.
#define KY_PROBE_SANITIZER_FLAGS                                                                             \
    "handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1"
// Stands in front of the command, so the shell sets these variables for the probe alone and not
// for the test. Each sanitizer reads its own variable, and a build without one ignores both.
const char* const kProbeEnvironment =
    "ASAN_OPTIONS=" KY_PROBE_SANITIZER_FLAGS " TSAN_OPTIONS=" KY_PROBE_SANITIZER_FLAGS " ";

// Runs the probe program; returns its exit status as the shell gives it (128 + signal when killed).
int RunProbe(const std::string& report, const std::string& mode, const std::string& words = "") {
    std::string out;
    // The program and the report path are quoted, but the mode and the words are not, so "-S save
    // -NoCrash" reaches the probe as three arguments.
    const int status = kytest::RunCommand(
        std::string(kProbeEnvironment) + "'" KY_CRASH_PROBE "' '" + report + "' " + mode + " " + words, &out);
    if (!out.empty()) std::fprintf(stderr, "%s", out.c_str());
    return status;
}

std::vector<std::string> Lines(const std::string& text) {
    // Text after the last CR LF is dropped, and an empty line gives an empty string, so indexes
    // into the result count the report's blank lines too.
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

size_t Count(const std::string& text, const std::string& what) {
    // The search moves on by one character, so overlapping matches count, and it minds upper and
    // lower case.
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The frame the crash interrupted: the first line after the header of the stack walk.
std::string FaultingFrame(const std::string& report) {
    const auto lines = Lines(report);
    // The column titles stand between the heading and the first frame, hence two lines on. The
    // loop's limit keeps that index in range; a report that breaks off earlier gives an empty
    // string.
    for (size_t i = 0; i + 2 < lines.size(); ++i)
        if (lines[i] == "Stack Frame:") return lines[i + 2];
    return "";
}

// The index of a named section as readelf lists it, or its name from an index.
std::string SectionName(const std::string& file, unsigned index) {
    std::string out;
    // With -W each section stays on one line: a row such as "[12] .text PROGBITS" gives the index
    // 12 and the name .text.
    if (kytest::RunCommand("readelf -S -W '" + file + "'", &out) != 0) return "";
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t open = line.find('['), close = line.find(']');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        const std::string number = line.substr(open + 1, close - open - 1);
        // Passes over brackets that hold no number, such as [Nr] in the title row, on which stoul
        // would throw.
        if (number.find_first_not_of(" 0123456789") != std::string::npos ||
            number.find_first_of("0123456789") == std::string::npos)
            continue;
        if (static_cast<unsigned>(std::stoul(number)) != index) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string name;
        rest >> name;
        return name;
    }
    return "";
}

// What addr2line says of an offset in a section of a module.
std::string Addr2Line(const std::string& module, unsigned section, unsigned long offset) {
    const std::string name = SectionName(module, section);
    // Without a section name there is nothing to look up. The empty answer makes the caller's
    // search for a function name fail.
    if (name.empty()) return "";
    char cmd[8192];
    // With -j the number counts from the start of the section, which is the form the report
    // prints, so the address the module was loaded at is not needed. -f adds the function name and
    // -C demangles it.
    std::snprintf(cmd, sizeof cmd, "addr2line -f -C -j %s -e '%s' 0x%lx", name.c_str(), module.c_str(),
                  offset);
    std::string out;
    kytest::RunCommand(cmd, &out);
    return out;
}

} // namespace

// The word counts anywhere and in any case, even inside x-nocrashy, but the dash must be there and
// a space breaks it. 247 letters and the 8 characters of -NOCRASH fill the 255 exactly; with 248
// the final H is cut off and the report stays on.
TEST(CrashReport, CommandLineRule) {
    struct Case {
        std::string commandLine;
        bool enabled;
    } cases[] = {
        {"/game/Kelvorn2", true},
        {"/game/Kelvorn2 -NOCRASH", false},
        {"/game/Kelvorn2 -nocrash", false},
        {"/game/Kelvorn2 -S save1 -NoCrAsH", false},
        {"/game/Kelvorn2 x-nocrashy", false},
        {"/game/Kelvorn2 -NO CRASH", true},
        {"/game/Kelvorn2 NOCRASH", true},
        // Only the first 255 characters count.
        {std::string(247, 'a') + "-NOCRASH", false},
        {std::string(248, 'a') + "-NOCRASH", true},
        {"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrashReportEnabled(c.commandLine), c.enabled) << c.commandLine;
}

// A slash at the end of the folder is not doubled, and an empty folder gives the bare file name.
// The last call leaves the program name out, so the name of the running test program is expected.
TEST(CrashReport, ReportFileLiesInTheGameFolder) {
    EXPECT_EQ(CrashReportPath("/games/k", "Kelvorn2"), "/games/k/Kelvorn2.crash.txt");
    EXPECT_EQ(CrashReportPath("/games/k/", "Kelvorn2"), "/games/k/Kelvorn2.crash.txt");
    EXPECT_EQ(CrashReportPath("", "Kelvorn2"), "Kelvorn2.crash.txt");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_EQ(CrashReportPath("/g"), "/g/" + self + ".crash.txt");
}

TEST(CrashReport, FilterWritesNothingWhenDisabledOrUnarmed) {
    kytest::TempDir dir;
    siginfo_t info{};
    info.si_code = SI_TKILL;
    // The event carries no machine context, yet the report must still reach its end mark, which is
    // counted below.
    const ky::CrashEvent event{SIGABRT, &info, nullptr};
    // An earlier test in this process may have left the report armed, so the unarmed checks start
    // by disarming.
    CrashReportDisarm();
    EXPECT_EQ(CrashReportFilter(&event, true), ky::EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(CrashReportFilter(nullptr, true), ky::EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(CrashReportArmedPath(), "");

    // Armed in this process only long enough to call the filter directly.
    ASSERT_TRUE(CrashReportArm(dir / "x.crash.txt"));
    EXPECT_EQ(CrashReportArmedPath(), dir / "x.crash.txt");
    EXPECT_FALSE(kytest::PathExists(dir / "x.crash.txt"));
    // Armed but not enabled: the second argument alone must keep the file from being created. Only
    // the enabled call that follows may create it.
    EXPECT_EQ(CrashReportFilter(&event, false), ky::EXCEPTION_CONTINUE_SEARCH);
    EXPECT_FALSE(kytest::PathExists(dir / "x.crash.txt"));
    EXPECT_EQ(WriteCrashReport(&event, true), ky::EXCEPTION_CONTINUE_SEARCH);
    CrashReportDisarm();
    EXPECT_EQ(CrashReportArmedPath(), "");
    const std::string text = kytest::ReadText(dir / "x.crash.txt");
    EXPECT_EQ(
        text.rfind("******* UNHANDLED EXCEPTION ******* \r\n\r\nException code: 00000006 Aborted\r\n", 0),
        0u);
    EXPECT_EQ(Count(text, "--end--"), 1u);

    // Two refusals that must leave the report unarmed: an empty path, and a command line that
    // forbids the report although the path could be used.
    EXPECT_FALSE(CrashReportArm(""));
    EXPECT_FALSE(CrashReportArm(dir / "y.txt", "prog -nocrash"));
    EXPECT_EQ(CrashReportArmedPath(), "");
}

TEST(CrashReport, ArmingMakesARelativePathAbsolute) {
    kytest::TempDir dir;
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    // The folder "sub" does not exist, yet arming succeeds and does not create it, because only
    // the path is stored. The working folder is restored and the report disarmed before the
    // assertion, since a failed ASSERT leaves the test at once and later tests share this process.
    const bool armed = CrashReportArm("sub/r.crash.txt");
    std::filesystem::current_path(old);
    CrashReportDisarm();
    ASSERT_TRUE(armed);
    EXPECT_FALSE(kytest::PathExists(dir / "sub"));
}

// Each kind of crash gives its code, and the interrupted frame is the function that failed.
TEST(CrashReport, CrashesGiveTheirCodesAndFaultingFrame) {
    struct Case {
        const char* mode;
        int signal;
        const char* codeLine;
        const char* accessLine; // null: none expected
        const char* function;   // the interrupted frame's function; null when it lies in the C library
    } cases[] = {
        {"write-null", SIGSEGV, "Exception code: C0000005 ACCESS_VIOLATION",
         "Write to location 00000000 caused an access violation.", "ProbeWriteNull"},
        {"read-null", SIGSEGV, "Exception code: C0000005 ACCESS_VIOLATION",
         "Read from location 00000000 caused an access violation.", "ProbeReadNull"},
        {"divide", SIGFPE, "Exception code: C0000094 INT_DIVIDE_BY_ZERO", nullptr, "ProbeDivide"},
        {"illegal", SIGILL, "Exception code: C000001D ILLEGAL_INSTRUCTION", nullptr, "ProbeIllegal"},
        {"breakpoint", SIGTRAP, "Exception code: 80000003 BREAKPOINT", nullptr, "ProbeBreakpoint"},
        {"abort", SIGABRT, "Exception code: 00000006 Aborted", nullptr, nullptr},
        // Needs the alternate signal stack: the thread's own stack is used up.
        {"overflow", SIGSEGV, "Exception code: C00000FD STACK_OVERFLOW", nullptr, "ProbeRecurse"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        kytest::TempDir dir;
        const std::string report = dir / "Probe.crash.txt";
        // A shell gives 128 plus the signal's number for a killed program, so SIGSEGV, 11, shows
        // as 139 and SIGABRT, 6, as 134.
        EXPECT_EQ(RunProbe(report, c.mode), 128 + c.signal) << "the crash must go on to the default action";
        ASSERT_TRUE(kytest::PathExists(report));
        const std::string text = kytest::ReadText(report);
        const auto lines = Lines(text);
        ASSERT_GE(lines.size(), 3u) << text;
        EXPECT_EQ(lines[0], "******* UNHANDLED EXCEPTION ******* ");
        // Two line ends follow the heading, so lines[1] is empty and the code stands in lines[2].
        EXPECT_EQ(lines[2], c.codeLine);
        // Only the lower-case sentence is counted; ACCESS_VIOLATION in the code line does not
        // match. This also shows that a stack overflow gets no access line.
        EXPECT_EQ(Count(text, "access violation"), c.accessLine ? 1u : 0u) << text;
        if (c.accessLine) {
            EXPECT_NE(text.find(std::string("\r\n\r\n") + c.accessLine + "\r\n"), std::string::npos);
        }
        // The end mark has 13 characters: a line end, seven for the word with its dashes, and two
        // more line ends. Finding it last shows that the report was finished before the signal
        // killed the probe.
        EXPECT_EQ(text.substr(text.size() - 13), "\r\n--end--\r\n\r\n");

        const std::string frame = FaultingFrame(text);
        if (c.function)
            EXPECT_NE(frame.find(c.function), std::string::npos) << frame;
        else
            EXPECT_NE(frame.find("libc"), std::string::npos) << frame;
    }
}

// The fault address line and the faulting frame give module, section and offset: the binutils must
// find the failing function there, as anyone reading a report would.
TEST(CrashReport, ModuleAndOffsetResolveOffline) {
    if (!kytest::HaveProgram("readelf") || !kytest::HaveProgram("addr2line"))
        GTEST_SKIP() << "binutils missing";
    kytest::TempDir dir;
    const std::string report = dir / "Probe.crash.txt";
    ASSERT_EQ(RunProbe(report, "write-null"), 128 + SIGSEGV);
    const std::string text = kytest::ReadText(report);
    // The report is expected to give the resolved path, so links in the configured one are
    // followed before comparing.
    const std::string probe = std::filesystem::canonical(KY_CRASH_PROBE).string();

    unsigned long address = 0, offset = 0;
    unsigned section = 0;
    char module[4096] = {};
    const size_t at = text.find("Fault address:  ");
    ASSERT_NE(at, std::string::npos);
    // The last field takes everything up to the CR, so a path with spaces stays whole, and 4095
    // leaves room for the ending null. Fewer than four fields means that the line has lost its
    // form.
    ASSERT_EQ(std::sscanf(text.c_str() + at, "Fault address:  %lX %X:%lX %4095[^\r]", &address, &section,
                          &offset, module),
              4)
        << text.substr(at, 200);
    EXPECT_EQ(module, probe);
    EXPECT_NE(Addr2Line(module, section, offset).find("ProbeWriteNull"), std::string::npos);
    // The fault address is that of the failing instruction, not the location 0 it wrote to. The
    // same number must therefore appear as RIP, padded there to 16 digits.
    EXPECT_NE(text.find(std::string("CS:RIP:0033:") +
                        [&] {
                            char b[32];
                            std::snprintf(b, sizeof b, "%016lX", address);
                            return std::string(b);
                        }()),
              std::string::npos);

    // The frame line: "<pc>  <frame>  <symbol> +<displacement>  <section>:<offset> <module>".
    const std::string frame = FaultingFrame(text);
    unsigned long pc = 0, cfa = 0, displacement = 0, frameOffset = 0;
    unsigned frameSection = 0;
    char symbol[512] = {}, frameModule[4096] = {};
    ASSERT_EQ(std::sscanf(frame.c_str(), "%lX  %lX  %511s +%lX  %X:%lX %4095[^\r]", &pc, &cfa, symbol,
                          &displacement, &frameSection, &frameOffset, frameModule),
              7)
        << frame;
    // The walk has to begin at the interrupted instruction itself, so its first frame repeats the
    // address, section and offset of the fault line. A walk that began in the signal handler would
    // give other values.
    EXPECT_EQ(pc, address);
    EXPECT_NE(std::string(symbol).find("ProbeWriteNull"), std::string::npos);
    EXPECT_EQ(frameSection, section);
    EXPECT_EQ(frameOffset, offset);
    EXPECT_EQ(frameModule, probe);
    // The next frame is the caller.
    const auto lines = Lines(text);
    // The frame was taken from these same lines, and an empty one would have failed the sscanf
    // check, so the search finds it and the step to the next line stays in range.
    const auto it = std::find(lines.begin(), lines.end(), frame);
    ASSERT_NE(it + 1, lines.end());
    EXPECT_NE((it + 1)->find("main"), std::string::npos) << *(it + 1);

    // The module list names the probe.
    EXPECT_NE(text.find(" " + probe + "\r\n", text.find("Module list: names, addresses:\r\n")),
              std::string::npos);
}

// The two runs crash in different ways, so the code line tells which report comes second. The
// first text must remain as an unchanged beginning of the file: a later crash appends and does not
// truncate.
TEST(CrashReport, SecondCrashIsAppendedAfterTheFirst) {
    kytest::TempDir dir;
    const std::string report = dir / "Probe.crash.txt";
    ASSERT_EQ(RunProbe(report, "divide"), 128 + SIGFPE);
    const std::string first = kytest::ReadText(report);
    ASSERT_EQ(RunProbe(report, "write-null"), 128 + SIGSEGV);
    const std::string both = kytest::ReadText(report);
    ASSERT_GT(both.size(), first.size());
    EXPECT_EQ(both.substr(0, first.size()), first);
    const std::string second = both.substr(first.size());
    // Searching backwards from position 0 can match only at the very start, so the second report
    // must begin right where the first one ended.
    EXPECT_EQ(second.rfind("******* UNHANDLED EXCEPTION ******* \r\n\r\nException code: C0000005", 0), 0u);
    EXPECT_EQ(Count(both, "******* UNHANDLED EXCEPTION"), 2u);
    EXPECT_EQ(Count(both, "\r\n--end--\r\n"), 2u);
}

// The status tells the cases apart: mode "none" ends with 0, while with the switch given the
// signal still kills the probe, as 139 or 134. In all of them not even an empty file may appear.
TEST(CrashReport, NothingIsWrittenWithoutACrashOrWhenDisarmed) {
    struct Case {
        const char* mode;
        const char* words;
        int status;
    } cases[] = {
        {"none", "", 0},
        {"write-null", "-nocrash", 128 + SIGSEGV},
        {"write-null", "-NOCRASH", 128 + SIGSEGV},
        {"abort", "-S save -NoCrash", 128 + SIGABRT},
    };
    for (const Case& c : cases) {
        kytest::TempDir dir;
        const std::string report = dir / "Probe.crash.txt";
        EXPECT_EQ(RunProbe(report, c.mode, c.words), c.status) << c.mode << " " << c.words;
        EXPECT_FALSE(kytest::PathExists(report)) << c.mode << " " << c.words;
    }
}

// Opening can create the file but not the folder it lies in, so the filter gets no descriptor and
// skips the writing. The probe must still die of its own signal, and the folder must not appear.
TEST(CrashReport, AReportThatCannotBeOpenedCostsNothing) {
    kytest::TempDir dir;
    EXPECT_EQ(RunProbe(dir / "missing/Probe.crash.txt", "write-null"), 128 + SIGSEGV);
    EXPECT_FALSE(kytest::PathExists(dir / "missing"));
}

// Two threads fault together: the first report is written whole, the other waits and is not.
TEST(CrashReport, SimultaneousCrashesLeaveOneWholeReport) {
    kytest::TempDir dir;
    const std::string report = dir / "Probe.crash.txt";
    for (int round = 0; round < 3; ++round)
        ASSERT_EQ(RunProbe(report, "two-threads"), 128 + SIGSEGV);
    const std::string text = kytest::ReadText(report);
    // The three runs append to one file and six threads fault in them, so three headings and three
    // end marks mean one report for each run.
    EXPECT_EQ(Count(text, "******* UNHANDLED EXCEPTION"), 3u);
    EXPECT_EQ(Count(text, "\r\n--end--\r\n"), 3u);
    EXPECT_EQ(Count(text, "Write to location 00000000 caused an access violation."), 3u);
    size_t at = 0;
    for (int round = 0; round < 3; ++round) {
        // Takes the reports in turn. The heading must come before the next end mark, and a single
        // stack heading between the two shows that the text of another report is not mixed in.
        const size_t begin = text.find("******* UNHANDLED EXCEPTION", at);
        const size_t end = text.find("\r\n--end--\r\n", at);
        ASSERT_LT(begin, end);
        const std::string one = text.substr(begin, end - begin);
        EXPECT_EQ(Count(one, "Stack Frame:"), 1u);
        EXPECT_NE(FaultingFrame(one).find("ProbeWriteNull"), std::string::npos);
        // One past the start of this end mark, so the next round cannot find the same mark again.
        at = end + 1;
    }
}
