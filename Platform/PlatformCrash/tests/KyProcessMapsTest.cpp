/*
 * Checks the crash reporter's readers of process state against independent answers. Mapping and
 * module lookups use addresses whose protection or owner the tests already know, and section
 * lookups are compared with readelf and addr2line. Hand-made ELF headers and a page pair with a
 * closed second half cover input that must be refused or cut short. ProgramPath() supplies the
 * expected module path, so the tests that use it also depend on SafeProgramPath.
 */
#include "PlatformCrash/KyCrashSystem.h"
#include "PlatformCrash/KyElfSections.h"
#include "PlatformCrash/KyProcessMaps.h"
#include "PlatformCrash/KySafeMemory.h"
#include "PlatformCrash/KyStackTrace.h"
#include "TestSupport/KyTestSupport.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Two pages: the first readable, the second not, so reads that run off the first page must stop.
class GuardedPage {
public:
    GuardedPage() {
        void* p = mmap(nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
        m_memory = static_cast<unsigned char*>(p);
        for (size_t i = 0; i < kPage; ++i)
            m_memory[i] = static_cast<unsigned char>(i);
        // Only the second page is closed, so the boundary between readable and unreadable memory
        // falls exactly at End().
        mprotect(m_memory + kPage, kPage, PROT_NONE);
    }
    ~GuardedPage() { munmap(m_memory, 2 * kPage); }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    uint64_t End() const { return reinterpret_cast<uint64_t>(m_memory + kPage); }

    static constexpr size_t kPage = 4096;

private:
    unsigned char* m_memory;
};

// The index of a named section, as the binutils tools list them.
int ReadelfSectionIndex(const std::string& file, const std::string& name) {
    std::string out;
    if (kytest::RunCommand("readelf -S -W '" + file + "'", &out) != 0) return -1;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // In a section line such as "[ 5] .text PROGBITS" the number stands between the brackets
        // and the name is the first word after them. Lines without a bracket pair are passed over.
        const size_t open = line.find('[');
        const size_t close = line.find(']');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string sectionName;
        rest >> sectionName;
        if (sectionName == name) {
            // stoi skips the padding in "[ 5]" but throws on text such as the "[Nr]" of the column
            // header, so a matching name there does not end the search.
            try {
                return std::stoi(line.substr(open + 1, close - open - 1));
            } catch (...) {
                continue;
            }
        }
    }
    return -1;
}

std::string ProgramPath() {
    char path[4096];
    return ky::SafeProgramPath(path, sizeof path) ? path : "";
}

// Kept out of line so that it has code of its own at one address to look up.
__attribute__((noinline)) int KnownFunctionForLookup(int x) {
    return x * 3 + 1;
}

} // namespace

TEST(KyProcessMaps, ParsesMapLines) {
    struct Case {
        std::string line;
        bool ok;
        uint64_t start, end, offset;
        const char* perms; // "rwx" letters expected, '-' for off
        std::string path;
    } cases[] = {
        {"559cdddb1000-559cdddfe000 r--p 00000000 fe:01 1234567   /usr/bin/a prog", true, 0x559cdddb1000,
         0x559cdddfe000, 0, "r--", "/usr/bin/a prog"},
        {"7f6287901000-7f6287902000 r-xp 0001a000 08:02 98765432101234567890 /lib/libm.so.6", true,
         0x7f6287901000, 0x7f6287902000, 0x1a000, "r-x", "/lib/libm.so.6"},
        {"7ffd1000-7ffd2000 rw-p 00000000 00:00 0                          [stack]", true, 0x7ffd1000,
         0x7ffd2000, 0, "rw-", "[stack]"},
        {"7ffd1000-7ffd2000 ---p 00000000 00:00 0", true, 0x7ffd1000, 0x7ffd2000, 0, "---", ""},
        {"", false, 0, 0, 0, "", ""},
        {"zz-10 r--p 0 0 0", false, 0, 0, 0, "", ""},
        {"1000-2000", false, 0, 0, 0, "", ""},
        {"1000-2000 r-", false, 0, 0, 0, "", ""},
        {"2000-1000 r--p 00000000 00:00 0", false, 0, 0, 0, "", ""},
        {"10000000000000000-2 r--p 0 00:00 0", false, 0, 0, 0, "", ""},
    };
    // The refused lines include a start above its end and a start of 17 hex digits: cut to 64
    // bits, 10000000000000000 would become 0, and 0-2 would look like a valid range. An inode too
    // large for 64 bits must not matter, nor may a space cut the path short.
    for (const Case& c : cases) {
        ky::ProcessMapping m;
        ASSERT_EQ(ky::ProcessMapsReader::ParseLine(c.line.data(), c.line.size(), m), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(m.start, c.start) << c.line;
        EXPECT_EQ(m.end, c.end) << c.line;
        EXPECT_EQ(m.offset, c.offset) << c.line;
        EXPECT_EQ(m.readable, c.perms[0] == 'r') << c.line;
        EXPECT_EQ(m.writable, c.perms[1] == 'w') << c.line;
        EXPECT_EQ(m.executable, c.perms[2] == 'x') << c.line;
        EXPECT_EQ(std::string(m.path), c.path) << c.line;
    }
}

TEST(KyProcessMaps, FindsTheMappingsOfThisProcess) {
    int onStack = 0;
    ky::ProcessMapping m;
    ASSERT_TRUE(ky::FindMapping(reinterpret_cast<uint64_t>(&onStack), m));
    EXPECT_TRUE(m.readable && m.writable);
    EXPECT_LT(reinterpret_cast<uint64_t>(&onStack), m.end);

    GuardedPage page;
    // End() is the first address of the closed page, so the lookup must count a mapping's start as
    // inside it.
    ASSERT_TRUE(ky::FindMapping(page.End(), m));
    EXPECT_FALSE(m.readable);
    EXPECT_FALSE(ky::FindModule(page.End(), m)) << "anonymous memory is no module";

    const uint64_t code = reinterpret_cast<uint64_t>(&KnownFunctionForLookup);
    ASSERT_TRUE(ky::FindModule(code, m));
    EXPECT_EQ(std::string(m.path), ProgramPath());
    EXPECT_LE(m.start, code);
}

// The section and offset of an address of this program must lead the binutils back to the function.
TEST(KyElfSections, LocatesCodeInItsSection) {
    if (!kytest::HaveProgram("readelf") || !kytest::HaveProgram("addr2line"))
        GTEST_SKIP() << "binutils missing";
    const uint64_t code = reinterpret_cast<uint64_t>(&KnownFunctionForLookup);
    ky::ProcessMapping module;
    ASSERT_TRUE(ky::FindModule(code, module));
    uint32_t section = 99;
    uint64_t offset = 0;
    ASSERT_TRUE(ky::FindElfSection(module.path, module.start, code, section, offset));
    EXPECT_EQ(static_cast<int>(section), ReadelfSectionIndex(module.path, ".text"));

    std::ostringstream cmd;
    // With -j the address is taken relative to .text, so the offset is passed as it is and the
    // load address plays no part. The output is searched for the bare name because -f prints it
    // mangled.
    cmd << "addr2line -f -j .text -e '" << module.path << "' 0x" << std::hex << offset;
    std::string out;
    ASSERT_EQ(kytest::RunCommand(cmd.str(), &out), 0) << out;
    EXPECT_NE(out.find("KnownFunctionForLookup"), std::string::npos) << out;

    // Outside every section of the module: found as a module, section and offset 0.
    ASSERT_TRUE(ky::FindElfSection(module.path, module.start, module.start - 0x100000, section, offset));
    EXPECT_EQ(section, 0u);
    EXPECT_EQ(offset, 0u);
}

TEST(KyElfSections, BrokenFilesAreRefusedQuietly) {
    kytest::TempDir dir;
    std::vector<uint8_t> elf(64, 0);
    // A bare ELF64 header of 64 bytes: the magic, class 2 for 64-bit and data encoding 1 for
    // little-endian. Without a section table it is itself accepted, and the other cases damage or
    // extend it.
    elf[0] = 0x7F, elf[1] = 'E', elf[2] = 'L', elf[3] = 'F', elf[4] = 2, elf[5] = 1;
    // Writes the section table's offset, entry size and entry count into a copy of the header, low
    // byte first; a count of 40000 (0x9C40) is stored as 0x40, 0x9C.
    auto withSectionTable = [&](uint64_t offset, uint16_t entrySize, uint16_t count) {
        std::vector<uint8_t> b = elf;
        for (int i = 0; i < 8; ++i)
            b[40 + i] = static_cast<uint8_t>(offset >> (8 * i));
        b[58] = static_cast<uint8_t>(entrySize), b[59] = static_cast<uint8_t>(entrySize >> 8);
        b[60] = static_cast<uint8_t>(count), b[61] = static_cast<uint8_t>(count >> 8);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"empty", {}, false},
        {"text", {'h', 'e', 'l', 'l', 'o'}, false},
        {"short", std::vector<uint8_t>(elf.begin(), elf.begin() + 20), false},
        {"32-bit",
         [&] {
             auto b = elf;
             b[4] = 1;
             return b;
         }(),
         false},
        {"big-endian",
         [&] {
             auto b = elf;
             b[5] = 2;
             return b;
         }(),
         false},
        {"no sections", elf, true},
        {"small entries", withSectionTable(64, 10, 3), false},
        {"table past the end", withSectionTable(0xFFFFFFFFFFFF, 64, 40000), true},
        {"extended count past the end", withSectionTable(64, 64, 0), false},
    };
    // A true result does not mean that a section was found. A table beyond the file's end still
    // gives true with section 0, but a count of 0 with a table offset means that the real count is
    // in the first entry, which this 64-byte file cannot supply, so the answer is false.
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        kytest::WriteBytes(path, c.bytes);
        // Non-zero starts prove that both outputs are cleared, whatever the return value.
        uint32_t section = 7;
        uint64_t offset = 7;
        EXPECT_EQ(ky::FindElfSection(path.c_str(), 0x1000, 0x1010, section, offset), c.ok) << c.name;
        EXPECT_EQ(section, 0u) << c.name;
        EXPECT_EQ(offset, 0u) << c.name;
    }
    uint32_t section;
    uint64_t offset;
    EXPECT_FALSE(ky::FindElfSection((dir / "missing").c_str(), 0, 0, section, offset));
}

TEST(KySafeMemory, StopsAtTheFirstUnreadableByte) {
    GuardedPage page;
    unsigned char out[64];
    struct Case {
        uint64_t back; // bytes before the unreadable page
        size_t want, expected;
    } cases[] = {{64, 64, 64}, {20, 64, 20}, {1, 64, 1}, {0, 64, 0}, {GuardedPage::kPage, 64, 64},
                 {20, 0, 0}};
    for (const Case& c : cases) {
        memset(out, 0xEE, sizeof out);
        const uint64_t from = page.End() - c.back;
        // For 20 bytes back and 64 wanted, SafeReadMemory first takes the 20 bytes up to the page
        // boundary; the next chunk of 44 lies in the closed page and fails, so 20 is returned.
        ASSERT_EQ(ky::SafeReadMemory(from, out, c.want), c.expected) << c.back;
        for (size_t i = 0; i < c.expected; ++i)
            ASSERT_EQ(out[i], *reinterpret_cast<const unsigned char*>(from + i)) << c.back << " byte " << i;
    }
    EXPECT_EQ(ky::SafeReadMemory(0, out, 16), 0u);
    // The first chunk is the 4 bytes up to the top of the address space; the kernel refuses them,
    // so nothing is counted.
    EXPECT_EQ(ky::SafeReadMemory(~uint64_t{0} - 3, out, 16), 0u);
}

TEST(KyCrashSystem, ProgramFileAndMachine) {
    const std::string path = ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path, std::filesystem::read_symlink("/proc/self/exe").string());
    // A path that does not fit must not come back cut: the call fails and leaves an empty string.
    char tiny[4];
    EXPECT_FALSE(ky::SafeProgramPath(tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");

    kytest::TempDir dir;
    kytest::WriteText(dir / "f", "12345");
    const int fd = open((dir / "f").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ky::FileFacts facts;
    ASSERT_TRUE(ky::SafeFileFacts(fd, facts));
    close(fd);
    EXPECT_EQ(facts.size, 5u);
    EXPECT_NEAR(static_cast<double>(facts.written), static_cast<double>(time(nullptr)), 60.0);
    EXPECT_NEAR(static_cast<double>(facts.created), static_cast<double>(time(nullptr)), 60.0);

    EXPECT_EQ(ky::SafeProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
}

TEST(KyStackTrace, WalksThroughTheCallersAndNamesExportedSymbols) {
    ky::StackFrame frames[64];
    const size_t count = ky::CaptureStack(frames, 64);
    ASSERT_GT(count, 2u);
    for (size_t i = 0; i < count; ++i)
        EXPECT_NE(frames[i].pc, 0u);
    // The first frame is this test's body.
    ky::ProcessMapping module;
    ASSERT_TRUE(ky::FindModule(frames[0].LookupAddress(), module));
    EXPECT_EQ(std::string(module.path), ProgramPath());
    EXPECT_EQ(ky::CaptureStack(frames, 1), 1u);

    // The C library exports its functions; a symbol is found with its start.
    const char* name = nullptr;
    uint64_t start = 0;
    const uint64_t address = reinterpret_cast<uint64_t>(&getpid);
    // One byte past the entry stands for an address inside the function; the start must lead back
    // to the entry.
    ASSERT_TRUE(ky::FindExportedSymbol(address + 1, name, start));
    EXPECT_EQ(start, address);
    // A substring is enough, because the linker may report an alias that shares the address, such
    // as __getpid.
    EXPECT_NE(std::string(name).find("getpid"), std::string::npos);
    EXPECT_FALSE(ky::FindExportedSymbol(0x10, name, start));
}
