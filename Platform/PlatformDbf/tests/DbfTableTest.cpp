#include "DbfFixture.h"
#include "PlatformDbf/KyDbfTable.h"
#include "TestSupport/KyTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using dbftest::CoarseNow;
using dbftest::RawTable;
using dbftest::WaitPastChange;
using ky::DbfError;
using ky::DbfTable;

namespace {

// The NAME of every record from the current one to the end.
std::vector<std::string> Names(DbfTable& t) {
    std::vector<std::string> out;
    for (; !t.Eof(); t.Next()) {
        std::string s;
        EXPECT_TRUE(t.GetString("NAME", s)) << t.ErrorDetail();
        out.push_back(s);
    }
    return out;
}

using Strings = std::vector<std::string>;

// The settling time the snapshot tests give files (the engine's is a second): short, so that a
// test waits little for a file to settle.
constexpr int64_t kSettle = 20'000'000;

RawTable Sample() {
    RawTable r;
    r.fields = dbftest::SampleFields();
    r.Add({"alpha", "   12", "    3.50", "T"});
    r.Add({"  beta", "  -4", "   -0.25", "y"});
    r.Add({"gamma", "     ", "        ", " "});
    r.Add({"delta", "    7", "    1.00", "N"});
    return r;
}

// A variation of the sample: a change made to the table, then a patch made to its bytes.
struct SampleVariation {
    std::function<void(RawTable&)> change;
    std::function<void(std::vector<uint8_t>&)> patch;

    std::vector<uint8_t> Bytes() const {
        RawTable r = Sample();
        if (change) change(r);
        std::vector<uint8_t> bytes = r.Bytes();
        if (patch) patch(bytes);
        return bytes;
    }
};

// A table of the sample fields whose records have these names.
RawTable NamedTable(const Strings& names) {
    RawTable r;
    r.fields = dbftest::SampleFields();
    for (const std::string& name : names)
        r.Add({name, "1", "0", "T"});
    return r;
}

// Sets a file's modification time, as another program may; its change time becomes now.
void SetModified(const std::string& path, timespec when) {
    const timespec times[2] = {{0, UTIME_OMIT}, when};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << std::strerror(errno);
}

// Writes bytes into a file in place through a descriptor of its own, as another program would.
void WriteInPlace(const std::string& path, const std::vector<uint8_t>& bytes, off_t at = 0) {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), ssize_t(bytes.size()));
    EXPECT_EQ(close(fd), 0);
}

// Opens a table, reads the names of its records and closes it.
Strings NamesOfTable(const std::string& path) {
    DbfTable t;
    EXPECT_TRUE(t.Open(path, ".T.")) << t.ErrorDetail();
    Strings names = Names(t);
    EXPECT_TRUE(t.Close()) << t.ErrorDetail();
    return names;
}

} // namespace

TEST(DbfRead, ReadsEveryFieldOfEveryRecord) {
    kytest::TempDir dir;
    Sample().Write(dir / "t.dbf");
    DbfTable t;
    ASSERT_TRUE(t.Open(dir / "t.dbf", ".T.")) << t.ErrorText() << ": " << t.ErrorDetail();
    ASSERT_EQ(t.FieldCount(), 4);
    EXPECT_EQ(t.Field(2)->name, "VAL");
    EXPECT_EQ(t.Field(2)->decimals, 2);
    EXPECT_EQ(t.Field(3)->offset, 24);
    EXPECT_EQ(t.RecordCount(), 4u);
    struct Row {
        std::string name;
        double cnt, val;
        bool flag;
    } rows[] = {{"alpha", 12, 3.5, true},
                {"  beta", -4, -0.25, true},
                {"gamma", 0, 0, false},
                {"delta", 7, 1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(t.Eof());
        std::string s;
        double d = -1;
        bool b = !row.flag;
        EXPECT_TRUE(t.GetString("NAME", s));
        EXPECT_EQ(s, row.name); // leading blanks stay, trailing ones go
        EXPECT_TRUE(t.GetNumber("CNT", d));
        EXPECT_EQ(d, row.cnt);
        EXPECT_TRUE(t.GetNumber("VAL", d));
        EXPECT_EQ(d, row.val);
        EXPECT_TRUE(t.GetLogical("FLAG", b));
        EXPECT_EQ(b, row.flag);
        t.Next();
    }
    EXPECT_TRUE(t.Eof());
    EXPECT_FALSE(t.Bof());
    EXPECT_EQ(t.RecordNumber(), 0u);
}

// A logical reads true exactly for T, t, Y and y; its neighbours, of the other truth each time,
// never leak into it.
TEST(DbfRead, ALogicalIsTrueForTAndYInEitherCase) {
    RawTable r;
    r.fields = {{"BEFORE", 'L', 1, 0}, {"FLAG", 'L', 1, 0}, {"AFTER", 'L', 1, 0}};
    const std::string marks = "TtYyFfNn ?";
    auto isTrue = [](char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; };
    for (char c : marks) {
        const std::string other = isTrue(c) ? "F" : "T";
        r.Add({other, std::string(1, c), other});
    }
    kytest::TempDir dir;
    r.Write(dir / "l.dbf");
    DbfTable t;
    ASSERT_TRUE(t.Open(dir / "l.dbf", ".T.")) << t.ErrorText();
    for (char c : marks) {
        SCOPED_TRACE(std::string("'") + c + "'");
        ASSERT_FALSE(t.Eof());
        bool b = !isTrue(c);
        EXPECT_TRUE(t.GetLogical("FLAG", b));
        EXPECT_EQ(b, isTrue(c));
        t.Next();
    }
}

TEST(DbfRead, RawTextAndFieldLookup) {
    kytest::TempDir dir;
    Sample().Write(dir / "t.dbf");
    DbfTable t;
    ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
    std::string_view raw;
    EXPECT_TRUE(t.GetRaw("CNT", raw));
    EXPECT_EQ(raw, "   12");
    EXPECT_TRUE(t.GetRaw(0, raw));
    EXPECT_EQ(raw, "alpha     ");
    EXPECT_EQ(t.FieldIndex("val"), 2); // letter case is ignored when nothing matches exactly
    std::string s;
    struct Case {
        std::function<bool()> op;
        DbfError error;
    } cases[] = {
        {[&] { return t.GetString("MISSING", s); }, DbfError::UnknownField},
        {[&] { return t.GetRaw(9, raw); }, DbfError::UnknownField},
        {[&] { return t.GetRaw(t.FieldCount(), raw); }, DbfError::UnknownField},
        {[&] { return t.GetRaw(-1, raw); }, DbfError::UnknownField},
        {[&] { return t.GetString("CNT", s); }, DbfError::FieldType},
        {[&] {
             bool b;
             return t.GetLogical("NAME", b);
         },
         DbfError::FieldType},
        {[&] {
             double d;
             return t.GetNumber("FLAG", d);
         },
         DbfError::FieldType},
    };
    for (auto& c : cases) {
        EXPECT_FALSE(c.op());
        EXPECT_EQ(t.Error(), c.error);
        EXPECT_STREQ(t.ErrorText(), ky::DbfErrorText(c.error));
        EXPECT_FALSE(t.ErrorDetail().empty());
    }
    DbfTable closed;
    EXPECT_FALSE(closed.GetString("NAME", s));
    EXPECT_EQ(closed.Error(), DbfError::NotOpen);
    EXPECT_FALSE(closed.Next());
    EXPECT_TRUE(closed.Eof());
}

// Past the last record a handle stands on a blank record, however it got there: every field reads
// as blanks would, never as the last record read.
TEST(DbfRead, PastTheEndFieldsReadAsTheBlankRecord) {
    kytest::TempDir dir;
    Sample().Write(dir / "t.dbf");
    RawTable empty;
    empty.fields = dbftest::SampleFields();
    empty.Write(dir / "empty.dbf");
    RawTable lastDeleted = Sample();
    lastDeleted.rows.back().deleted = true;
    lastDeleted.Write(dir / "deleted.dbf");
    struct Case {
        const char* what;
        const char* file;
        const char* filter;
        bool change; // every record is changed on the way
    } cases[] = {
        {"after the last record", "t.dbf", ".T.", false},
        {"empty table", "empty.dbf", ".T.", false},
        {"filter selecting nothing", "t.dbf", "NAME = \"none\"", false},
        {"only a deleted record left", "deleted.dbf", "NAME = \"delta\"", false},
        {"after changing every record", "t.dbf", ".T.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DbfTable t;
        ASSERT_TRUE(t.Open(dir / c.file, c.filter));
        while (!t.Eof()) {
            if (c.change) {
                ASSERT_TRUE(t.SetString("NAME", "changed") && t.SetInteger("CNT", 5));
            }
            ASSERT_TRUE(t.Next());
        }
        std::string s = "left over";
        double d = -1;
        bool b = true;
        std::string_view raw;
        EXPECT_TRUE(t.GetString("NAME", s));
        EXPECT_EQ(s, "");
        EXPECT_TRUE(t.GetNumber("CNT", d));
        EXPECT_EQ(d, 0);
        EXPECT_TRUE(t.GetNumber("VAL", d));
        EXPECT_EQ(d, 0);
        EXPECT_TRUE(t.GetLogical("FLAG", b));
        EXPECT_FALSE(b);
        EXPECT_TRUE(t.GetRaw(0, raw));
        EXPECT_EQ(raw, "          ");
        EXPECT_EQ(t.Error(), DbfError::None);
        EXPECT_FALSE(t.Deleted());
        EXPECT_EQ(t.RecordNumber(), 0u);
        // Unknown fields and wrong types still fail there.
        EXPECT_FALSE(t.GetString("MISSING", s));
        EXPECT_EQ(t.Error(), DbfError::UnknownField);
        EXPECT_FALSE(t.GetString("CNT", s));
        EXPECT_EQ(t.Error(), DbfError::FieldType);
    }
}

TEST(DbfRead, NumbersFromTheirText) {
    kytest::TempDir dir;
    RawTable r;
    r.fields = {{"NAME", 'C', 4, 0}, {"N", 'N', 8, 2}};
    struct Case {
        std::string text;
        bool ok;
        double value;
    } cases[] = {
        {"   12.50", true, 12.5}, {"12      ", true, 12}, {"      -7", true, -7}, {"     +.5", true, 0.5},
        {"        ", true, 0},    {"    1.2.", false, 0}, {"   1 2  ", false, 0}, {"  ******", false, 0},
        {"    1e10", false, 0},   {"       -", false, 0}, {"   -0.00", true, 0},
    };
    for (auto& c : cases)
        r.Add({"x", c.text});
    r.Write(dir / "n.dbf");
    DbfTable t;
    ASSERT_TRUE(t.Open(dir / "n.dbf", ".T."));
    for (auto& c : cases) {
        double d = 99;
        EXPECT_EQ(t.GetNumber("N", d), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(d, c.value) << "'" << c.text << "'";
        } else {
            EXPECT_EQ(t.Error(), DbfError::BadNumber);
        }
        t.Next();
    }
}

TEST(DbfRead, AcceptsWhatRealWritersDoDifferently) {
    struct Case {
        const char* what;
        SampleVariation variation;
    } cases[] = {
        {"no end-of-file marker", [](RawTable& r) { r.endMarker = false; }, nullptr},
        {"bytes after the records", nullptr,
         [](std::vector<uint8_t>& b) {
             b.insert(b.end(), {' ', 'x', 'y', 0x1A, 0});
         }},
        {"padding after the terminator", [](RawTable& r) { r.headerPadding = std::string(263, '\0'); },
         nullptr},
        {"dBASE III with memo", [](RawTable& r) { r.version = 0x83; }, nullptr},
        {"dBASE IV with memo", [](RawTable& r) { r.version = 0x8B; }, nullptr},
        {"FoxPro 2 with memo", [](RawTable& r) { r.version = 0xF5; }, nullptr},
        {"decimals byte on a character field", [](RawTable& r) { r.fields[0].decimals = 3; }, nullptr},
        {"date and memo fields",
         [](RawTable& r) {
             r.fields.push_back({"BORN", 'D', 8, 0});
             r.fields.push_back({"NOTES", 'M', 10, 0});
             for (auto& row : r.rows)
                 row.text += "20240517         1";
         },
         nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        const std::vector<uint8_t> bytes = c.variation.Bytes();
        kytest::WriteBytes(dir / "t.dbf", bytes);
        DbfTable t;
        ASSERT_TRUE(t.Open(dir / "t.dbf", ".T.")) << t.ErrorText() << ": " << t.ErrorDetail();
        EXPECT_EQ(Names(t), (Strings{"alpha", "  beta", "gamma", "delta"}));
        EXPECT_TRUE(t.Close());
        EXPECT_EQ(kytest::ReadBytes(dir / "t.dbf"), bytes);
    }
    // A writer may fill all eleven bytes of a field name, leaving no terminator.
    kytest::TempDir dir;
    RawTable eleven = Sample();
    eleven.fields.push_back({"ELEVENBYTES", 'C', 2, 0});
    for (auto& row : eleven.rows)
        row.text += "ok";
    eleven.Write(dir / "t.dbf");
    DbfTable t;
    ASSERT_TRUE(t.Open(dir / "t.dbf", ".T.")) << t.ErrorDetail();
    ASSERT_EQ(t.FieldCount(), 5);
    EXPECT_EQ(t.Field(4)->name, "ELEVENBYTES");
    std::string s;
    EXPECT_TRUE(t.GetString("ELEVENBYTES", s));
    EXPECT_EQ(s, "ok");
}

TEST(DbfRead, RefusesBrokenTablesAndLeavesThemAlone) {
    using Patch = std::function<void(std::vector<uint8_t>&)>;
    auto setByte = [](size_t at, uint8_t v) -> Patch { return [=](std::vector<uint8_t>& b) { b[at] = v; }; };
    struct Case {
        const char* what;
        SampleVariation variation;
        DbfError error;
    } cases[] = {
        {"empty file", nullptr, [](std::vector<uint8_t>& b) { b.clear(); }, DbfError::NotDbf},
        {"shorter than a header", nullptr, [](std::vector<uint8_t>& b) { b.resize(20); }, DbfError::NotDbf},
        {"text file", nullptr,
         [](std::vector<uint8_t>& b) {
             std::string s = "NAME,CNT,VAL,FLAG\nalpha,12,3.5,T\nbeta,-4,-0.25,Y\n";
             b.assign(s.begin(), s.end());
         },
         DbfError::BadVersion},
        {"Visual FoxPro version", [](RawTable& r) { r.version = 0x30; }, nullptr, DbfError::BadVersion},
        {"dBASE 7 version", [](RawTable& r) { r.version = 0x04; }, nullptr, DbfError::BadVersion},
        {"header length too small", [](RawTable& r) { r.headerLength = 40; }, nullptr, DbfError::BadHeader},
        {"header length beyond the file", [](RawTable& r) { r.headerLength = 60000; }, nullptr,
         DbfError::Truncated},
        {"header length cuts a descriptor", [](RawTable& r) { r.headerLength = 32 + 32 * 3 + 16; }, nullptr,
         DbfError::BadHeader},
        {"no terminator", [](RawTable& r) { r.terminator = false; }, nullptr, DbfError::BadHeader},
        {"no terminator and a header length beyond the file",
         [](RawTable& r) { r.terminator = false, r.headerLength = 60000; }, nullptr, DbfError::Truncated},
        {"record length one short", [](RawTable& r) { r.recordLength = 24; }, nullptr, DbfError::BadHeader},
        {"record length one long", [](RawTable& r) { r.recordLength = 26; }, nullptr, DbfError::BadHeader},
        {"record count beyond the file", [](RawTable& r) { r.count = 5; }, nullptr, DbfError::Truncated},
        {"record count near 2^32", [](RawTable& r) { r.count = 0xFFFFFFF0u; }, nullptr, DbfError::Truncated},
        {"last record cut short", [](RawTable& r) { r.endMarker = false; },
         [](std::vector<uint8_t>& b) { b.pop_back(); }, DbfError::Truncated},
        {"no fields", [](RawTable& r) { r.fields.clear(), r.rows.clear(); }, nullptr, DbfError::BadHeader},
        {"character width 0", nullptr, setByte(32 + 16, 0), DbfError::BadField},
        {"unknown field type", nullptr, setByte(32 + 11, 'X'), DbfError::BadField},
        {"binary field type", nullptr, setByte(32 + 11, 'B'), DbfError::BadField},
        {"logical width 2", [](RawTable& r) { r.fields[3].width = 2, r.rows.clear(); }, nullptr,
         DbfError::BadField},
        {"numeric width 40", [](RawTable& r) { r.fields[1].width = 40, r.rows.clear(); }, nullptr,
         DbfError::BadField},
        {"decimals as wide as the number", [](RawTable& r) { r.fields[2].decimals = 8; }, nullptr,
         DbfError::BadField},
        {"empty field name", nullptr, setByte(32, 0), DbfError::BadField},
        {"control character in a name", nullptr, setByte(33, 0x01), DbfError::BadField},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        const std::vector<uint8_t> bytes = c.variation.Bytes();
        const std::string path = dir / "t.dbf";
        kytest::WriteBytes(path, bytes);
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        for (const char* filter : {".T.", "UPPER(NAME) = \"ALPHA\""}) {
            DbfTable t;
            EXPECT_FALSE(t.Open(path, filter));
            EXPECT_EQ(t.Error(), c.error) << t.ErrorText() << ": " << t.ErrorDetail();
            EXPECT_FALSE(t.ErrorDetail().empty());
            EXPECT_FALSE(t.IsOpen());
            EXPECT_TRUE(t.Eof());
            EXPECT_FALSE(t.AppendBlank());
            EXPECT_EQ(t.Error(), DbfError::NotOpen);
        }
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(kytest::ReadBytes(path), bytes);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }
}

TEST(DbfRead, RefusesWhatIsNoTable) {
    kytest::TempDir dir;
    std::filesystem::create_directories(dir / "folder.dbf");
    ASSERT_EQ(mkfifo((dir / "pipe.dbf").c_str(), 0600), 0);
    struct Case {
        std::string path;
        DbfError error;
        const char* detail = nullptr; // how the detail ends, when it matters
    } cases[] = {
        {dir / "missing.dbf", DbfError::FileNotFound},
        {dir / "missing/t.dbf", DbfError::FileNotFound},
        {dir / "folder.dbf", DbfError::NotDbf},
        {dir / "pipe.dbf", DbfError::NotDbf, ": not a regular file"}, // must not hang waiting for a writer
        // Devices that read as nothing, or as more zeros than a table's first read takes.
        {"/dev/null", DbfError::NotDbf, ": not a regular file"},
        {"/dev/zero", DbfError::NotDbf, ": not a regular file"},
    };
    for (auto& c : cases) {
        DbfTable t;
        EXPECT_FALSE(t.Open(c.path, ".T."));
        EXPECT_EQ(t.Error(), c.error) << c.path;
        EXPECT_STREQ(t.ErrorText(), ky::DbfErrorText(c.error));
        if (c.detail) {
            EXPECT_TRUE(t.ErrorDetail().ends_with(c.detail)) << t.ErrorDetail();
        }
    }
    EXPECT_STREQ(ky::DbfErrorText(DbfError::FileNotFound), "file not found");
    EXPECT_STREQ(ky::DbfErrorText(DbfError(-999)), "unknown error");
}

// A table is first read in one go of 320 KiB (the longest header and a block of records), which
// holds a smaller file whole and tells its size; a file of that size or more is measured before it
// is read. Around that size, and at a size between that of the longest header and it, every record
// is read, no byte twice but the part of a record that the first read cut off (the blocks read on
// from where it ended), and a record count the file cannot hold is refused.
TEST(DbfRead, TablesAroundTheFirstReadSize) {
    constexpr size_t kFirstRead = (64 + 256) * 1024;
    RawTable base;
    base.fields = dbftest::SampleFields();
    const size_t header = 32 + 32 * base.fields.size() + 1;
    const size_t recordLength = 25;
    for (const size_t size : {size_t(100000), kFirstRead - 2, kFirstRead - 1, kFirstRead, kFirstRead + 1,
                              kFirstRead + 40, 3 * kFirstRead + 11}) {
        const size_t rows = (size - header - 1) / recordLength - 2;
        RawTable filled = base;
        for (size_t i = 0; i < rows; ++i)
            filled.Add({"r" + std::to_string(i), "1", "0", "T"});
        for (const bool countTooHigh : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (countTooHigh ? " bytes, a count too high" : " bytes"));
            RawTable r = filled;
            r.headerPadding.assign(size - (header + rows * recordLength + 1), '\0');
            if (countTooHigh) r.count = uint32_t(rows + 1);
            kytest::TempDir dir;
            r.Write(dir / "t.dbf");
            ASSERT_EQ(std::filesystem::file_size(dir / "t.dbf"), size);
            DbfTable t;
            if (countTooHigh) {
                EXPECT_FALSE(t.Open(dir / "t.dbf", ".T."));
                EXPECT_EQ(t.Error(), DbfError::Truncated);
                EXPECT_TRUE(t.ErrorDetail().ends_with("the file has " + std::to_string(size)))
                    << t.ErrorDetail();
                continue;
            }
            const uint64_t before = ky::DbfFile::BytesRead();
            ASSERT_TRUE(t.Open(dir / "t.dbf", ".T.")) << t.ErrorDetail();
            const Strings names = Names(t);
            const uint64_t read = ky::DbfFile::BytesRead() - before;
            EXPECT_GE(read, size - 1); // all but the end byte
            EXPECT_LT(read, size + recordLength);
            ASSERT_EQ(names.size(), rows);
            for (size_t i = 0; i < rows; ++i)
                ASSERT_EQ(names[i], "r" + std::to_string(i));
        }
    }
}

// A table opened again is read as the file is now, whatever it was when it was last opened: grown
// by a record or by the one byte that its last size leaves room for, shrunk, changed at the same
// size, broken at the same size, emptied, whole again, and the same past the size of a first read.
// The path keeps its name throughout.
TEST(DbfRead, TablesChangedSinceTheirLastOpenReadAsTheyAreNow) {
    auto table = [](const Strings& names, bool endMarker = true) {
        RawTable r;
        r.fields = dbftest::SampleFields();
        for (const std::string& name : names)
            r.Add({name, "1", "0", "T"});
        r.endMarker = endMarker;
        return r;
    };
    RawTable truncated = table({"abc", "def"});
    truncated.count = 3;
    // Larger than the first read, which then holds part of the records.
    Strings many;
    for (int i = 0; i < 14000; ++i)
        many.push_back("r" + std::to_string(i));
    Strings fewer(many.begin(), many.end() - 1);
    RawTable manyTruncated = table(fewer);
    manyTruncated.count = uint32_t(many.size());
    struct Version {
        const char* what;
        std::vector<uint8_t> bytes;
        Strings names;
        DbfError error = DbfError::None;
        std::string detail = {};
    } versions[] = {
        {"first", table({"alpha", "beta"}).Bytes(), {"alpha", "beta"}},
        {"a record more", table({"alpha", "beta", "gamma"}).Bytes(), {"alpha", "beta", "gamma"}},
        {"no end byte", table({"alpha", "beta", "gamma"}, false).Bytes(), {"alpha", "beta", "gamma"}},
        {"the end byte again", table({"alpha", "beta", "gamma"}).Bytes(), {"alpha", "beta", "gamma"}},
        {"a record less", table({"alpha", "beta"}).Bytes(), {"alpha", "beta"}},
        {"other names", table({"abc", "def"}).Bytes(), {"abc", "def"}},
        {"a count too high",
         truncated.Bytes(),
         {},
         DbfError::Truncated,
         "the file has " + std::to_string(truncated.Bytes().size())},
        {"emptied", {}, {}, DbfError::NotDbf, "0 bytes are too few for a table header"},
        {"whole again", table({"one", "two", "three", "four"}).Bytes(), {"one", "two", "three", "four"}},
        {"larger than a first read", table(many).Bytes(), many},
        {"a record less", table(fewer).Bytes(), fewer},
        {"a count too high",
         manyTruncated.Bytes(),
         {},
         DbfError::Truncated,
         "the file has " + std::to_string(manyTruncated.Bytes().size())},
        {"small again", table({"alpha"}).Bytes(), {"alpha"}},
    };
    kytest::TempDir dir;
    const std::string path = dir / "t.dbf";
    for (const Version& v : versions) {
        SCOPED_TRACE(v.what);
        kytest::WriteBytes(path, v.bytes);
        DbfTable t;
        if (v.error != DbfError::None) {
            EXPECT_FALSE(t.Open(path, ".T."));
            EXPECT_EQ(t.Error(), v.error);
            EXPECT_TRUE(t.ErrorDetail().ends_with(v.detail)) << t.ErrorDetail();
            continue;
        }
        ASSERT_TRUE(t.Open(path, ".T.")) << t.ErrorDetail();
        EXPECT_EQ(Names(t), v.names);
    }
}

// A table closed after reading is opened again as its path now stands, whatever became of the file
// it was read from: replaced by another file, removed, written anew, replaced by a folder, made
// read-only.
TEST(DbfRead, ATableReplacedOrRemovedSinceItsLastOpenIsOpenedAnew) {
    auto table = [](const Strings& names) {
        RawTable r;
        r.fields = dbftest::SampleFields();
        for (const std::string& name : names)
            r.Add({name, "1", "0", "T"});
        return r;
    };
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> change;
        Strings names;
        DbfError error = DbfError::None;
        bool writable = true;
    } cases[] = {
        {"replaced by another file",
         [&table](const std::string& path) {
             table({"gamma"}).Write(path + ".new");
             ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
         },
         {"gamma"}},
        {"removed",
         [](const std::string& path) { ASSERT_EQ(std::remove(path.c_str()), 0); },
         {},
         DbfError::FileNotFound},
        {"removed and written anew",
         [&table](const std::string& path) {
             ASSERT_EQ(std::remove(path.c_str()), 0);
             table({"delta", "epsilon"}).Write(path);
         },
         {"delta", "epsilon"}},
        {"replaced by a folder",
         [](const std::string& path) {
             ASSERT_EQ(std::remove(path.c_str()), 0);
             std::filesystem::create_directory(path);
         },
         {},
         DbfError::NotDbf},
        {"made read-only",
         [](const std::string& path) { ASSERT_EQ(chmod(path.c_str(), 0444), 0); },
         {"alpha", "beta"},
         DbfError::None,
         // File permissions do not bind the superuser.
         geteuid() == 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        const std::string path = dir / "t.dbf";
        table({"alpha", "beta"}).Write(path);
        // Read and closed twice, so that the second open is one that follows an open of the file.
        for (int i = 0; i < 2; ++i) {
            DbfTable t;
            ASSERT_TRUE(t.Open(path, ".T.")) << t.ErrorDetail();
            ASSERT_EQ(Names(t), (Strings{"alpha", "beta"}));
            ASSERT_TRUE(t.Close());
        }
        c.change(path);
        DbfTable t;
        if (c.error != DbfError::None) {
            EXPECT_FALSE(t.Open(path, ".T."));
            EXPECT_EQ(t.Error(), c.error);
            continue;
        }
        ASSERT_TRUE(t.Open(path, ".T.")) << t.ErrorDetail();
        EXPECT_EQ(Names(t), c.names);
        ASSERT_TRUE(t.First());
        EXPECT_EQ(t.SetString("NAME", "zeta"), c.writable);
        if (!c.writable) {
            EXPECT_EQ(t.Error(), DbfError::ReadOnly);
        }
        ASSERT_TRUE(t.Close());
        ASSERT_TRUE(t.Open(path, ".T.")) << t.ErrorDetail();
        EXPECT_EQ(Names(t).front(), c.writable ? "zeta" : c.names.front());
    }
}

// A table closed unwritten keeps its descriptor and what was read of it: the next open takes those
// bytes in place of reading the file, while the file's stamps are those it had before that read
// and lie the settling time before it. Stamps that do not (a change less than the settling time
// before, a time to come, or whole seconds less than 2 seconds more before the read) leave the
// file to be read each time. A table opened from what was kept and then written reads as written.
TEST(DbfRead, ATableUnchangedSinceItWasReadIsNotReadAgain) {
    constexpr int64_t kHour = 3600'000'000'000;
    struct Case {
        const char* what;
        timespec modified;
        int64_t settle;
        bool trusted;
    } cases[] = {
        {"modified an hour before", {CoarseNow().tv_sec - 3600, 123456789}, kSettle, true},
        {"changed less than the settling time before", {CoarseNow().tv_sec - 3600, 123456789}, kHour, false},
        {"modified an hour from now", {CoarseNow().tv_sec + 3600, 123456789}, kSettle, false},
        {"whole seconds, less than 2 seconds before", {CoarseNow().tv_sec, 0}, kSettle, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dbftest::SnapshotSettle settle(c.settle);
        kytest::TempDir dir;
        const std::string path = dir / "t.dbf";
        NamedTable({"alpha", "beta"}).Write(path);
        SetModified(path, c.modified);
        WaitPastChange(path, std::min(c.settle, kSettle));
        for (int open = 0; open < 3; ++open) {
            SCOPED_TRACE(open);
            const uint64_t taken = ky::DbfFile::OpensFromSnapshots();
            EXPECT_EQ(NamesOfTable(path), (Strings{"alpha", "beta"}));
            // The first open reads the file; the others take what the one before kept, if trusted.
            EXPECT_EQ(ky::DbfFile::OpensFromSnapshots() - taken, open > 0 && c.trusted ? 1u : 0u);
            // A machine slower than the 2 seconds leaves nothing to check of whole-second stamps.
            if (!c.trusted && c.modified.tv_nsec == 0 && CoarseNow().tv_sec >= c.modified.tv_sec + 2) break;
            EXPECT_EQ(ky::DbfFile::SnapshotKept(path), c.trusted);
        }
        if (!c.trusted) continue;
        DbfTable t;
        ASSERT_TRUE(t.Open(path, ".T.")) << t.ErrorDetail();
        ASSERT_TRUE(t.SetString("NAME", "zeta"));
        ASSERT_TRUE(t.Next()); // writes the record back
        DbfTable clone;
        ASSERT_TRUE(clone.OpenClone(t, ".T."));
        EXPECT_EQ(Names(clone), (Strings{"zeta", "beta"}));
        ASSERT_TRUE(t.Close());
        ASSERT_TRUE(clone.Close());
        const uint64_t taken = ky::DbfFile::OpensFromSnapshots();
        EXPECT_EQ(NamesOfTable(path), (Strings{"zeta", "beta"}));
        EXPECT_EQ(ky::DbfFile::OpensFromSnapshots(), taken);
    }
}

// A table read and closed unwritten, then changed by another program in ways its size or its
// modification time may hide: the next open reads the file as it now is.
TEST(DbfRead, ATableChangedSinceItWasReadIsReadAgain) {
    dbftest::SnapshotSettle settle(kSettle);
    const std::vector<uint8_t> changed = NamedTable({"gamma", "delta"}).Bytes();
    struct Case {
        const char* what;
        bool settled; // the file's stamps are older than the first read, which then keeps a snapshot
        std::function<void(const std::string& path, const struct stat& before)> change;
        Strings names;
    } cases[] = {
        {"rewritten in place at the same size right after the read",
         false,
         [&](const std::string& path, const struct stat&) { WriteInPlace(path, changed); },
         {"gamma", "delta"}},
        {"rewritten in place at the same size, its modification time set back",
         true,
         [&](const std::string& path, const struct stat& before) {
             WriteInPlace(path, changed);
             SetModified(path, before.st_mtim);
         },
         {"gamma", "delta"}},
        {"replaced by a new file of the same size",
         true,
         [&](const std::string& path, const struct stat&) {
             kytest::WriteBytes(path + ".new", changed);
             ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
         },
         {"gamma", "delta"}},
        {"truncated and grown back to the same size",
         true,
         [&](const std::string& path, const struct stat&) {
             ASSERT_EQ(truncate(path.c_str(), 0), 0);
             WriteInPlace(path, changed);
         },
         {"gamma", "delta"}},
        {"grown by an appended record",
         true,
         [](const std::string& path, const struct stat&) {
             WriteInPlace(path, NamedTable({"alpha", "beta", "gamma"}).Bytes());
         },
         {"alpha", "beta", "gamma"}},
        {"only the header's count changed",
         true,
         [](const std::string& path, const struct stat&) {
             WriteInPlace(path, {1, 0, 0, 0}, 4);
         },
         {"alpha"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        const std::string path = dir / "t.dbf";
        NamedTable({"alpha", "beta"}).Write(path);
        if (c.settled) {
            SetModified(path, {CoarseNow().tv_sec - 3600, 123456789});
            WaitPastChange(path, kSettle);
        }
        EXPECT_EQ(NamesOfTable(path), (Strings{"alpha", "beta"}));
        if (c.settled) {
            ASSERT_TRUE(ky::DbfFile::SnapshotKept(path));
        }
        struct stat before;
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        c.change(path, before);
        const uint64_t taken = ky::DbfFile::OpensFromSnapshots();
        EXPECT_EQ(NamesOfTable(path), c.names);
        EXPECT_EQ(ky::DbfFile::OpensFromSnapshots(), taken);
    }
}

// What the closed tables keep of their reads is bounded: past the bound the oldest go first, and
// the tables whose snapshots went are read again.
TEST(DbfRead, SnapshotsPastTheirBoundGoOldestFirst) {
    dbftest::SnapshotSettle settle(kSettle);
    // 120 tables of about 300,000 bytes each, which one first read holds whole: more than 32 MB.
    RawTable r;
    r.fields = dbftest::SampleFields();
    while (r.Bytes().size() + 1000 * 25 < 320000)
        for (int i = 0; i < 1000; ++i)
            r.Add({"r" + std::to_string(r.rows.size()), "1", "0", "T"});
    const std::vector<uint8_t> bytes = r.Bytes();
    const std::string last = "r" + std::to_string(r.rows.size() - 1);
    kytest::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 120; ++i) {
        paths.push_back(dir / ("t" + std::to_string(i) + ".dbf"));
        kytest::WriteBytes(paths.back(), bytes);
        SetModified(paths.back(), {CoarseNow().tv_sec - 3600, 123456789});
    }
    WaitPastChange(paths.back(), kSettle);
    auto readWhole = [&](const std::string& path) {
        DbfTable t;
        ASSERT_TRUE(t.Open(path, ".T.")) << t.ErrorDetail();
        EXPECT_EQ(t.RecordCount(), r.rows.size());
        ASSERT_TRUE(t.Go(t.RecordCount() - 1));
        std::string name;
        EXPECT_TRUE(t.GetString("NAME", name));
        EXPECT_EQ(name, last);
        EXPECT_TRUE(t.Close());
    };
    for (const std::string& path : paths)
        readWhole(path);
    EXPECT_FALSE(ky::DbfFile::SnapshotKept(paths.front()));
    EXPECT_TRUE(ky::DbfFile::SnapshotKept(paths.back()));
    for (const std::string* path : {&paths.front(), &paths.back()}) {
        const uint64_t taken = ky::DbfFile::OpensFromSnapshots();
        readWhole(*path);
        EXPECT_EQ(ky::DbfFile::OpensFromSnapshots() - taken, path == &paths.back() ? 1u : 0u);
    }
}

TEST(DbfRead, NamesGoThroughThePathMapping) {
    kytest::TempDir dir;
    std::filesystem::create_directories(dir / "Globals");
    Sample().Write(dir / "Globals/GUnits.dbf");
    DbfTable t;
    const std::string name = dir.Path() + "\\GLOBALS\\gunits.DBF";
    ASSERT_TRUE(t.Open(name, ".T.")) << t.ErrorDetail();
    EXPECT_EQ(t.Name(), name);
    EXPECT_EQ(t.FilterText(), ".T.");
}

TEST(DbfCursor, ClonesKeepTheirOwnPositionAndFilter) {
    kytest::TempDir dir;
    Sample().Write(dir / "t.dbf");
    DbfTable a, b, c;
    ASSERT_TRUE(a.Open(dir / "t.dbf", ".T."));
    a.Next();
    ASSERT_TRUE(b.OpenClone(a, ".T."));
    ASSERT_TRUE(c.OpenClone(a, "UPPER(NAME) <> \"GAMMA\""));
    EXPECT_EQ(b.Name(), a.Name());
    EXPECT_EQ(a.RecordNumber(), 2u);
    EXPECT_EQ(b.RecordNumber(), 1u); // a clone starts on its own first match
    b.Next();
    b.Next();
    EXPECT_EQ(a.RecordNumber(), 2u);
    EXPECT_EQ(b.RecordNumber(), 3u);
    EXPECT_EQ(Names(c), (Strings{"alpha", "  beta", "delta"}));
    EXPECT_EQ(a.RecordNumber(), 2u);
    // Closing the first handle leaves the clones working on the shared file.
    EXPECT_TRUE(a.Close());
    EXPECT_EQ(Names(b), (Strings{"gamma", "delta"}));
    EXPECT_TRUE(c.OpenClone(c, ".T.")); // a handle may re-open as a clone of itself
    EXPECT_EQ(Names(c), (Strings{"alpha", "  beta", "gamma", "delta"}));
    DbfTable closed, d;
    EXPECT_FALSE(d.OpenClone(closed, ".T."));
    EXPECT_EQ(d.Error(), DbfError::NotOpen);
}

// A handle reads its current record as it was when it moved there; a write through another handle
// reaches it when it moves, also when the table spans several blocks of records and the records the
// handle holds are not the ones the file read last.
TEST(DbfCursor, WritesReachOtherHandlesWhenTheyMove) {
    kytest::TempDir dir;
    RawTable r;
    r.fields = {{"NAME", 'C', 29, 0}};
    for (int i = 0; i < 50000; ++i) // 1,500,000 bytes of records: several blocks
        r.Add({"R" + std::to_string(i)});
    r.Write(dir / "t.dbf");
    auto name = [](DbfTable& t) {
        std::string s;
        EXPECT_TRUE(t.GetString("NAME", s)) << t.ErrorDetail();
        return s;
    };
    DbfTable reader, writer, far;
    ASSERT_TRUE(reader.Open(dir / "t.dbf", ".T."));
    ASSERT_TRUE(writer.OpenClone(reader, ".T."));

    // The writer changes the record the reader stands on, both reading the same records.
    ASSERT_TRUE(writer.SetString("NAME", "changed 0"));
    ASSERT_TRUE(writer.Flush());
    EXPECT_EQ(name(reader), "R0");
    EXPECT_EQ(name(writer), "changed 0");
    ASSERT_TRUE(far.OpenClone(reader, "NAME = \"R49990\""));
    ASSERT_EQ(name(far), "R49990");
    // The writer changes the record after it, while the last read is elsewhere in the file.
    ASSERT_TRUE(writer.Next());
    ASSERT_TRUE(far.First());
    ASSERT_TRUE(writer.SetString("NAME", "changed 1"));
    ASSERT_TRUE(writer.Next());
    EXPECT_EQ(name(writer), "R2");
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(name(reader), "changed 1");
    ASSERT_TRUE(reader.First());
    EXPECT_EQ(name(reader), "changed 0");
    // A change far from the records the others read reaches them too.
    ASSERT_TRUE(far.SetString("NAME", "changed 49990"));
    ASSERT_TRUE(far.Flush());
    ASSERT_TRUE(writer.OpenClone(writer, "NAME = \"changed 49990\""));
    EXPECT_FALSE(writer.Eof());
    EXPECT_EQ(writer.RecordNumber(), 49991u);
    int seen = 0;
    for (; !reader.Eof(); reader.Next())
        seen += name(reader) == "changed 49990";
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(far.Close());
    EXPECT_TRUE(writer.Close());
    EXPECT_TRUE(reader.Close());
    ASSERT_TRUE(reader.Open(dir / "t.dbf", "NAME = \"changed 1\""));
    EXPECT_EQ(reader.RecordNumber(), 2u);
}

// A handle that lets its block go keeps reading its record as it was when it moved there, a
// changed one as changed, and walks on as before; a write through another handle reaches it when
// it moves. At the end, and in a run of write-backs, nothing changes.
TEST(DbfCursor, AHandleThatLetItsBlockGoReadsAndMovesAsBefore) {
    kytest::TempDir dir;
    Sample().Write(dir / "t.dbf");
    auto name = [](DbfTable& t) {
        std::string s;
        EXPECT_TRUE(t.GetString("NAME", s)) << t.ErrorDetail();
        return s;
    };
    DbfTable kept, writer;
    ASSERT_TRUE(kept.Open(dir / "t.dbf", ".T."));
    ASSERT_TRUE(writer.OpenClone(kept, ".T."));
    kept.LetBlockGo();
    EXPECT_EQ(name(kept), "alpha");
    ASSERT_TRUE(writer.SetString("NAME", "first"));
    ASSERT_TRUE(writer.Next());
    EXPECT_EQ(name(kept), "alpha");
    ASSERT_TRUE(kept.Next());
    EXPECT_EQ(name(kept), "  beta");
    ASSERT_TRUE(kept.First());
    EXPECT_EQ(name(kept), "first");

    // A changed record stays the handle's and goes back when it moves.
    ASSERT_TRUE(kept.Go(2));
    ASSERT_TRUE(kept.SetString("NAME", "third"));
    kept.LetBlockGo();
    EXPECT_EQ(name(kept), "third");
    ASSERT_TRUE(kept.Next());
    EXPECT_EQ(name(kept), "delta");
    ASSERT_TRUE(writer.First());
    EXPECT_EQ(Names(writer), (Strings{"first", "  beta", "third", "delta"}));
    ASSERT_TRUE(kept.Next());
    kept.LetBlockGo();
    EXPECT_TRUE(kept.Eof());
    EXPECT_EQ(name(kept), "");

    // In a run of write-backs the records laid in place go back as the run ends.
    ASSERT_TRUE(writer.HoldWrites(true));
    for (uint32_t i = 0; i < 4; ++i) {
        uint8_t* record = nullptr;
        ASSERT_TRUE(writer.GoEdit(i, record));
        ASSERT_NE(record, nullptr);
        DbfTable::LayChars(record + 1, 10, "run" + std::to_string(i), false);
        writer.LetBlockGo();
        EXPECT_EQ(name(writer), "run" + std::to_string(i));
    }
    ASSERT_TRUE(writer.First());
    ASSERT_TRUE(writer.HoldWrites(false));
    EXPECT_TRUE(writer.Close());
    EXPECT_TRUE(kept.Close());
    EXPECT_EQ(NamesOfTable(dir / "t.dbf"), (Strings{"run0", "run1", "run2", "run3"}));
}

// Going to a record by its number: any record, whatever the filter and deleted or not, across the
// blocks of a large table; a changed record goes back first, and another handle's write is seen.
TEST(DbfCursor, GoStandsOnAnyRecordAndNextFollowsTheFilterFromThere) {
    kytest::TempDir dir;
    RawTable r;
    r.fields = {{"NAME", 'C', 29, 0}};
    for (int i = 0; i < 50000; ++i) // 1,500,000 bytes of records: several blocks
        r.Add({"R" + std::to_string(i % 2) + "-" + std::to_string(i)}, i == 4);
    r.Write(dir / "t.dbf");
    auto name = [](DbfTable& t) {
        std::string s;
        EXPECT_TRUE(t.GetString("NAME", s)) << t.ErrorDetail();
        return s;
    };
    DbfTable t, other;
    ASSERT_TRUE(t.Open(dir / "t.dbf", "NAME = \"R0-0\""));
    ASSERT_TRUE(other.OpenClone(t, ".T."));
    struct Case {
        uint32_t index;
        const char* name;
        bool deleted;
    } cases[] = {
        {49999, "R1-49999", false}, {1, "R1-1", false}, {4, "R0-4", true}, {25000, "R0-25000", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(t.Go(c.index)) << t.ErrorDetail();
        EXPECT_FALSE(t.Eof());
        EXPECT_EQ(t.RecordNumber(), c.index + 1);
        EXPECT_EQ(t.Deleted(), c.deleted);
        EXPECT_EQ(name(t), c.name);
    }
    // Past the last record: refused, and the handle stays.
    EXPECT_FALSE(t.Go(50000));
    EXPECT_EQ(t.Error(), DbfError::NoRecord);
    EXPECT_EQ(t.RecordNumber(), 25001u);
    // Walking on follows the filter: no other record is named R0-0.
    ASSERT_TRUE(t.Next());
    EXPECT_TRUE(t.Eof());

    // A change goes back before the handle goes elsewhere; the other handle sees it when it goes.
    ASSERT_TRUE(t.Go(30000));
    ASSERT_TRUE(other.Go(30000));
    ASSERT_TRUE(t.SetString("NAME", "changed"));
    ASSERT_TRUE(t.Go(10));
    EXPECT_EQ(name(other), "R0-30000");
    ASSERT_TRUE(other.Go(30000));
    EXPECT_EQ(name(other), "changed");
    ASSERT_TRUE(other.Go(30001));
    ASSERT_TRUE(other.SetString("NAME", "changed too"));
    ASSERT_TRUE(other.Go(30001));
    EXPECT_EQ(name(other), "changed too");
    ASSERT_TRUE(t.Go(30001));
    EXPECT_EQ(name(t), "changed too");
    EXPECT_TRUE(t.Close());
    EXPECT_TRUE(other.Close());
    DbfTable closed;
    EXPECT_FALSE(closed.Go(0));
    EXPECT_EQ(closed.Error(), DbfError::NotOpen);
}

TEST(DbfCursor, EmptySelectionStandsAtBothEnds) {
    kytest::TempDir dir;
    RawTable r;
    r.fields = dbftest::SampleFields();
    r.Write(dir / "empty.dbf");
    Sample().Write(dir / "t.dbf");
    DbfTable t;
    for (auto [file, filter] : {std::pair{"empty.dbf", ".T."}, {"t.dbf", "NAME = \"none\""}}) {
        ASSERT_TRUE(t.Open(dir / file, filter));
        EXPECT_TRUE(t.Eof());
        EXPECT_TRUE(t.Bof());
        EXPECT_TRUE(t.Next());
        EXPECT_TRUE(t.Eof());
        EXPECT_TRUE(t.First());
        EXPECT_TRUE(t.Eof());
    }
    ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
    EXPECT_FALSE(t.Bof());
    EXPECT_FALSE(t.Eof());
}

TEST(DbfCursor, DeletedRecordsAreUnseenAndPackedOutOnTheLastClose) {
    kytest::TempDir dir;
    RawTable r = Sample();
    r.rows[1].deleted = true; // deleted by an earlier writer
    r.Write(dir / "t.dbf");
    {
        // Reading alone never packs, even with deleted records present.
        DbfTable t;
        ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
        EXPECT_EQ(Names(t), (Strings{"alpha", "gamma", "delta"}));
    }
    EXPECT_EQ(kytest::ReadBytes(dir / "t.dbf"), r.Bytes());

    DbfTable a, b;
    ASSERT_TRUE(a.Open(dir / "t.dbf", ".T."));
    ASSERT_TRUE(b.OpenClone(a, ".T."));
    a.Next(); // gamma
    std::string s;
    ASSERT_TRUE(a.GetString("NAME", s));
    ASSERT_EQ(s, "gamma");
    ASSERT_TRUE(a.Delete());
    EXPECT_TRUE(a.Deleted());
    EXPECT_EQ(Names(b), (Strings{"alpha", "delta"}));
    EXPECT_TRUE(b.First());
    EXPECT_TRUE(a.Close());
    // Still in the file while a clone is open.
    EXPECT_EQ(kytest::ReadBytes(dir / "t.dbf").size(), r.Bytes().size());
    EXPECT_EQ(b.RecordCount(), 4u);
    EXPECT_EQ(Names(b), (Strings{"alpha", "delta"}));
    EXPECT_TRUE(b.Close());

    RawTable packed = Sample();
    packed.rows = {packed.rows[0], packed.rows[3]};
    std::vector<uint8_t> bytes = kytest::ReadBytes(dir / "t.dbf"), expect = packed.Bytes();
    ASSERT_EQ(bytes.size(), expect.size());
    for (size_t i = 1; i <= 3; ++i)
        bytes[i] = expect[i]; // the last-update date is today's
    EXPECT_EQ(bytes, expect);
}

// Packing a table of several blocks of records: the live records close up in their order across the
// blocks, and the file ends right after the last of them.
TEST(DbfCursor, PackClosesUpLiveRecordsAcrossBlocks) {
    kytest::TempDir dir;
    RawTable r;
    r.fields = {{"NAME", 'C', 29, 0}};
    for (int i = 0; i < 6000; ++i) // 180,000 bytes of records
        r.Add({"R" + std::to_string(i)}, i % 1000 == 7);
    r.Write(dir / "t.dbf");
    Strings kept;
    {
        DbfTable t;
        ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
        for (int i = 0; !t.Eof(); ++i) {
            // Runs of deleted records inside blocks and across their edges.
            if (i % 3 == 0 || (i >= 2150 && i < 2250)) {
                ASSERT_TRUE(t.Delete());
            } else {
                std::string s;
                ASSERT_TRUE(t.GetString("NAME", s));
                kept.push_back(s);
            }
            ASSERT_TRUE(t.Next());
        }
        ASSERT_TRUE(t.Close());
    }
    RawTable packed;
    packed.fields = r.fields;
    for (const std::string& name : kept)
        packed.Add({name});
    std::vector<uint8_t> bytes = kytest::ReadBytes(dir / "t.dbf"), expect = packed.Bytes();
    ASSERT_EQ(bytes.size(), expect.size());
    for (size_t i = 1; i <= 3; ++i)
        bytes[i] = expect[i]; // the last-update date is today's
    EXPECT_EQ(bytes, expect);
}

// A scan hands out the records a walk of Next stands on, in order, with their bytes: rows of
// several scenarios interleaved in every letter case, deleted rows, blank and short values, runs
// across the blocks' ends, filters the scan decides itself and those it leaves to the filter, and
// a walk that a value index serves.
TEST(DbfCursor, AScanHandsOutWhatAWalkOfNextStandsOn) {
    kytest::TempDir dir;
    RawTable r;
    r.fields = {{"SCEN", 'C', 10, 0}, {"TAG", 'C', 3, 0}, {"NAME", 'C', 20, 0}};
    const char* scenarios[] = {"SC-A", "sc-a", "SC-B", "Sc-A", "", "SC-A\xE9", "sc-a\xC9"};
    const char* tags[] = {"X", "x", "Y", "", "XY"};
    for (int i = 0; i < 24000; ++i) { // 816,000 bytes of records: several blocks
        // Runs of one scenario of changing lengths, as owners' rows lie together.
        const char* scenario = scenarios[(i / 7 + i / 500) % 7];
        r.Add({scenario, tags[i % 5], (i % 2 ? "name-" : "NAME-") + std::to_string(i)},
              i % 11 == 3 || (i >= 2040 && i < 2100));
    }
    r.Write(dir / "t.dbf");
    using Records = std::vector<std::pair<uint32_t, std::string>>;
    const char* filters[] = {"UPPER(SCEN) = \"SC-A\"",
                             "SCEN = \"SC-A\"",
                             "UPPER(SCEN) = \"\"",
                             "UPPER(SCEN) = \"SC-A\xC9\"",
                             "UPPER(TAG) = \"X\"",
                             "UPPER(NAME) = \"NAME-17\"",
                             "UPPER(SCEN) = \"SC-B\" .AND. UPPER(TAG) = \"X\"",
                             "SCEN <> \"SC-A\"",
                             ".T.",
                             "UPPER(SCEN) = \"NONE\""};
    const uint32_t starts[] = {0, 1, 2039, 3001, 5999, 6000, 7000};
    for (bool indexed : {false, true}) {
        DbfTable t;
        if (indexed) {
            // Filtered walks through the file twice over make the next filtered open build an index.
            DbfTable walker;
            ASSERT_TRUE(walker.Open(dir / "t.dbf", "UPPER(SCEN) = \"SC-A\" .AND. TAG = \"X\""));
            for (int pass = 0; pass < 3; ++pass) {
                ASSERT_TRUE(walker.First());
                while (!walker.Eof())
                    ASSERT_TRUE(walker.Next());
            }
            ASSERT_TRUE(t.OpenClone(walker, ".T."));
        } else {
            ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
        }
        constexpr size_t length = 1 + 10 + 3 + 20; // the deleted flag and the fields
        for (const char* filter : filters) {
            SCOPED_TRACE(std::string(filter) + (indexed ? " (indexed)" : ""));
            ASSERT_TRUE(t.OpenClone(t, filter)) << t.ErrorDetail();
            Records walked;
            ASSERT_TRUE(t.First());
            while (!t.Eof()) {
                walked.emplace_back(t.RecordNumber(),
                                    std::string(reinterpret_cast<const char*>(t.Record()), length));
                ASSERT_TRUE(t.Next());
            }
            ASSERT_FALSE(walked.empty() && std::string(filter) != "UPPER(SCEN) = \"NONE\"");
            for (uint32_t start : starts) {
                SCOPED_TRACE(start);
                Records expected, scanned;
                for (const auto& record : walked)
                    if (record.first > start) expected.push_back(record);
                ASSERT_TRUE(t.Scan(start, [&](uint32_t number, const uint8_t* record) {
                    scanned.emplace_back(number, std::string(reinterpret_cast<const char*>(record), length));
                })) << t.ErrorDetail();
                EXPECT_EQ(scanned, expected);
                // The handle stands at the end, as the walk leaves it, and walks again from the start.
                EXPECT_TRUE(t.Eof());
                ASSERT_TRUE(t.First());
                EXPECT_EQ(t.RecordNumber(), walked.empty() ? 0u : walked.front().first);
            }
        }
    }
}

// A scan writes a changed record back before it reads, and sees it; a closed handle refuses.
TEST(DbfCursor, AScanReadsAfterTheChangedRecordWentBack) {
    kytest::TempDir dir;
    Sample().Write(dir / "t.dbf");
    DbfTable t;
    ASSERT_TRUE(t.Open(dir / "t.dbf", "UPPER(NAME) = \"ALPHA\""));
    ASSERT_TRUE(t.Go(2));
    ASSERT_TRUE(t.SetString("NAME", "Alpha"));
    std::vector<uint32_t> numbers;
    ASSERT_TRUE(t.Scan(0, [&](uint32_t number, const uint8_t*) { numbers.push_back(number); }));
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 3}));
    EXPECT_TRUE(t.Close());
    RawTable changed = Sample();
    changed.rows[2].text.replace(0, 5, "Alpha");
    std::vector<uint8_t> bytes = kytest::ReadBytes(dir / "t.dbf"), expect = changed.Bytes();
    ASSERT_EQ(bytes.size(), expect.size());
    for (size_t i = 1; i <= 3; ++i)
        bytes[i] = expect[i]; // the last-update date is today's
    EXPECT_EQ(bytes, expect);
    EXPECT_FALSE(t.Scan(0, [](uint32_t, const uint8_t*) {}));
    EXPECT_EQ(t.Error(), DbfError::NotOpen);
}

TEST(DbfWrite, ChangedRecordGoesBackWhenTheHandleMovesOrCloses) {
    kytest::TempDir dir;
    Sample().Write(dir / "t.dbf");
    const std::vector<uint8_t> original = kytest::ReadBytes(dir / "t.dbf");
    DbfTable t, reader;
    ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
    ASSERT_TRUE(t.SetString("NAME", "ALPHA2"));
    EXPECT_EQ(kytest::ReadBytes(dir / "t.dbf"), original);
    ASSERT_TRUE(t.Next());
    ASSERT_TRUE(reader.OpenClone(t, ".T."));
    std::string s;
    reader.GetString("NAME", s);
    EXPECT_EQ(s, "ALPHA2");
    ASSERT_TRUE(t.SetInteger("CNT", 99));
    ASSERT_TRUE(t.Flush());
    reader.Next();
    double d = 0;
    reader.GetNumber("CNT", d);
    EXPECT_EQ(d, 99);
    ASSERT_TRUE(t.SetLogical("FLAG", false));
    reader.Close();
    ASSERT_TRUE(t.Close());
    ASSERT_TRUE(reader.Open(dir / "t.dbf", "UPPER(NAME) = \"BETA\""));
    EXPECT_TRUE(reader.Eof()); // the leading blanks of "  beta" stay part of the value
    ASSERT_TRUE(reader.Open(dir / "t.dbf", "NAME = \"  beta\""));
    bool b = true;
    reader.GetLogical("FLAG", b);
    EXPECT_FALSE(b);
}

// A record written back as the handle read it still goes to the file, held or not, over whatever
// another program wrote there in the meantime; the handle's clones keep reading what it wrote.
TEST(DbfWrite, ARecordWrittenBackUnchangedStillReachesTheFile) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        kytest::TempDir dir;
        Sample().Write(dir / "t.dbf");
        const std::vector<uint8_t> original = kytest::ReadBytes(dir / "t.dbf");
        DbfTable t, clone;
        ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
        ASSERT_TRUE(clone.OpenClone(t, ".T."));
        ASSERT_TRUE(t.HoldWrites(held));
        std::vector<uint8_t> changed = original;
        const size_t second =
            changed.size() - 1 - 3 * 25; // record 2's deleted flag: 3 records of 25 bytes follow
        ASSERT_EQ(changed[second], ' ');
        changed[second + 1] = 'X'; // another program writes record 2's name
        kytest::WriteBytes(dir / "t.dbf", changed);
        ASSERT_TRUE(t.Next());
        ASSERT_TRUE(t.SetString("NAME", "  beta")); // as the handle read it
        ASSERT_TRUE(t.Next());
        ASSERT_TRUE(t.HoldWrites(false));
        std::vector<uint8_t> bytes = kytest::ReadBytes(dir / "t.dbf");
        for (size_t i = 1; i <= 3; ++i)
            bytes[i] = original[i]; // the last-update date is today's
        EXPECT_EQ(bytes, original);
        ASSERT_TRUE(clone.Next());
        std::string s;
        ASSERT_TRUE(clone.GetString("NAME", s));
        EXPECT_EQ(s, "  beta");
    }
}

TEST(DbfWrite, ValuesAreCheckedAndLaidOutByFieldType) {
    kytest::TempDir dir;
    RawTable r;
    r.fields = {{"NAME", 'C', 5, 0}, {"N3", 'N', 3, 0}, {"N6", 'N', 6, 2}, {"FLAG", 'L', 1, 0}};
    r.Add({"x"});
    r.Write(dir / "t.dbf");
    DbfTable t;
    ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
    struct Case {
        const char* what;
        std::function<bool()> op;
        const char* field;
        const char* raw; // the field's characters afterwards
        DbfError error;
    } cases[] = {
        {"string fits", [&] { return t.SetString("NAME", "abcde"); }, "NAME", "abcde", DbfError::None},
        {"string too long", [&] { return t.SetString("NAME", "abcdef"); }, "NAME", "abcde",
         DbfError::ValueTooLong},
        {"string left-aligned", [&] { return t.SetString("NAME", " ab"); }, "NAME", " ab  ", DbfError::None},
        {"integer right-aligned", [&] { return t.SetInteger("N3", 7); }, "N3", "  7", DbfError::None},
        {"negative fills the width", [&] { return t.SetInteger("N3", -99); }, "N3", "-99", DbfError::None},
        {"negative too wide", [&] { return t.SetInteger("N3", -100); }, "N3", "-99", DbfError::ValueTooLong},
        {"integer with decimals", [&] { return t.SetInteger("N6", 12); }, "N6", " 12.00", DbfError::None},
        {"number rounded to decimals", [&] { return t.SetNumber("N6", 3.14159); }, "N6", "  3.14",
         DbfError::None},
        {"negative zero prints as zero", [&] { return t.SetNumber("N6", -0.001); }, "N6", "  0.00",
         DbfError::None},
        {"number too wide", [&] { return t.SetNumber("N6", 1000.5); }, "N6", "  0.00",
         DbfError::ValueTooLong},
        {"not a number", [&] { return t.SetNumber("N6", std::nan("")); }, "N6", "  0.00",
         DbfError::ValueTooLong},
        {"number fits exactly", [&] { return t.SetNumber("N6", -99.5); }, "N6", "-99.50", DbfError::None},
        {"logical true", [&] { return t.SetLogical("FLAG", true); }, "FLAG", "T", DbfError::None},
        {"logical false", [&] { return t.SetLogical("FLAG", false); }, "FLAG", "F", DbfError::None},
        {"string into a number", [&] { return t.SetString("N3", "1"); }, "N3", "-99", DbfError::FieldType},
        {"number into a string", [&] { return t.SetInteger("NAME", 1); }, "NAME", " ab  ",
         DbfError::FieldType},
        {"unknown field", [&] { return t.SetLogical("NOPE", true); }, "FLAG", "F", DbfError::UnknownField},
        {"raw text as given", [&] { return t.SetRaw("N3", "1 2"); }, "N3", "1 2", DbfError::None},
        {"raw text padded", [&] { return t.SetRaw(3, "?"); }, "FLAG", "?", DbfError::None},
        {"raw text too long", [&] { return t.SetRaw("FLAG", "TT"); }, "FLAG", "?", DbfError::ValueTooLong},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.op(), c.error == DbfError::None);
        EXPECT_EQ(t.Error(), c.error) << t.ErrorDetail();
        std::string_view raw;
        ASSERT_TRUE(t.GetRaw(c.field, raw));
        EXPECT_EQ(raw, c.raw);
    }
    // Nothing is written past the end of a table.
    while (!t.Eof())
        t.Next();
    EXPECT_FALSE(t.SetString("NAME", "x"));
    EXPECT_EQ(t.Error(), DbfError::NoRecord);
    EXPECT_FALSE(t.Delete());
    EXPECT_EQ(t.Error(), DbfError::NoRecord);
}

// Characters laid into the record in place (EditRecord, LayChars) are what SetRaw and SetRawRight
// store, in fields short and wide, and go to the file when the handle moves; there is no record to
// lay at the end or on a file that cannot be written.
TEST(DbfWrite, FieldsLaidInPlaceAreWhatSetRawStores) {
    RawTable r;
    r.fields = {
        {"C3", 'C', 3, 0}, {"C7", 'C', 7, 0}, {"N12", 'N', 12, 0}, {"C20", 'C', 20, 0}, {"L", 'L', 1, 0}};
    r.Add({"abc", "old", "1", "twenty characters..", "T"});
    r.Add({"x"});
    struct Put {
        int field;
        const char* text;
        bool right;
    } puts[] = {{0, "", false},
                {0, "ab", true},
                {1, "seven77", false},
                {1, "ab", false},
                {2, "-12345", true},
                {2, "123456789012", true},
                {3, "a longer text", false},
                {3, "right", true},
                {3, "", false},
                {4, "F", false}};
    kytest::TempDir dir;
    r.Write(dir / "set.dbf");
    r.Write(dir / "laid.dbf");
    DbfTable set, laid;
    ASSERT_TRUE(set.Open(dir / "set.dbf", ".T."));
    ASSERT_TRUE(laid.Open(dir / "laid.dbf", ".T."));
    for (const Put& p : puts) {
        SCOPED_TRACE(std::string(p.text) + (p.right ? " right" : " left"));
        ASSERT_TRUE(p.right ? set.SetRawRight(p.field, p.text) : set.SetRaw(p.field, p.text));
        uint8_t* record = laid.EditRecord();
        ASSERT_NE(record, nullptr);
        const ky::DbfField& f = *laid.Field(p.field);
        DbfTable::LayChars(record + f.offset, size_t(f.width), p.text, p.right);
        std::string_view a, b;
        ASSERT_TRUE(set.GetRaw(p.field, a));
        ASSERT_TRUE(laid.GetRaw(p.field, b));
        EXPECT_EQ(a, b);
    }
    ASSERT_TRUE(set.Next());
    ASSERT_TRUE(laid.Next());
    std::vector<uint8_t> bytes[2] = {kytest::ReadBytes(dir / "set.dbf"), kytest::ReadBytes(dir / "laid.dbf")};
    for (auto& file : bytes)
        for (size_t i = 1; i <= 3; ++i)
            file[i] = 0; // the last-update date may differ across midnight
    EXPECT_EQ(bytes[0], bytes[1]);
    ASSERT_TRUE(laid.Next());
    ASSERT_TRUE(laid.Eof());
    EXPECT_EQ(laid.EditRecord(), nullptr);
    if (geteuid() != 0) {
        ASSERT_TRUE(laid.Close());
        ASSERT_EQ(chmod((dir / "laid.dbf").c_str(), 0444), 0);
        ASSERT_TRUE(laid.Open(dir / "laid.dbf", ".T."));
        EXPECT_EQ(laid.EditRecord(), nullptr);
    }
}

TEST(DbfWrite, ReadOnlyFileIsReadButNeverWritten) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    kytest::TempDir dir;
    Sample().Write(dir / "t.dbf");
    ASSERT_EQ(chmod((dir / "t.dbf").c_str(), 0444), 0);
    DbfTable t;
    ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
    EXPECT_EQ(Names(t).size(), 4u);
    t.First();
    EXPECT_FALSE(t.SetString("NAME", "x"));
    EXPECT_EQ(t.Error(), DbfError::ReadOnly);
    EXPECT_FALSE(t.AppendBlank());
    EXPECT_FALSE(t.Delete());
    EXPECT_EQ(t.Error(), DbfError::ReadOnly);
    // The move succeeds; the record is not to be had for writing.
    uint8_t* record = nullptr;
    EXPECT_TRUE(t.GoEdit(2, record));
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(t.RecordNumber(), 3u);
    EXPECT_TRUE(t.Close());
    EXPECT_EQ(kytest::ReadBytes(dir / "t.dbf"), Sample().Bytes());
}

TEST(DbfWrite, CreateAppendOverwriteDeleteAndWriteAgainGiveTheSameBytes) {
    kytest::TempDir dir;
    auto fields = dbftest::SampleFields();
    struct Row {
        std::string name;
        int cnt;
        double val;
        bool flag;
    };
    const std::vector<Row> rows = {
        {"one", 1, 1.25, true}, {"two", -22, -2.5, false}, {"three", 333, 0, true}, {"four", 4, 4.75, false}};
    auto writeRow = [](DbfTable& t, const Row& r) {
        EXPECT_TRUE(t.SetString("NAME", r.name));
        EXPECT_TRUE(t.SetInteger("CNT", r.cnt));
        EXPECT_TRUE(t.SetNumber("VAL", r.val));
        EXPECT_TRUE(t.SetLogical("FLAG", r.flag));
    };
    {
        DbfTable t;
        ASSERT_TRUE(t.Create(dir / "a.dbf", fields)) << t.ErrorDetail();
        EXPECT_TRUE(t.Eof());
        for (const Row& r : {Row{"x", 0, 0, false}, rows[1], Row{"y", 0, 0, false}, rows[2], rows[3]}) {
            ASSERT_TRUE(t.AppendBlank());
            writeRow(t, r);
        }
        // Overwrite the first record, delete the third.
        ASSERT_TRUE(t.First());
        writeRow(t, rows[0]);
        t.Next();
        t.Next();
        ASSERT_TRUE(t.Delete());
        ASSERT_TRUE(t.Close());
    }
    std::vector<Row> read;
    {
        DbfTable t;
        ASSERT_TRUE(t.Open(dir / "a.dbf", ".T."));
        EXPECT_EQ(t.RecordCount(), 4u);
        for (; !t.Eof(); t.Next()) {
            Row r;
            double d;
            t.GetString("NAME", r.name);
            t.GetNumber("CNT", d);
            r.cnt = int(d);
            t.GetNumber("VAL", r.val);
            t.GetLogical("FLAG", r.flag);
            read.push_back(r);
        }
    }
    ASSERT_EQ(read.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(read[i].name, rows[i].name);
        EXPECT_EQ(read[i].cnt, rows[i].cnt);
        EXPECT_EQ(read[i].val, rows[i].val);
        EXPECT_EQ(read[i].flag, rows[i].flag);
    }
    {
        DbfTable t;
        ASSERT_TRUE(t.Create(dir / "b.dbf", fields));
        for (const Row& r : read) {
            t.AppendBlank();
            writeRow(t, r);
        }
    }
    EXPECT_EQ(kytest::ReadBytes(dir / "a.dbf"), kytest::ReadBytes(dir / "b.dbf"));

    // The layout itself: dBASE III header, descriptors, terminator, records, end marker.
    RawTable expect;
    expect.fields = fields;
    expect.languageDriver = ky::kDbfLanguageDriverCp850;
    expect.Add({"one", "    1", "    1.25", "T"});
    std::vector<uint8_t> bytes = kytest::ReadBytes(dir / "b.dbf"), want = expect.Bytes();
    ASSERT_GT(bytes.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin() + 8, want.begin() + 32 + 32 * 4 + 1 + 25, bytes.begin() + 8));
    EXPECT_EQ(bytes[0], 0x03);
    EXPECT_EQ(bytes[4], 4); // record count
    EXPECT_EQ(bytes.back(), 0x1A);
}

TEST(DbfWrite, CreateChecksItsFieldsAndNeverOverwritesUnasked) {
    kytest::TempDir dir;
    Sample().Write(dir / "old.dbf");
    DbfTable t;
    EXPECT_FALSE(t.Create(dir / "old.dbf", {{"A", 'C', 1, 0}}));
    EXPECT_EQ(t.Error(), DbfError::FileExists);
    EXPECT_EQ(kytest::ReadBytes(dir / "old.dbf"), Sample().Bytes());
    ASSERT_TRUE(t.Create(dir / "old.dbf", {{"A", 'C', 1, 0}}, true));
    EXPECT_EQ(t.FieldCount(), 1);
    EXPECT_FALSE(kytest::PathExists(dir / "old.dbf.new"));
    EXPECT_FALSE(t.Create(dir / "nofolder/x.dbf", {{"A", 'C', 1, 0}}));
    EXPECT_EQ(t.Error(), DbfError::FileNotFound);

    using F = std::vector<ky::DbfField>;
    std::vector<std::pair<const char*, F>> bad = {
        {"no fields", {}},
        {"empty name", {{"", 'C', 1, 0}}},
        {"name of 11", {{"ABCDEFGHIJK", 'C', 1, 0}}},
        {"name with a blank", {{"A B", 'C', 1, 0}}},
        {"name from a digit", {{"1A", 'C', 1, 0}}},
        {"name twice", {{"ab", 'C', 1, 0}, {"AB", 'N', 2, 0}}},
        {"date type", {{"D", 'D', 8, 0}}},
        {"character width 0", {{"A", 'C', 0, 0}}},
        {"character width 255", {{"A", 'C', 255, 0}}},
        {"numeric width 21", {{"A", 'N', 21, 0}}},
        {"no room for the point", {{"A", 'N', 3, 2}}},
        {"logical width 2", {{"A", 'L', 2, 0}}},
        {"record over 64K", F(300, {"A", 'C', 254, 0})},
    };
    for (size_t i = 0; i < bad.back().second.size(); ++i)
        bad.back().second[i].name = "F" + std::to_string(i);
    for (auto& [what, fields] : bad) {
        EXPECT_FALSE(t.Create(dir / "new.dbf", fields)) << what;
        EXPECT_EQ(t.Error(), DbfError::BadField) << what;
        EXPECT_FALSE(kytest::PathExists(dir / "new.dbf")) << what;
    }
    EXPECT_TRUE(t.Create(dir / "new.dbf", {{"lower_1", 'N', 20, 15}, {"B", 'C', 254, 0}, {"C", 'L', 1, 0}}));
}

// The width byte's whole range: asked for, a character field of 255 holds a text of 255
// characters and reads it back whole; 256 stays refused, and so does 255 unasked.
TEST(DbfWrite, WideCharacterFieldsOnlyWhenAsked) {
    kytest::TempDir dir;
    DbfTable t;
    EXPECT_FALSE(t.Create(dir / "w.dbf", {{"A", 'C', 256, 0}}, false, true));
    EXPECT_EQ(t.Error(), DbfError::BadField);
    ASSERT_TRUE(t.Create(dir / "w.dbf", {{"A", 'C', 255, 0}, {"B", 'N', 3, 0}}, false, true));
    const std::string text(255, 'x');
    ASSERT_TRUE(t.AppendBlank());
    EXPECT_FALSE(t.SetString("A", text + "y"));
    ASSERT_TRUE(t.SetString("A", text));
    ASSERT_TRUE(t.Close());

    DbfTable again;
    ASSERT_TRUE(again.Open(dir / "w.dbf", ".T."));
    EXPECT_EQ(again.Field(0)->width, 255);
    std::string read;
    ASSERT_TRUE(again.GetString("A", read));
    EXPECT_EQ(read, text);
}

// Held writes: the file's own handles see them at once, a reader of the file on disk only once a
// write leaves the run or the last holder lets go; without a holder a write goes at once.
TEST(DbfWrite, HeldWritesReachTheFileInRunsAndWhenLetGo) {
    kytest::TempDir dir;
    Sample().Write(dir / "t.dbf");
    DbfTable t, clone;
    auto onDisk = [&dir] {
        DbfTable outside; // a file of its own, read from the disk
        EXPECT_TRUE(outside.Open(dir / "t.dbf", ".T."));
        return Names(outside);
    };
    ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
    ASSERT_TRUE(t.HoldWrites(true));
    ASSERT_TRUE(t.HoldWrites(true)); // holders are counted
    ASSERT_TRUE(t.SetString("NAME", "A1"));
    ASSERT_TRUE(t.Next());
    ASSERT_TRUE(t.SetString("NAME", "B1"));
    ASSERT_TRUE(t.Next());
    EXPECT_EQ(onDisk(), (Strings{"alpha", "  beta", "gamma", "delta"}));
    ASSERT_TRUE(clone.OpenClone(t, ".T."));
    EXPECT_EQ(Names(clone), (Strings{"A1", "B1", "gamma", "delta"}));
    ASSERT_TRUE(t.Next());
    ASSERT_TRUE(t.SetString("NAME", "D1"));
    ASSERT_TRUE(t.Next()); // not next to the run: the run is written, D1 held
    EXPECT_EQ(onDisk(), (Strings{"A1", "B1", "gamma", "delta"}));
    ASSERT_TRUE(t.HoldWrites(false));
    EXPECT_EQ(onDisk(), (Strings{"A1", "B1", "gamma", "delta"})); // one holder is left
    ASSERT_TRUE(t.HoldWrites(false));
    EXPECT_EQ(onDisk(), (Strings{"A1", "B1", "gamma", "D1"}));
    ASSERT_TRUE(t.First());
    ASSERT_TRUE(t.SetString("NAME", "A2"));
    ASSERT_TRUE(t.Next());
    EXPECT_EQ(onDisk(), (Strings{"A2", "B1", "gamma", "D1"}));

    // A held record goes to the file when the last handle closes.
    ASSERT_TRUE(t.HoldWrites(true));
    ASSERT_TRUE(t.First());
    ASSERT_TRUE(t.SetString("NAME", "A3"));
    ASSERT_TRUE(t.Next());
    clone.Close();
    ASSERT_TRUE(t.Close());
    EXPECT_EQ(onDisk(), (Strings{"A3", "B1", "gamma", "D1"}));
}

// The header's date and count go to the file with the held records, not before them: with a run
// that begins at the first record in the same write, whose header bytes between them must stay
// as they were.
TEST(DbfWrite, HeldRewritesDateTheHeaderWhenTheyReachTheFile) {
    struct Case {
        const char* what;
        uint32_t first; // the first record rewritten, from 0
    };
    for (const Case& c : {Case{"from the first record", 0}, Case{"from a later record", 2}}) {
        SCOPED_TRACE(c.what);
        kytest::TempDir dir;
        Sample().Write(dir / "t.dbf");
        const std::vector<uint8_t> before = kytest::ReadBytes(dir / "t.dbf");
        DbfTable t;
        ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
        ASSERT_TRUE(t.HoldWrites(true));
        ASSERT_TRUE(t.Go(c.first));
        ASSERT_TRUE(t.SetString("NAME", "X1"));
        ASSERT_TRUE(t.Next());
        ASSERT_TRUE(t.SetString("NAME", "X2"));
        ASSERT_TRUE(t.Next());
        EXPECT_EQ(kytest::ReadBytes(dir / "t.dbf"), before); // nothing reached the file yet
        ASSERT_TRUE(t.HoldWrites(false));
        const std::vector<uint8_t> after = kytest::ReadBytes(dir / "t.dbf");
        ASSERT_EQ(after.size(), before.size());
        const std::time_t now = std::time(nullptr);
        std::tm today{};
        localtime_r(&now, &today);
        EXPECT_EQ(after[1], uint8_t(today.tm_year));
        EXPECT_EQ(after[2], uint8_t(today.tm_mon + 1));
        EXPECT_EQ(after[3], uint8_t(today.tm_mday));
        EXPECT_TRUE(std::equal(before.begin() + 4, before.begin() + 8, after.begin() + 4)); // the count
        const uint32_t headerLength = uint32_t(before[8]) | uint32_t(before[9]) << 8;
        EXPECT_TRUE(std::equal(before.begin() + 8, before.begin() + headerLength, after.begin() + 8));
        DbfTable outside;
        ASSERT_TRUE(outside.Open(dir / "t.dbf", ".T."));
        Strings names = {"alpha", "  beta", "gamma", "delta"};
        names[c.first] = "X1";
        names[c.first + 1] = "X2";
        EXPECT_EQ(Names(outside), names);
        ASSERT_TRUE(t.Close());
    }
}

// Appends while held join the run: the file's own handles see them at once; on disk the table
// keeps its old count and end byte until the run is written, then ends as an unheld append would
// have left it.
TEST(DbfWrite, HeldAppendsReachTheFileWithTheirCountAndEndByte) {
    kytest::TempDir dir;
    Sample().Write(dir / "t.dbf");
    const std::vector<uint8_t> before = kytest::ReadBytes(dir / "t.dbf");
    DbfTable t, clone;
    ASSERT_TRUE(t.Open(dir / "t.dbf", ".T."));
    ASSERT_TRUE(t.HoldWrites(true));
    for (const char* name : {"E1", "F1"}) {
        ASSERT_TRUE(t.AppendBlank());
        ASSERT_TRUE(t.SetString("NAME", name));
    }
    ASSERT_TRUE(t.Flush());
    EXPECT_EQ(kytest::ReadBytes(dir / "t.dbf"), before);
    {
        DbfTable outside;
        ASSERT_TRUE(outside.Open(dir / "t.dbf", ".T."));
        EXPECT_EQ(outside.RecordCount(), 4u);
    }
    ASSERT_TRUE(t.HoldWrites(false));
    ASSERT_TRUE(clone.OpenClone(t, ".T."));
    EXPECT_EQ(Names(clone), (Strings{"alpha", "  beta", "gamma", "delta", "E1", "F1"}));

    RawTable expected = Sample();
    expected.Add({"E1", "", "", ""});
    expected.Add({"F1", "", "", ""});
    std::vector<uint8_t> bytes = kytest::ReadBytes(dir / "t.dbf"), expect = expected.Bytes();
    ASSERT_EQ(bytes.size(), expect.size());
    for (size_t i = 1; i <= 3; ++i)
        bytes[i] = expect[i]; // the last-update date is today's
    EXPECT_EQ(bytes, expect);
    // A write into the run after its appends, a read of the file by a clone (which writes the run
    // first) and a write before the run keep the count and the end.
    ASSERT_TRUE(t.HoldWrites(true));
    ASSERT_TRUE(t.AppendBlank());
    ASSERT_TRUE(t.SetString("NAME", "G1"));
    ASSERT_TRUE(t.Flush());
    ASSERT_TRUE(clone.First());
    EXPECT_EQ(Names(clone), (Strings{"alpha", "  beta", "gamma", "delta", "E1", "F1", "G1"}));
    ASSERT_TRUE(t.First());
    ASSERT_TRUE(t.SetString("NAME", "A1"));
    ASSERT_TRUE(t.Next());
    ASSERT_TRUE(t.HoldWrites(false));
    DbfTable outside;
    ASSERT_TRUE(outside.Open(dir / "t.dbf", ".T."));
    EXPECT_EQ(Names(outside), (Strings{"A1", "  beta", "gamma", "delta", "E1", "F1", "G1"}));
    const std::vector<uint8_t> after = kytest::ReadBytes(dir / "t.dbf");
    EXPECT_EQ(after.back(), 0x1A);
}

// A held table of records NAME C(8) "R<i>", the names its file must end with, and what another
// program does to the file meanwhile.
struct HeldNames {
    kytest::TempDir dir;
    std::string path = dir / "t.dbf";
    Strings expect;
    // Whether the writer's changes go through GoEdit, the record laid in place, rather than Go and
    // SetString: both must leave the same file.
    bool byGoEdit = false;

    HeldNames(int count, bool goEdit) : byGoEdit(goEdit) {
        RawTable r;
        r.fields = {{"NAME", 'C', 8, 0}};
        for (int i = 0; i < count; ++i) {
            expect.push_back("R" + std::to_string(i));
            r.Add({expect.back()});
        }
        r.Write(path);
    }
    // A change of a record's name and its place in the table's names.
    void Put(DbfTable& t, uint32_t index, const std::string& name) {
        if (byGoEdit) {
            uint8_t* record = nullptr;
            ASSERT_TRUE(t.GoEdit(index, record)) << t.ErrorDetail();
            ASSERT_NE(record, nullptr);
            ASSERT_EQ(t.Record(), record);
            ASSERT_EQ(t.RecordNumber(), index + 1);
            DbfTable::LayChars(record + 1, 8, name, false);
        } else {
            ASSERT_TRUE(t.Go(index)) << t.ErrorDetail();
            ASSERT_TRUE(t.SetString("NAME", name)) << t.ErrorDetail();
        }
        expect[index] = name;
    }
    // A move to record `index` as Put moves: false, with the error, when it fails; a GoEdit that
    // fails gives no record.
    bool Move(DbfTable& t, uint32_t index) {
        if (!byGoEdit) return t.Go(index);
        uint8_t* record = &m_unused;
        const bool moved = t.GoEdit(index, record);
        EXPECT_EQ(record == nullptr, !moved);
        return moved;
    }
    uint8_t m_unused = 0;
    std::string NameAt(DbfTable& t, uint32_t index) {
        std::string name;
        EXPECT_TRUE(t.Go(index)) << t.ErrorDetail();
        EXPECT_TRUE(t.GetString("NAME", name));
        return name;
    }
    Strings OnDisk() {
        DbfTable outside; // a file of its own, read from the disk
        EXPECT_TRUE(outside.Open(path, ".T."));
        return Names(outside);
    }
    // Another program writes a record's name into the file.
    void WriteOutside(uint32_t index, const std::string& name) {
        std::vector<uint8_t> bytes = kytest::ReadBytes(path);
        const size_t at = 65 + size_t(index) * 9 + 1; // a header of one field, records of 9 bytes
        std::memset(&bytes[at], ' ', 8);
        std::memcpy(&bytes[at], name.data(), name.size());
        kytest::WriteBytes(path, bytes);
    }
    // The disk refuses every write to the file from now on: the descriptors the process has open
    // on it are made read-only.
    void FailWrites() {
        const std::string target = std::filesystem::canonical(path).string();
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink(entry.path(), error).string() != target) continue;
            const int readOnly = ::open(path.c_str(), O_RDONLY);
            ASSERT_GE(readOnly, 0);
            ASSERT_GE(::dup2(readOnly, std::stoi(entry.path().filename().string())), 0);
            ::close(readOnly);
        }
    }
};

// A held handle that changes records one after the other as it goes from each to the next writes
// them back in runs: its clones and the file get what writing each back as it moves would give,
// whatever comes between two of them, another handle's reads and writes, another program's changes
// to the file, appends, any other move, a move past the last record, a block's end, and a disk
// that fails. The writer moves and takes each record by Go and a write, or by GoEdit.
TEST(DbfWrite, RecordsChangedOneAfterTheOtherGoBackAsEachWould) {
    struct Case {
        const char* what;
        int records;
        std::function<void(HeldNames&, DbfTable& writer, DbfTable& clone)> run;
    } cases[] = {
        {"a clone reads between two records", 12,
         [](HeldNames& h, DbfTable& w, DbfTable& clone) {
             h.Put(w, 0, "A0");
             h.Put(w, 1, "A1");
             ASSERT_TRUE(w.Go(2));
             EXPECT_EQ(h.NameAt(clone, 1), "A1");
             EXPECT_EQ(h.NameAt(clone, 0), "A0");
             h.Put(w, 2, "A2");
             h.Put(w, 3, "A3");
             ASSERT_TRUE(w.Go(4));
             ASSERT_TRUE(clone.Go(0));
             EXPECT_EQ(Names(clone), Strings(h.expect.begin(), h.expect.end()));
             h.Put(w, 4, "A4");
         }},
        {"another program changes the file", 12,
         [](HeldNames& h, DbfTable& w, DbfTable&) {
             h.Put(w, 0, "A0");
             ASSERT_TRUE(w.Go(1));
             h.WriteOutside(1, "X1");
             h.WriteOutside(2, "X2");
             h.WriteOutside(5, "X5");
             h.expect[5] = "X5"; // a record the handle never wrote keeps it
             h.Put(w, 1, "R1");  // written back as the handle read it, it still reaches the file
             h.Put(w, 2, "A2");
             ASSERT_TRUE(w.Go(3));
         }},
        {"two held handles take turns", 12,
         [](HeldNames& h, DbfTable& w, DbfTable& clone) {
             ASSERT_TRUE(clone.HoldWrites(true));
             h.Put(w, 0, "A0");
             h.Put(clone, 5, "B5");
             h.Put(w, 1, "A1");
             h.Put(clone, 6, "B6");
             h.Put(w, 2, "A2");
             ASSERT_TRUE(w.Go(3));
             h.Put(clone, 7, "B7");
             ASSERT_TRUE(clone.Go(8));
             ASSERT_TRUE(clone.HoldWrites(false));
         }},
        {"appends and moves of every other kind", 12,
         [](HeldNames& h, DbfTable& w, DbfTable& clone) {
             h.Put(w, 0, "A0");
             h.Put(w, 1, "A1");
             ASSERT_TRUE(w.AppendBlank());
             ASSERT_TRUE(w.SetString("NAME", "N12"));
             h.expect.push_back("N12");
             h.Put(w, 2, "A2");
             ASSERT_TRUE(w.Flush());
             h.Put(w, 3, "A3");
             ASSERT_TRUE(w.Next());
             h.Put(w, 5, "A5");
             h.Put(w, 6, "A6");
             ASSERT_TRUE(w.Go(9));
             h.Put(w, 10, "A10");
             h.Put(w, 11, "A11");
             ASSERT_TRUE(w.First());
             h.Put(w, 7, "A7");
             ASSERT_TRUE(clone.AppendBlank());
             ASSERT_TRUE(clone.SetString("NAME", "N13"));
             h.expect.push_back("N13");
             h.Put(w, 8, "A8");
             ASSERT_TRUE(clone.Flush());
             ASSERT_TRUE(w.Go(2));
             EXPECT_EQ(h.NameAt(clone, 8), "A8");
             EXPECT_EQ(h.NameAt(clone, 7), "A7");
         }},
        {"a move past the last record", 12,
         [](HeldNames& h, DbfTable& w, DbfTable& clone) {
             h.Put(w, 0, "A0");
             h.Put(w, 1, "A1");
             EXPECT_FALSE(h.Move(w, 12));
             EXPECT_EQ(w.Error(), DbfError::NoRecord);
             EXPECT_EQ(w.RecordNumber(), 2u);
             EXPECT_EQ(h.NameAt(clone, 1), "A1");
             h.Put(w, 2, "A2");
             h.Put(w, 3, "A3");
         }},
        // Records of 9 bytes: a block holds 29,127 of them, a run a few thousand.
        {"past a run's room and a block's end", 30000,
         [](HeldNames& h, DbfTable& w, DbfTable&) {
             for (uint32_t i = 0; i < 8000; ++i)
                 h.Put(w, i, "A" + std::to_string(i));
             for (uint32_t i = 29100; i < 29200; ++i)
                 h.Put(w, i, "B" + std::to_string(i));
         }},
    };
    for (const bool goEdit : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (goEdit ? ", by GoEdit" : ", by Go"));
            HeldNames h(c.records, goEdit);
            DbfTable w, clone;
            ASSERT_TRUE(w.Open(h.path, ".T."));
            ASSERT_TRUE(clone.OpenClone(w, ".T."));
            ASSERT_TRUE(w.HoldWrites(true));
            c.run(h, w, clone);
            ASSERT_TRUE(w.Flush()) << w.ErrorDetail();
            ASSERT_TRUE(w.HoldWrites(false)) << w.ErrorDetail();
            const Strings onDisk = h.OnDisk();
            EXPECT_EQ(onDisk, h.expect);
            for (size_t i = 0; i < onDisk.size() && i < h.expect.size(); ++i)
                if (onDisk[i] != h.expect[i]) {
                    ADD_FAILURE() << "record " << i << ": " << onDisk[i] << " for " << h.expect[i];
                    break;
                }
            EXPECT_TRUE(w.Close());
            EXPECT_TRUE(clone.Close());
            EXPECT_EQ(h.OnDisk(), h.expect);
        }

    // The disk fails while the run's records wait: the call that writes them answers the failure.
    for (const bool goEdit : {false, true}) {
        SCOPED_TRACE(goEdit ? "by GoEdit" : "by Go");
        HeldNames h(12, goEdit);
        DbfTable w;
        ASSERT_TRUE(w.Open(h.path, ".T."));
        ASSERT_TRUE(w.HoldWrites(true));
        h.Put(w, 0, "A0");
        h.Put(w, 1, "A1");
        ASSERT_TRUE(w.Go(2));
        h.FailWrites();
        h.Put(w, 2, "A2");
        h.Put(w, 3, "A3");
        ASSERT_TRUE(w.Go(4));
        EXPECT_FALSE(w.HoldWrites(false));
        EXPECT_EQ(w.Error(), DbfError::WriteFailed);
    }
    // Without holding, the move writes the changed record back: it fails and stays where it was.
    for (const bool goEdit : {false, true}) {
        SCOPED_TRACE(goEdit ? "unheld, by GoEdit" : "unheld, by Go");
        HeldNames h(12, goEdit);
        DbfTable w;
        ASSERT_TRUE(w.Open(h.path, ".T."));
        h.Put(w, 0, "A0");
        h.FailWrites();
        EXPECT_FALSE(h.Move(w, 1));
        EXPECT_EQ(w.Error(), DbfError::WriteFailed);
        EXPECT_EQ(w.RecordNumber(), 1u);
    }
}

TEST(DbfWrite, LockIsSharedByClonesAndExcludesOtherOpens) {
    kytest::TempDir dir;
    Sample().Write(dir / "t.dbf");
    DbfTable a, clone, other;
    ASSERT_TRUE(a.Open(dir / "t.dbf", ".T."));
    ASSERT_TRUE(clone.OpenClone(a, ".T."));
    ASSERT_TRUE(other.Open(dir.Path() + "/./t.dbf", ".T.")); // a separate open of the same file
    EXPECT_TRUE(a.Lock());
    EXPECT_TRUE(clone.Lock());
    EXPECT_FALSE(other.Lock());
    EXPECT_EQ(other.Error(), DbfError::Locked);
    EXPECT_TRUE(a.Unlock());
    EXPECT_TRUE(other.Lock());
    EXPECT_TRUE(other.Unlock());
}
