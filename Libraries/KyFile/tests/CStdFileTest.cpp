/*
 * Tests the file holder and the two variants behind it: one works directly on a file handle, the
 * other on a copy of the file in memory. Table-driven cases run the same input through both where
 * their answers differ, above all in line reading and seeking. Other tests fix which opens
 * succeed, what a refused open leaves untouched, and how a closed file answers. Each test has a
 * temporary folder of its own, so files left by one cannot disturb another.
 */
#include "KyFile/CStdFile.h"

#include "TestSupport/KyTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using kytest::TempDir;

// One ReadLine result: the text and the number the call answers.
using LineResult = std::pair<std::string, int>;

// One input with the lines each variant must give. The direct numbers include the line end, so in
// each case they add up to the input's length: "AB\r\nCD" gives 4 and 2. The buffered numbers
// count text only, 2 and 2. Each list must run to the end of the input, because the test then
// expects the end of the file.
struct ReadLineCase {
    const char* label;
    std::string input;
    int capacity;
    std::vector<LineResult> direct;   // handle variant: bytes consumed
    std::vector<LineResult> buffered; // buffered variant: text length
};

const std::string kLong300(300, 'x');

// The capacity includes the terminator, so 3 leaves room for two characters. When the text just
// fits, a line end behind it belongs to the same call: "AB\r\nC" gives "AB" and then "C", with no
// empty line between. With "ABCD\n" the next byte is text, so it opens the second line, "CD",
// which takes the line feed with it and answers 3.
std::vector<ReadLineCase> ReadLineCases() {
    // A carriage return is consumed but never stored, so "A\r\rB\n" is the single line "AB", five
    // bytes long for the direct variant. A zero byte ends a line in both variants. The byte 0x1A
    // ends one only in the direct variant; the buffered one returns it as text.
    return {
        {"crlf", "AB\r\nCD", 16, {{"AB", 4}, {"CD", 2}}, {{"AB", 2}, {"CD", 2}}},
        {"eof mark ends only direct lines",
         "AB\x1A"
         "C",
         16,
         {{"AB", 3}, {"C", 1}},
         {{"AB\x1A"
           "C",
           4}}},
        {"zero byte", std::string("AB\0CD", 5), 16, {{"AB", 3}, {"CD", 2}}, {{"AB", 2}, {"CD", 2}}},
        {"lone crs skipped", "A\r\rB\n", 16, {{"AB", 5}}, {{"AB", 2}}},
        {"empty lines", "\n\nA", 16, {{"", 1}, {"", 1}, {"A", 1}}, {{"", 0}, {"", 0}, {"A", 1}}},
        {"lf cr", "AB\n\rC", 16, {{"AB", 3}, {"C", 2}}, {{"AB", 2}, {"C", 1}}},
        // A full buffer keeps the next byte for the next call and stays terminated.
        {"full then text", "ABCD\n", 3, {{"AB", 2}, {"CD", 3}}, {{"AB", 2}, {"CD", 2}}},
        {"full then lf", "AB\nC", 3, {{"AB", 3}, {"C", 1}}, {{"AB", 2}, {"C", 1}}},
        {"full then crlf", "AB\r\nC", 3, {{"AB", 4}, {"C", 1}}, {{"AB", 2}, {"C", 1}}},
        {"full then cr and text", "AB\rC", 3, {{"AB", 3}, {"C", 1}}, {{"AB", 2}, {"C", 1}}},
        {"full then eof mark",
         "AB\x1A"
         "C",
         3,
         {{"AB", 3}, {"C", 1}},
         {{"AB", 2},
          {"\x1A"
           "C",
           2}}},
        {"full then zero", std::string("AB\0C", 4), 3, {{"AB", 3}, {"C", 1}}, {{"AB", 2}, {"C", 1}}},
        {"full at end of file", "AB", 3, {{"AB", 2}}, {{"AB", 2}}},
        {"capacity one", "\n\r\n", 1, {{"", 1}, {"", 2}}, {{"", 0}, {"", 0}}},
        {"line longer than a read chunk",
         kLong300 + "\ny",
         512,
         {{kLong300, 301}, {"y", 1}},
         {{kLong300, 300}, {"y", 1}}},
        {"full lines across read chunks",
         kLong300 + "\n",
         101,
         {{std::string(100, 'x'), 100}, {std::string(100, 'x'), 100}, {std::string(100, 'x'), 101}},
         {{std::string(100, 'x'), 100}, {std::string(100, 'x'), 100}, {std::string(100, 'x'), 100}}},
    };
}

class CStdFileTest : public ::testing::Test {
protected:
    // Writes the file and returns its full path. Loops call it again with the same name to start
    // each case from known bytes.
    std::string Make(const std::string& name, const std::string& bytes) {
        std::string path = m_dir / name;
        kytest::WriteText(path, bytes);
        return path;
    }
    TempDir m_dir;
};

TEST_F(CStdFileTest, ReadLineTablesBothVariants) {
    for (const ReadLineCase& c : ReadLineCases()) {
        SCOPED_TRACE(c.label);
        std::string path = Make("lines.txt", c.input);
        for (bool buffered : {false, true}) {
            SCOPED_TRACE(buffered ? "buffered" : "direct");
            CStdFile file;
            ASSERT_TRUE(file.Open(path.c_str(), true, buffered, OPEN_EXISTING));
            const auto& expected = buffered ? c.buffered : c.direct;
            for (const LineResult& want : expected) {
                // Eight extra bytes filled with '#' follow the allowed capacity, so a terminator
                // written one place too far shows up in the check below.
                std::vector<char> buf(c.capacity + 8, '#');
                int got = file.ReadLine(buf.data(), c.capacity);
                EXPECT_EQ(got, want.second);
                EXPECT_EQ(std::string(buf.data()), want.first);
                EXPECT_EQ(buf[c.capacity], '#') << "wrote past the capacity";
            }
            // The listed lines must have used up the whole input, without a further read to
            // discover the end.
            EXPECT_TRUE(file.IsEof());
        }
    }
}

// The answers differ, 2 for the buffered variant and 4 for the direct one, but both must stand at
// offset 4, on the 'C', so that a following read or seek starts at the next line.
TEST_F(CStdFileTest, ReadLineLeavesPositionAfterLineEnd) {
    std::string path = Make("p.txt", "AB\r\nCD");
    CStdFileBuffer buffered;
    ASSERT_TRUE(buffered.Open(path.c_str()));
    char buf[16];
    EXPECT_EQ(buffered.ReadLine(buf, sizeof buf), 2);
    EXPECT_EQ(buffered.Tell(), 4u);

    CStdFileHandle direct;
    ASSERT_TRUE(direct.Open(path.c_str(), true, OPEN_EXISTING));
    EXPECT_EQ(direct.ReadLine(buf, sizeof buf), 4);
    EXPECT_EQ(direct.Tell(), 4u);
    // A full buffer gives back the unread byte to the file.
    direct.Seek(0, FILE_BEGIN);
    // Capacity 2 holds one character and the terminator. The byte after 'A' is 'B', no line end,
    // so it must still be there for the next call and the position is 1.
    EXPECT_EQ(direct.ReadLine(buf, 2), 1);
    EXPECT_STREQ(buf, "A");
    EXPECT_EQ(direct.Tell(), 1u);
}

TEST_F(CStdFileTest, ReadLineRejectsDegenerateArguments) {
    std::string path = Make("d.txt", "AB\n");
    CStdFileHandle direct;
    CStdFileBuffer buffered;
    char buf[4] = "zz";
    EXPECT_EQ(direct.ReadLine(buf, 4), 0); // closed
    EXPECT_EQ(buffered.ReadLine(buf, 4), 0);
    // A closed file does not even write a terminator into the caller's buffer.
    EXPECT_STREQ(buf, "zz");
    ASSERT_TRUE(direct.Open(path.c_str(), true, OPEN_EXISTING));
    ASSERT_TRUE(buffered.Open(path.c_str()));
    // Without a buffer, or with no room for a terminator, the call must consume nothing, so the
    // position stays 0 in both variants.
    for (IStdFileImpl* f : std::vector<IStdFileImpl*>{&direct, &buffered}) {
        EXPECT_EQ(f->ReadLine(nullptr, 4), 0);
        EXPECT_EQ(f->ReadLine(buf, 0), 0);
        EXPECT_EQ(f->ReadLine(buf, -1), 0);
        EXPECT_EQ(f->Tell(), 0u);
    }
}

// A line feed or a carriage return alone is one line end, and so is a pair of the two in either
// order. Pairs are taken from left to right: in "A\n\r\nB" the first two bytes form a pair and the
// last line feed stands alone, which gives two line ends. Two equal characters never form a pair.
TEST_F(CStdFileTest, WriteTextMakesEveryLineEndCrLf) {
    struct Case {
        std::string text, bytes;
    };
    const std::vector<Case> cases = {
        {"A\nB", "A\r\nB"},
        {"A\rB", "A\r\nB"},
        {"A\r\nB", "A\r\nB"},
        {"A\n\rB", "A\r\nB"},
        {"\r\r", "\r\n\r\n"},
        {"A\n\r\nB", "A\r\n\r\nB"},
        {"\r", "\r\n"},
        {"\n", "\r\n"},
        {"", ""},
        {"plain", "plain"},
        {"A\r\r\nB", "A\r\n\r\nB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string path = m_dir / "w.txt";
        CStdFile file;
        ASSERT_TRUE(file.Open(path.c_str(), false, false, CREATE_ALWAYS));
        // The answer counts the bytes written, not the characters given: "A\nB" answers 4.
        EXPECT_EQ(file.WriteText(c.text.c_str()), c.bytes.size());
        file.Close();
        EXPECT_EQ(kytest::ReadText(path), c.bytes);
    }
}

TEST_F(CStdFileTest, WriteNeedsAWritableDirectFile) {
    std::string path = Make("ro.txt", "data");
    CStdFileBuffer buffered;
    ASSERT_TRUE(buffered.Open(path.c_str()));
    EXPECT_EQ(buffered.Write("x", 1), 0u);
    EXPECT_EQ(buffered.WriteText("x\n"), 0u);
    // The buffered variant has no handle to give out even while it is open; other tests use this
    // to tell the variants apart.
    EXPECT_EQ(buffered.GetHandle(), -1);

    CStdFileHandle closed;
    EXPECT_EQ(closed.Write("x", 1), 0u);
    EXPECT_EQ(closed.WriteText("x\n"), 0u);
    EXPECT_EQ(closed.GetHandle(), -1);

    CStdFileHandle readOnly;
    ASSERT_TRUE(readOnly.Open(path.c_str(), true, OPEN_EXISTING));
    EXPECT_EQ(readOnly.Write("x", 1), 0u);
    EXPECT_EQ(kytest::ReadText(path), "data");

    // A device that refuses every write: the failure shows as no byte written, never as success.
    CStdFileHandle full;
    // Where this device cannot be opened, the checks are skipped and do not fail.
    if (full.Open("/dev/full", false, OPEN_EXISTING)) {
        EXPECT_EQ(full.Write("x", 1), 0u);
        EXPECT_EQ(full.WriteText("A\nB"), 0u);
    }
}

// A buffered open of an empty file fails, so a caller that must accept empty files has to open
// them directly.
TEST_F(CStdFileTest, EmptyFileOpensOnlyDirect) {
    std::string path = Make("empty.txt", "");
    CStdFile buffered;
    EXPECT_FALSE(buffered.Open(path.c_str(), true, true, OPEN_EXISTING));
    EXPECT_FALSE(buffered.IsOpen());

    CStdFile direct;
    ASSERT_TRUE(direct.Open(path.c_str(), true, false, OPEN_EXISTING));
    EXPECT_TRUE(direct.IsEof());
    EXPECT_EQ(direct.GetSize(), 0u);
    char buf[8];
    // At the end of an open file the answer is 0 as for a closed one, but here the buffer is set
    // to an empty string.
    EXPECT_EQ(direct.ReadLine(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

// The holder reads a file whole into memory only when asked for a buffered read-only open; a
// buffered open for writing, like every other, works on the file handle and writes.
TEST_F(CStdFileTest, OnlyABufferedReadOnlyOpenTakesTheBufferedVariant) {
    struct Case {
        bool readOnly, buffered;
        bool inMemory;
    };
    const Case cases[] = {
        {true, true, true},
        {false, true, false},
        {true, false, false},
        {false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.readOnly ? "read-only" : "read-write") + (c.buffered ? ", buffered" : ""));
        std::string path = Make("kind.txt", "data");
        CStdFile file;
        ASSERT_TRUE(file.Open(path.c_str(), c.readOnly, c.buffered, OPEN_EXISTING));
        // A missing handle on an open file means that the content is held in memory.
        EXPECT_EQ(file.GetHandle() == -1, c.inMemory);
        // The write goes to offset 0 and replaces one byte, so "data" becomes "Xata"; the other
        // three modes must leave the file alone.
        EXPECT_EQ(file.Write("X", 1), c.inMemory || c.readOnly ? 0u : 1u);
        file.Close();
        EXPECT_EQ(kytest::ReadText(path), c.inMemory || c.readOnly ? "data" : "Xata");
        // An empty file opens unless it would be read into memory.
        path = Make("empty.txt", "");
        // The same holder is opened again after Close, now on an empty file.
        EXPECT_EQ(file.Open(path.c_str(), c.readOnly, c.buffered, OPEN_EXISTING), !c.inMemory);
    }
    // A buffered open that creates its file for writing.
    const std::string created = m_dir / "created.txt";
    CStdFile out;
    ASSERT_TRUE(out.Open(created.c_str(), false, true, CREATE_ALWAYS));
    // Four bytes, because the line feed is written as two.
    EXPECT_EQ(out.WriteText("A\nB"), 4u);
    out.Close();
    EXPECT_EQ(kytest::ReadText(created), "A\r\nB");
}

TEST_F(CStdFileTest, OpenHolderRefusesSecondOpenAndKeepsFirst) {
    std::string first = Make("first.txt", "one");
    std::string second = Make("second.txt", "two");
    for (bool buffered : {false, true}) {
        CStdFile file;
        ASSERT_TRUE(file.Open(first.c_str(), true, buffered, OPEN_EXISTING));
        EXPECT_FALSE(file.Open(second.c_str(), true, buffered, OPEN_EXISTING));
        // Asking for the other variant must be refused as well; otherwise the holder would drop
        // the file it has open.
        EXPECT_FALSE(file.Open(second.c_str(), true, !buffered, OPEN_EXISTING));
        char buf[8] = {};
        // Reading "one" shows that the refused opens neither replaced the file nor moved its
        // position. One byte of the zeroed buffer is left over as terminator.
        EXPECT_EQ(file.Read(buf, 7), 3u);
        EXPECT_STREQ(buf, "one");
    }
    // Each variant refuses a second open by itself, without the holder's help.
    CStdFileHandle handle;
    ASSERT_TRUE(handle.Open(first.c_str(), true, OPEN_EXISTING));
    EXPECT_FALSE(handle.Open(second.c_str(), true, OPEN_EXISTING));
    CStdFileBuffer buffer;
    ASSERT_TRUE(buffer.Open(first.c_str()));
    EXPECT_FALSE(buffer.Open(second.c_str()));
    EXPECT_EQ(buffer.GetSize(), 3u);
}

TEST_F(CStdFileTest, OpensThroughBackslashPathsInAnyCase) {
    ASSERT_EQ(mkdir((m_dir / "Data").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((m_dir / "Data/Scripts").c_str(), 0755), 0);
    Make("Data/Scripts/Main.DLG", "line one\r\nline two\r\n");
    std::string odd = m_dir.Path() + "\\DATA\\scripts\\main.dlg";
    for (bool buffered : {false, true}) {
        CStdFile file;
        ASSERT_TRUE(file.Open(odd.c_str(), true, buffered, OPEN_EXISTING)) << buffered;
        char buf[32];
        // The number is not checked because it depends on the variant: 10 with the line end for
        // the direct one, 8 without it for the buffered one.
        file.ReadLine(buf, sizeof buf);
        EXPECT_STREQ(buf, "line one");
    }
    // A new file lands in the existing folder, whatever case the path gives it.
    std::string created = m_dir.Path() + "\\data\\SCRIPTS\\New.bin";
    CStdFile out;
    ASSERT_TRUE(out.Open(created.c_str(), false, false, CREATE_ALWAYS));
    EXPECT_EQ(out.Write("abc", 3), 3u);
    out.Close();
    // The file is looked up by the folders' real spelling, which shows that no folder was added in
    // the spelling of the request.
    EXPECT_EQ(kytest::ReadText(m_dir / "Data/Scripts/New.bin"), "abc");
}

TEST_F(CStdFileTest, CreationDispositions) {
    // With `exists` the file holds "old" before the open. Afterwards "old" means it was left
    // alone, and an empty text that it was created or emptied.
    struct Case {
        const char* label;
        bool exists;
        bool readOnly;
        uint32_t disposition;
        bool opens;
        std::string contentAfter; // "-" when no file should exist
    };
    // A read-only open behaves as OPEN_EXISTING whatever disposition is passed: CREATE_ALWAYS then
    // neither creates a missing file nor empties an existing one. A number outside the known
    // dispositions is refused and leaves the disk as it was.
    const std::vector<Case> cases = {
        {"create new, missing", false, false, CREATE_NEW, true, ""},
        {"create new, existing", true, false, CREATE_NEW, false, "old"},
        {"create always, missing", false, false, CREATE_ALWAYS, true, ""},
        {"create always, existing truncates", true, false, CREATE_ALWAYS, true, ""},
        {"open existing, missing", false, false, OPEN_EXISTING, false, "-"},
        {"open existing, existing", true, false, OPEN_EXISTING, true, "old"},
        {"open always, missing", false, false, OPEN_ALWAYS, true, ""},
        {"open always, existing keeps", true, false, OPEN_ALWAYS, true, "old"},
        {"truncate existing, missing", false, false, TRUNCATE_EXISTING, false, "-"},
        {"truncate existing, existing", true, false, TRUNCATE_EXISTING, true, ""},
        {"read-only ignores create always, missing", false, true, CREATE_ALWAYS, false, "-"},
        {"read-only ignores create always, existing", true, true, CREATE_ALWAYS, true, "old"},
        {"unknown disposition 0", true, false, 0, false, "old"},
        {"unknown disposition 6", false, false, 6, false, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = m_dir / "disp.bin";
        // Removes what the previous case left, since the cases share one name and half of their
        // meaning is whether the file exists.
        std::remove(path.c_str());
        if (c.exists) Make("disp.bin", "old");
        CStdFileHandle file;
        EXPECT_EQ(file.Open(path.c_str(), c.readOnly, c.disposition), c.opens);
        EXPECT_EQ(file.IsOpen(), c.opens);
        EXPECT_EQ(file.GetHandle() >= 0, c.opens);
        // Also runs after a refused open, where there is nothing to close.
        file.Close();
        if (c.contentAfter == "-")
            EXPECT_FALSE(kytest::PathExists(path));
        else
            EXPECT_EQ(kytest::ReadText(path), c.contentAfter);
    }
}

TEST_F(CStdFileTest, RefusesFoldersAndMissingNames) {
    ASSERT_EQ(mkdir((m_dir / "Folder").c_str(), 0755), 0);
    CStdFile file;
    EXPECT_FALSE(file.Open((m_dir / "Folder").c_str(), true, false, OPEN_EXISTING));
    EXPECT_FALSE(file.Open((m_dir / "Folder").c_str(), true, true, OPEN_EXISTING));
    // OPEN_ALWAYS may create a missing file, but an existing folder of that name must still be
    // refused.
    EXPECT_FALSE(file.Open((m_dir / "Folder").c_str(), false, false, OPEN_ALWAYS));
    EXPECT_FALSE(file.Open(nullptr, true, false, OPEN_EXISTING));
    EXPECT_FALSE(file.Open("", false, false, CREATE_ALWAYS));
    EXPECT_FALSE(file.Open((m_dir / "missing").c_str(), true, true, OPEN_EXISTING));
}

// Whether a forked process of this program can open the file for writing.
bool OtherProcessOpensForWriting(const std::string& path) {
    // The child tries the open and reports through its exit code, 0 for success. The parent waits
    // for it, so a file the child did open is released again before this function returns.
    const pid_t child = fork();
    if (child == 0) {
        CStdFileHandle file;
        // _exit skips the exit handlers and the flushing of streams copied from the parent, which
        // would otherwise repeat the test program's output.
        _exit(file.Open(path.c_str(), false, OPEN_EXISTING) ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        // One caller expects false, so a fork or wait that went wrong must be recorded as a
        // failure of its own and not pass for a refused open.
        ADD_FAILURE() << "the other process did not run";
        return false;
    }
    return WEXITSTATUS(status) == 0;
}

// The writer stays open through the first part, so the file's text is checked without a close and
// must already hold what Write reported.
TEST_F(CStdFileTest, AFileOpenForWritingIsReadByOthersButNotWritten) {
    std::string path = m_dir / "shared.bin";
    CStdFile writer;
    ASSERT_TRUE(writer.Open(path.c_str(), false, false, CREATE_ALWAYS));
    ASSERT_EQ(writer.Write("12345", 5), 5u);

    // A second writer is refused whatever it asks for, and empties nothing.
    for (uint32_t disposition : {CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS, TRUNCATE_EXISTING}) {
        SCOPED_TRACE(disposition);
        CStdFile second;
        // CREATE_ALWAYS and TRUNCATE_EXISTING are the telling cases: the refusal has to come
        // before the file is emptied, or "12345" would be lost.
        EXPECT_FALSE(second.Open(path.c_str(), false, false, disposition));
        EXPECT_FALSE(second.IsOpen());
        EXPECT_EQ(kytest::ReadText(path), "12345");
    }
    EXPECT_FALSE(OtherProcessOpensForWriting(path));

    // Readers of both kinds read it meanwhile, and the writer goes on writing.
    for (bool buffered : {false, true}) {
        CStdFile reader;
        ASSERT_TRUE(reader.Open(path.c_str(), true, buffered, OPEN_EXISTING)) << buffered;
        char buf[8] = {};
        EXPECT_EQ(reader.Read(buf, 8), 5u);
        EXPECT_STREQ(buf, "12345");
    }
    // The new bytes land behind the first five, so the readers have not moved the writer's
    // position.
    EXPECT_EQ(writer.Write("67", 2), 2u);
    EXPECT_EQ(kytest::ReadText(path), "1234567");

    // Once the writer has closed, the next one gets the file.
    writer.Close();
    // The child has ended when this returns, so its own hold on the file cannot block the open
    // that follows.
    EXPECT_TRUE(OtherProcessOpensForWriting(path));
    CStdFileHandle next;
    EXPECT_TRUE(next.Open(path.c_str(), false, OPEN_EXISTING));
}

TEST_F(CStdFileTest, ReadOnlyOpenSharesWithAWriter) {
    std::string path = m_dir / "shared.bin";
    CStdFile writer;
    ASSERT_TRUE(writer.Open(path.c_str(), false, false, CREATE_ALWAYS));
    ASSERT_EQ(writer.Write("12345", 5), 5u);
    CStdFile reader;
    // The reader opens while the writer still holds the file, so it must see the five bytes before
    // any close.
    ASSERT_TRUE(reader.Open(path.c_str(), true, false, OPEN_EXISTING));
    // Reading a file removed by its writer still works on the open handle.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    char buf[8] = {};
    EXPECT_EQ(reader.Read(buf, 8), 5u);
    EXPECT_STREQ(buf, "12345");
}

TEST_F(CStdFileTest, DirectSeekTellSizeAndShortRead) {
    std::string path = m_dir / "seek.bin";
    CStdFile file;
    ASSERT_TRUE(file.Open(path.c_str(), false, false, CREATE_ALWAYS));
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    EXPECT_EQ(file.Tell(), 10u);
    EXPECT_EQ(file.GetSize(), 10u);
    // The end is judged by the position alone: after ten bytes are written it equals the size, and
    // no failed read is needed.
    EXPECT_TRUE(file.IsEof());
    file.Seek(2, FILE_BEGIN);
    EXPECT_EQ(file.Tell(), 2u);
    file.Seek(3, FILE_CURRENT);
    EXPECT_EQ(file.Tell(), 5u);
    file.Seek(-4, FILE_END);
    EXPECT_EQ(file.Tell(), 6u);
    file.Seek(-100, FILE_CURRENT); // refused: the position stays
    EXPECT_EQ(file.Tell(), 6u);
    file.Seek(0, 7); // unknown method
    EXPECT_EQ(file.Tell(), 6u);
    char buf[16] = {};
    // Sixteen bytes are asked for at offset 6 of 10, so the four that are left arrive and the next
    // read gives 0.
    EXPECT_EQ(file.Read(buf, 16), 4u);
    EXPECT_STREQ(buf, "6789");
    EXPECT_EQ(file.Read(buf, 16), 0u);
    EXPECT_EQ(file.Read(nullptr, 16), 0u);
}

TEST_F(CStdFileTest, BufferedReadAndSeekHaveTheUsualMeaning) {
    std::string path = Make("buf.bin", "0123456789");
    CStdFileBuffer file;
    ASSERT_TRUE(file.Open(path.c_str()));
    char buf[16] = {};
    EXPECT_EQ(file.Read(buf, 3), 3u);
    EXPECT_STREQ(buf, "012");
    EXPECT_EQ(file.Tell(), 3u);

    // Each row starts where the one before ended, so their order matters: from 4, two forward give
    // 6, one back gives 5, and three before the end of ten bytes give 7. A target outside the file
    // moves to the nearer end, whereas the direct variant stays put when asked to go before the
    // start.
    struct Case {
        int32_t distance;
        int method;
        uint32_t tell;
    };
    const std::vector<Case> cases = {
        {4, FILE_BEGIN, 4},     {2, FILE_CURRENT, 6}, {-1, FILE_CURRENT, 5},
        {-3, FILE_END, 7},      {0, FILE_END, 10},    {5, FILE_END, 10}, // clamped to the end
        {-50, FILE_CURRENT, 0},                                          // clamped to the start
        {50, FILE_BEGIN, 10},   {3, 9, 10},                              // unknown method: no move
    };
    for (const Case& c : cases) {
        file.Seek(c.distance, c.method);
        EXPECT_EQ(file.Tell(), c.tell) << c.distance << "/" << c.method;
    }
    file.Seek(8, FILE_BEGIN);
    // Without the clearing, the '2' of the first read would follow the two new bytes and the text
    // would compare as "892".
    std::fill(std::begin(buf), std::end(buf), 0);
    EXPECT_EQ(file.Read(buf, 16), 2u);
    EXPECT_STREQ(buf, "89");
    EXPECT_TRUE(file.IsEof());
    EXPECT_EQ(file.Read(buf, 16), 0u);
}

TEST_F(CStdFileTest, ClosedHolderAnswersNothing) {
    std::string path = Make("c.txt", "abc\n");
    CStdFile file;
    // Asks a closed holder for everything and expects neutral answers and an untouched buffer. It
    // runs on a new holder and again after each way of closing, since the two must look the same
    // from outside.
    auto checkClosed = [&] {
        char buf[8] = "keep";
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.Tell(), 0u);
        EXPECT_EQ(file.GetSize(), 0u);
        // Closed counts as end of file, so a loop that reads until the end stops.
        EXPECT_TRUE(file.IsEof());
        EXPECT_EQ(file.Read(buf, 8), 0u);
        EXPECT_EQ(file.Write(buf, 8), 0u);
        EXPECT_EQ(file.WriteText("x"), 0u);
        EXPECT_EQ(file.ReadLine(buf, 8), 0);
        EXPECT_STREQ(buf, "keep");
        EXPECT_EQ(file.GetHandle(), -1);
        // Seek returns nothing; the check is that the call does no harm.
        file.Seek(1, FILE_BEGIN);
    };
    checkClosed();
    // Closing without dropping the implementation leaves the holder closed but reusable.
    ASSERT_TRUE(file.Open(path.c_str(), true, false, OPEN_EXISTING));
    EXPECT_GE(file.GetHandle(), 0);
    file.CloseFile();
    checkClosed();
    // After CloseFile the holder also accepts the other variant, so the one used before does not
    // bind the next open.
    ASSERT_TRUE(file.Open(path.c_str(), true, true, OPEN_EXISTING));
    EXPECT_EQ(file.GetSize(), 4u);
    file.Close();
    checkClosed();
    file.CloseFile(); // nothing held: no effect
    checkClosed();
}

} // namespace
