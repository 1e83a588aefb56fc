// The file stream environment: the header and its cases, the bytes of every field kind, the checks
// a stored file gets on reading, records and streams, and identifier translation.
#include "ScenTestFixture.h"

#include "KyBase/KyRandom.h"
#include "KyFile/CStdFile.h"
#include "PlatformBase/KyByteOrder.h"
#include "ScenLib/CNorStreamEnvFile.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioFileHeader.h"
#include "ScenLib/ScenarioText.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/mman.h>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

using namespace scentest;

namespace {

// The refusal text for a read that runs past the end of the file and for a stored length that is
// negative, larger than the caller's buffer or lacking the closing zero. The tests compare it
// whole, so a change of its wording shows in them.
constexpr char kReadError[] = "CNorStreamEnvFile::ReadFile: Reading from file";

// The helpers share one default path, so a test that calls ReadError or Written several times
// replaces the same file on every call. Only a test that needs two files side by side passes its
// own name to Path.
class StreamEnvFileTest : public ::testing::Test {
protected:
    std::string Path(const char* name = "test.sg") const { return m_dir / name; }

    // A save of ScenarioId() with `block` whose object section is `objects`.
    std::vector<uint8_t> File(const std::vector<uint8_t>& objects, const SaveSummary& block = SaveSummary(),
                              const std::vector<uint8_t>& serverData = {}) const {
        // The order is fixed: header, server data, object section. Nothing here sets the length of
        // the server data in the block, so a caller that passes serverData has to call
        // SetServerDataLength with its size first, or a reader would look for the objects at the
        // wrong place.
        std::vector<uint8_t> file = HeaderBytes(ScenarioId(), block);
        file.insert(file.end(), serverData.begin(), serverData.end());
        file.insert(file.end(), objects.begin(), objects.end());
        return file;
    }
    // Writes `fields` as the object section of a save and reads them through `read`.
    std::string ReadError(const std::vector<uint8_t>& fields,
                          const std::function<void(INorvastStream&)>& read) {
        // Returns the error text of the read, or the empty string when it went through, which is
        // why the tests compare with "" for success. The expectations inside `read` run as part of
        // the call, so a test checks values and error in one go.
        kytest::WriteBytes(Path(), File(fields));
        return ErrorOf([&] { ReadFields(Path(), read); });
    }
    // Cuts the header off the stored file, so that what comes back is the field bytes alone and
    // can be compared directly with a Bytes sequence built by hand.
    std::vector<uint8_t> Written(const std::function<void(INorvastStream&)>& write) {
        WriteFields(Path(), write);
        return Tail(kytest::ReadBytes(Path()), kScenarioFileHeaderSize);
    }

    kytest::TempDir m_dir;
};

// An empty object map's section: its count field holding 0.
std::vector<uint8_t> EmptyObjects() {
    return Bytes().IntField("S001OB0000", 0).Get();
}

} // namespace

TEST_F(StreamEnvFileTest, HeaderBytesAndTheCasesOfItsReader) {
    SaveSummary block;
    block.SetText(SaveSummary::kName, SaveSummary::kNameSize, "Name");
    auto generatorBytes = [](const std::vector<uint8_t>& h) {
        // Bytes 31 to 41 of the header are the generator's eleven: four for the seed and seven for
        // the count of draws. They follow 16 bytes of magic, 4 of version and 11 of identifier
        // text.
        return std::vector<uint8_t>(h.begin() + 31, h.begin() + 42);
    };
    // The modulo generator's start state leaves zeros, any other its seed and its draws.
    SetRandomModuloState({});
    EXPECT_EQ(generatorBytes(HeaderBytes(ScenarioId(), block)), std::vector<uint8_t>(11, 0));
    // The values are chosen so that the stored bytes count upwards. In little-endian order the
    // seed 0x04030201 gives 1, 2, 3, 4 and the draws 0x0B0A0908070605 give 5 to 11, so a swapped
    // or shifted byte shows at once.
    const RandomModuloState written{0x04030201u, 0x0B0A0908070605u};
    SetRandomModuloState(written);
    const std::vector<uint8_t> header = HeaderBytes(ScenarioId(), block);
    ASSERT_EQ(header.size(), 2743u);
    // The initializer names seven letters and the language fills the other nine bytes with zeros.
    // Comparing 16 bytes therefore checks the padding too, and the case "magic without its zero"
    // below changes the first byte of that padding, at index 7.
    const uint8_t magic[16] = {'N', 'o', 'r', 'F', 'i', 'l', 'e'};
    EXPECT_EQ(std::memcmp(header.data(), magic, 16), 0);
    EXPECT_EQ(ky::GetLe32(header.data() + 16), 35u);
    // Eleven bytes are compared, the ten characters and the zero behind them, because the header
    // keeps the identifier as terminated text.
    EXPECT_EQ(std::memcmp(header.data() + 20, "S001SC0000", 11), 0);
    EXPECT_EQ(generatorBytes(header), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(std::memcmp(header.data() + 42, block.Data(), SaveSummary::kSize), 0);

    // One variation of a good file. The edit works in place on a freshly built copy, so a case
    // differs from an accepted file only in what its edit touches, and a refusal can be put down
    // to that change.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> edit;
        bool accepted;
        RandomModuloState modulo = {0x04030201u, 0x0B0A0908070605u}; // read when accepted
    };
    // Builds an edit that overwrites the version at offset 16. The inner lambda captures v by
    // value because it runs long after this call has returned. The cases place the border between
    // 30, refused, and 31, with no upper limit up to 4294967295.
    auto version = [](uint32_t v) { return [v](std::vector<uint8_t>& f) { ky::PutLe32(f.data() + 16, v); }; };
    const std::vector<Case> cases = {
        {"as written", [](std::vector<uint8_t>&) {}, true},
        {"version 30", version(30), false},
        {"version 0", version(0), false},
        {"version 31", version(31), true},
        {"version 4294967295", version(4294967295u), true},
        {"magic", [](std::vector<uint8_t>& f) { f[3] = 'f'; }, false},
        {"magic without its zero", [](std::vector<uint8_t>& f) { f[7] = 'X'; }, false},
        {"identifier text", [](std::vector<uint8_t>& f) { std::memcpy(f.data() + 20, "S001ZZ0000", 10); },
         false},
        {"invalid identifier", [](std::vector<uint8_t>& f) { std::memcpy(f.data() + 20, "INVALID-ID", 10); },
         false},
        {"the generator's largest state",
         [](std::vector<uint8_t>& f) { std::memset(f.data() + 31, 0xFF, 11); },
         true,
         {0xFFFFFFFFu, 0xFFFFFFFFFFFFFFu}},
        {"the generator's start state",
         [](std::vector<uint8_t>& f) { std::memset(f.data() + 31, 0, 11); },
         true,
         {}},
        {"data length negative", [](std::vector<uint8_t>& f) { ky::PutLe32(f.data() + 2739, 0xFFFFFFFFu); },
         false},
        {"data length beyond the file",
         [](std::vector<uint8_t>& f) {
             // The data length is the last four bytes of the header, at 2739. The size less 2743
             // is what lies behind the header, so one more than that points a single byte past the
             // end of the file.
             ky::PutLe32(f.data() + 2739, static_cast<uint32_t>(f.size() - 2743 + 1));
         },
         false},
        {"data length to the end",
         [](std::vector<uint8_t>& f) {
             // Here the server data takes up everything behind the header and leaves no object
             // section. The file is still accepted, since neither reading the header nor opening
             // the environment asks for objects.
             ky::PutLe32(f.data() + 2739, static_cast<uint32_t>(f.size() - 2743));
         },
         true},
        {"truncated header", [](std::vector<uint8_t>& f) { f.resize(2742); }, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = File(EmptyObjects(), block);
        c.edit(file);
        kytest::WriteBytes(Path(), file);
        CNorvastID id;
        SaveSummary read;
        uint32_t fileVersion = 0;
        // A state that none of the cases stores. An accepted file has to replace it, and a refused
        // one has to leave it as it is, so both outcomes can be told apart.
        RandomModuloState modulo{1, 2};
        EXPECT_EQ(ReadScenarioFileHeader(Path().c_str(), &id, &read, nullptr, &fileVersion, &modulo),
                  c.accepted)
            << c.what;
        if (c.accepted) {
            EXPECT_EQ(id, ScenarioId()) << c.what;
            EXPECT_EQ(read.GetName(), b_s("Name")) << c.what;
            // The expected version is taken from the edited bytes and not from the constant 35, so
            // the cases with version 31 and 4294967295 check that the stored number is handed out
            // unchanged.
            EXPECT_EQ(fileVersion, ky::GetLe32(file.data() + 16)) << c.what;
            EXPECT_EQ(modulo, c.modulo) << c.what;
        } else {
            EXPECT_EQ(id, CNorvastID()) << c.what << ": the out arguments stay as they were";
            EXPECT_EQ(fileVersion, 0u) << c.what;
            EXPECT_EQ(modulo, (RandomModuloState{1, 2})) << c.what;
        }
        // The environment refuses the same files, and gives the generator's state of those it reads.
        CNorStreamEnvFile env(Path().c_str(), ScenarioId());
        EXPECT_EQ(env.GetErrors() == nullptr, c.accepted) << c.what;
        EXPECT_EQ(env.GetSavedModuloState(), c.accepted ? c.modulo : RandomModuloState()) << c.what;
    }

    // A count of draws beyond the header's 56 bits cannot be written.
    SetRandomModuloState({7, uint64_t{1} << 56});
    CStdFile out;
    ASSERT_TRUE(out.Open(Path("w.sg").c_str(), false, false, CREATE_ALWAYS));
    EXPECT_FALSE(WriteScenarioFileHeader(out, ScenarioId(), block, nullptr));
    // A size of 0 shows that the refusal comes before the first byte is written. A check made
    // later would leave part of a header in the file.
    EXPECT_EQ(out.GetSize(), 0u);
    out.Close();
    // The generator's state lives outside the fixture, so it is put back to its start state here.
    // Otherwise the seed 7 and a count that cannot be written would still be in force for any
    // header written afterwards in this process.
    SetRandomModuloState({});
}

TEST_F(StreamEnvFileTest, ServerDataComesAsAStreamAndObjectsFollowIt) {
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7};
    SaveSummary block;
    // The block has to state the length itself. The reader takes the 7 from here to know how many
    // bytes belong to the server data and where the objects begin.
    block.SetServerDataLength(static_cast<int32_t>(data.size()));
    const std::vector<uint8_t> file = File(EmptyObjects(), block, data);
    kytest::WriteBytes(Path(), file);

    std::unique_ptr<CStreamBits> stream;
    // The caller passes null for the identifier, the block and the version, which the function
    // accepts. Only the stream is asked for.
    ASSERT_TRUE(ReadScenarioFileHeader(Path().c_str(), nullptr, nullptr, &stream, nullptr));
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(stream->IsReading());
    EXPECT_EQ(stream->GetPosition(), 0);
    // This has to be an ASSERT, because the next line reads seven bytes through the stream's raw
    // pointer and would run past a shorter buffer.
    ASSERT_EQ(stream->GetSize(), 7);
    EXPECT_EQ(std::vector<uint8_t>(stream->GetData(), stream->GetData() + 7), data);

    // Not asked for, the data is skipped all the same: the objects start at 2743 + n.
    CNorvastScenarioMap map(ScenarioId());
    std::string errors;
    // Loading would fail if the seven bytes were not skipped: the reader would meet the values 1,
    // 2, 3 where it expects the name of the count field of the object map.
    EXPECT_TRUE(LoadMap(map, Path(), &errors)) << errors;

    // Without server data no stream is made.
    kytest::WriteBytes(Path(), File(EmptyObjects()));
    std::unique_ptr<CStreamBits> none;
    ASSERT_TRUE(ReadScenarioFileHeader(Path().c_str(), nullptr, nullptr, &none, nullptr));
    EXPECT_EQ(none, nullptr);

    // The writer refuses a block whose length does not match the data given.
    CStdFile out;
    ASSERT_TRUE(out.Open(Path("w.sg").c_str(), false, false, CREATE_ALWAYS));
    CStreamBits written;
    ASSERT_TRUE(written.Stream(const_cast<uint8_t*>(data.data()), 7));
    // A default block states a length of 0 while the stream holds 7 bytes, so the two contradict
    // each other. The next call gives the block with length 7 and passes, which shows that the
    // stream itself was not the reason.
    EXPECT_FALSE(WriteScenarioFileHeader(out, ScenarioId(), SaveSummary(), &written));
    EXPECT_TRUE(WriteScenarioFileHeader(out, ScenarioId(), block, &written));
    EXPECT_FALSE(WriteScenarioFileHeader(out, CNorvastID::MakeInvalid(), SaveSummary(), nullptr));
    out.Close();
    // All three calls wrote to the same open file. That exactly the seven data bytes follow one
    // header also proves that the two refused calls, one before and one after the good one, added
    // nothing.
    EXPECT_EQ(Tail(kytest::ReadBytes(Path("w.sg")), 2743), data);
}

// The second form reads a scenario that starts inside a larger file (a member of a package).
TEST_F(StreamEnvFileTest, HeaderFromADescriptorAtTheStartOfAMember) {
    const std::vector<uint8_t> data = {9, 8, 7};
    SaveSummary block;
    block.SetServerDataLength(3);
    // A hundred bytes that are no header come before the member. A reader that went back to offset
    // 0 of the file, instead of starting where the descriptor stands, would meet 0xAB in place of
    // the magic and fail.
    std::vector<uint8_t> file(100, 0xAB);
    const std::vector<uint8_t> member = File(EmptyObjects(), block, data);
    file.insert(file.end(), member.begin(), member.end());
    kytest::WriteBytes(Path(), file);

    const int fd = ::open(Path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The function reads from the descriptor's current position, so the caller has to seek to the
    // member first. It is given no offset, only the size.
    ASSERT_EQ(::lseek(fd, 100, SEEK_SET), 100);
    CNorvastID id;
    std::unique_ptr<CStreamBits> stream;
    EXPECT_TRUE(ReadScenarioFileHeaderFrom(fd, member.size(), &id, nullptr, &stream, nullptr));
    EXPECT_EQ(id, ScenarioId());
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(stream->GetData(), stream->GetData() + 3), data);
    // On success the descriptor stands right behind the server data, at 100 + 2743 + 3 = 2846,
    // which is where the object section starts. A caller can go on reading from there without
    // another seek.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(100 + 2743 + 3));

    // The member's size bounds the data length, whatever follows the member in the file.
    ASSERT_EQ(::lseek(fd, 100, SEEK_SET), 100);
    // The header states 3 bytes of data but the size given leaves only 2 behind the header. The
    // file itself has enough bytes, so only the check against the size can refuse this.
    EXPECT_FALSE(ReadScenarioFileHeaderFrom(fd, 2743 + 2, &id, nullptr, nullptr, nullptr));
    ::close(fd);
}

TEST_F(StreamEnvFileTest, OpeningErrorsShowInTheErrorText) {
    // The environment's own error text ends in a newline, unlike the messages that ErrorOf returns
    // in the other tests. Code that compares or joins the two has to allow for this.
    const std::string expected = "StreamFile: Error opening file '" + Path("missing.sg") + "'\n";
    CNorStreamEnvFile missing(Path("missing.sg").c_str(), ScenarioId());
    ASSERT_NE(missing.GetErrors(), nullptr);
    EXPECT_EQ(std::string(missing.GetErrors()), expected);
    // The mode follows from the constructor that was chosen and not from whether the file opened.
    // A failed environment still answers IsReading, so only GetErrors tells whether it can be
    // used.
    EXPECT_TRUE(missing.IsReading());
    EXPECT_EQ(missing.GetEnvType(), 1);

    // The header's scenario must be the one asked for.
    kytest::WriteBytes(Path(), File(EmptyObjects()));
    // The file holds scenario 1 and is opened as scenario 2. It opens and parses well, and the
    // mismatch of identifiers alone makes the error.
    CNorStreamEnvFile other(Path().c_str(), ScenarioId(2));
    EXPECT_NE(other.GetErrors(), nullptr);

    // A third argument of type SaveSummary selects the constructor for writing. Missing folders
    // are not created on the way: the failed open is reported through GetErrors, as for reading.
    CNorStreamEnvFile nowhere((m_dir / "no/such/folder/x.sg").c_str(), ScenarioId(), SaveSummary());
    EXPECT_NE(nowhere.GetErrors(), nullptr);
    EXPECT_TRUE(nowhere.IsWriting());
}

TEST_F(StreamEnvFileTest, BytesOfEachFieldKind) {
    // The fields are written in one record, and the expected bytes show that neither the record
    // nor the stream leaves a mark of its own: the section is the fields one after another, each a
    // name followed by its value.
    const std::vector<uint8_t> bytes = Written([](INorvastStream& s) {
        char empty[8] = "";
        s.StreamString("S", empty, sizeof empty);
        char text[8] = "ab";
        s.StreamString("T", text, sizeof text);
        int32_t i = -2;
        s.StreamInt("I", &i);
        // A byte is widened to a full four-byte number in the file, as IntField expects below,
        // while the bool that follows takes a single byte. A reader that treated both alike would
        // lose its place in the stream.
        uint8_t b = 200;
        s.StreamByte("B", &b);
        bool flag = true;
        s.StreamBool("F", &flag);
        uint8_t blob[3] = {7, 8, 9};
        int32_t length = 3;
        s.StreamBinary("X", blob, &length, 3);
        // A null data pointer is accepted as long as the length is 0. The length is still written,
        // so the field is present in the file and reads back as an empty blob.
        int32_t none = 0;
        s.StreamBinary("Y", nullptr, &none, 0);
        CNorvastID id = ObjectId(27, 0);
        s.StreamId("ID", &id);
        // An empty identifier is a value that can be stored, as the text G000000000, and it reads
        // back as empty. The invalid identifier is another matter and is refused on writing.
        CNorvastID emptyId;
        s.StreamId("E", &emptyId);
        CCurrency bank("G0012:R0001:Y0002:E0003:W0004");
        s.StreamCurrency("C", &bank);
        // Only the characters of the text go into the field. The identifier the text was made
        // with, ObjectId(30, 1), leaves no trace in the expected bytes.
        ScenarioText title(ObjectId(30, 1));
        title.SetText("Hi");
        s.StreamText("TX", &title);
    });
    const std::vector<uint8_t> expected = Bytes()
                                              .StrField("S", "")
                                              .StrField("T", "ab")
                                              .IntField("I", -2)
                                              .IntField("B", 200)
                                              .Name("F")
                                              .Byte(1)
                                              .Name("X")
                                              .Int(3)
                                              .Byte(7)
                                              .Byte(8)
                                              .Byte(9)
                                              .Name("Y")
                                              .Int(0)
                                              .StrField("ID", "S001IF0000")
                                              .StrField("E", "G000000000")
                                              .StrField("C", "G0012:R0001:Y0002:E0003:W0004")
                                              .StrField("TX", "Hi")
                                              .Get();
    EXPECT_EQ(bytes, expected);
}

// A text field holds at most the 255 characters a reader's buffer takes, and ends at the text's
// first zero.
TEST_F(StreamEnvFileTest, TextFieldHoldsWhatAReaderTakes) {
    // The lengths lie around the limit: 255 is kept whole, 256 loses one character and 300 loses
    // 45. The last text is built with an explicit length of 5, since a constructor from the bare
    // literal would stop at the embedded zero.
    const struct {
        std::string text;
        std::string stored;
    } cases[] = {
        {"", ""},
        {std::string(255, 'b'), std::string(255, 'b')},
        {std::string(256, 'c'), std::string(255, 'c')},
        {std::string(300, 'a'), std::string(255, 'a')},
        {std::string("ab\0cd", 5), "ab"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = Written([&](INorvastStream& s) {
            ScenarioText text(ObjectId(30, 1));
            // The size is passed along with the pointer so that the characters behind the embedded
            // zero really get into the ScenarioText. It is then the field that ends the text at
            // "ab", and not the way it was set.
            text.SetText(b_s(c.text.data(), c.text.size()));
            s.StreamText("TX", &text);
        });
        EXPECT_EQ(bytes, Bytes().StrField("TX", c.stored.c_str()).Get()) << c.text.size();
    }
}

// The fields of a save reach the file whole and in order whatever their sizes: short ones filling
// the write buffer many times over, values longer than it, and two saves written at once by one
// thread, each into its own file.
TEST_F(StreamEnvFileTest, FieldsOfEverySizeReachTheFileInOrder) {
    // At 300 KiB the blob is longer than one 256 KiB block of the save, so its largest piece
    // cannot be collected in a single block.
    std::vector<uint8_t> blob(300 * 1024);
    // With i * 7 alone the pattern would repeat after 256 bytes. Adding i / 256 moves each such
    // run on by one: byte 0 is 0 and byte 256 is 1. A piece written 256 bytes out of place
    // therefore gives different bytes.
    for (size_t i = 0; i < blob.size(); ++i)
        blob[i] = static_cast<uint8_t>(i * 7 + i / 256);
    // The shift is added to the numbers, so that the output of two saves differs. Without it,
    // fields that ended up in the wrong file could not be told from the right ones.
    const auto write = [&](INorvastStream& s, int shift) {
        for (int32_t i = 0; i < 30000; ++i) {
            int32_t value = i + shift;
            s.StreamInt(i % 2 ? "COUNT" : "N", &value);
        }
        // The value of 256 KiB less 3 bytes would fit a block by itself but not together with its
        // name and its four-byte length. The last one exceeds a block alone, and the first three
        // are smaller.
        for (int32_t length : {1, 17, 64 * 1024, 256 * 1024 - 3, 300 * 1024}) {
            s.StreamBinary("X", blob.data(), &length, length);
            // The identifier's counter has four hex digits, so the length is cut to 16 bits: 64
            // KiB gives 0 and 300 KiB, which is 0x4B000, gives 0xB000. This short field right
            // behind the blob shows that writing goes on at the correct place after a large value.
            CNorvastID id = ObjectId(27, length & 0xFFFF);
            s.StreamId("ID", &id);
        }
    };
    const auto expected = [&](int shift) {
        Bytes bytes;
        for (int32_t i = 0; i < 30000; ++i)
            bytes.IntField(i % 2 ? "COUNT" : "N", i + shift);
        for (int32_t length : {1, 17, 64 * 1024, 256 * 1024 - 3, 300 * 1024}) {
            bytes.Name("X").Int(length).Raw(blob.data(), static_cast<size_t>(length));
            char text[CNorvastID::kTextSize];
            bytes.StrField("ID", ObjectId(27, length & 0xFFFF).ToString(text));
        }
        return bytes.Get();
    };
    EXPECT_EQ(Written([&](INorvastStream& s) { write(s, 0); }), expected(0));

    // The second save starts and ends while the first one is open.
    const std::string outer = Path("outer.sg");
    {
        // This save uses its own path, because Written below creates its file at the default one.
        // The block around it ends before the file is read, and the explicit Close gives the save
        // its final name.
        CNorStreamEnvFile env(outer.c_str(), ScenarioId(), SaveSummary());
        StreamOpener opener(&env, "STest.dbf", CStreamKeys());
        opener->BegRecord();
        write(*opener, 5);
        // A complete save is written and checked here between two runs of fields of the outer one.
        // If the environments shared a buffer, the fields with shift 9 would turn up among those
        // with 5 and 6, or be missing from their own file.
        EXPECT_EQ(Written([&](INorvastStream& s) { write(s, 9); }), expected(9));
        write(*opener, 6);
        opener->EndRecord();
        opener.Close();
        ASSERT_TRUE(env.Close()) << env.GetErrors();
    }
    std::vector<uint8_t> both = expected(5);
    const std::vector<uint8_t> second = expected(6);
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(Tail(kytest::ReadBytes(outer), kScenarioFileHeaderSize), both);
}

// Each kind of short field, with names of 1 to 20 characters, written over more than two of the
// save's 256 KiB blocks: the field that meets a block's end lands at every offset, and the file
// holds every field whole and in order.
TEST_F(StreamEnvFileTest, ShortFieldsOfEveryKindCrossTheBlocksWhole) {
    constexpr char kNames[] = "ABCDEFGHIJKLMNOPQRST";
    constexpr int32_t kFields = 60000;
    // The name has i % 20 + 1 characters, so i = 0 gives "A" and i = 19 the whole alphabet piece.
    // The pointer returned belongs to the string passed in and is valid only until that string is
    // assigned again.
    const auto nameOf = [&](int32_t i, std::string& name) -> const char* {
        name.assign(kNames, static_cast<size_t>(i % 20 + 1));
        return name.c_str();
    };
    enum Kind { kInt, kByte, kBool, kId, kString, kText };
    for (Kind kind : {kInt, kByte, kBool, kId, kString, kText}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Bytes expected;
        std::string name;
        for (int32_t i = 0; i < kFields; ++i) {
            const char* n = nameOf(i, name);
            char text[CNorvastID::kTextSize];
            // The length of the value runs from 0 to 22 and that of the name from 1 to 20. As 20
            // and 23 share no factor, the pairs repeat only after 460 fields, which gives the text
            // fields many different sizes.
            const std::string value(static_cast<size_t>(i % 23), static_cast<char>('a' + i % 26));
            switch (kind) {
            case kInt:
                // The factor spreads the numbers over all four bytes, starting at -5. The largest,
                // 59999 * 7919 - 5, is about 475 million and stays within an int32_t.
                expected.IntField(n, i * 7919 - 5);
                break;
            case kByte:
                expected.IntField(n, i & 0xFF);
                break;
            case kBool:
                expected.Name(n).Byte(i % 3 == 0 ? 1 : 0);
                break;
            case kId:
                expected.StrField(n, ObjectId(27, i & 0xFFFF).ToString(text));
                break;
            case kString:
            case kText:
                expected.StrField(n, value.c_str());
                break;
            }
        }
        // Guards the test's own premise, that the output spans more than two blocks. The bool
        // fields are the shortest: names average 10.5 characters, so 60000 fields with one value
        // byte come to at least 690000 bytes, above the 524288 required. Lowering kFields could
        // break this.
        ASSERT_GT(expected.Get().size(), 2u * 256 * 1024);
        const std::vector<uint8_t> written = Written([&](INorvastStream& s) {
            std::string fieldName;
            for (int32_t i = 0; i < kFields; ++i) {
                const char* n = nameOf(i, fieldName);
                int32_t number = i * 7919 - 5;
                uint8_t byte = static_cast<uint8_t>(i & 0xFF);
                bool truth = i % 3 == 0;
                CNorvastID id = ObjectId(27, i & 0xFFFF);
                std::string value(static_cast<size_t>(i % 23), static_cast<char>('a' + i % 26));
                ScenarioText text(ObjectId(30, 1));
                switch (kind) {
                case kInt:
                    s.StreamInt(n, &number);
                    break;
                case kByte:
                    s.StreamByte(n, &byte);
                    break;
                case kBool:
                    s.StreamBool(n, &truth);
                    break;
                case kId:
                    s.StreamId(n, &id);
                    break;
                case kString:
                    // The capacity counts the closing zero, hence the size plus one. For i = 0 the
                    // value is empty and the capacity is 1.
                    s.StreamString(n, value.data(), static_cast<int32_t>(value.size()) + 1);
                    break;
                case kText:
                    text.SetText(value.c_str());
                    s.StreamText(n, &text);
                    break;
                }
            }
        });
        EXPECT_TRUE(written == expected.Get());
    }
}

TEST_F(StreamEnvFileTest, ValuesReadBack) {
    const std::vector<uint8_t> stored = Bytes()
                                            .IntField("S", 0) // a stored length of 0: the empty text
                                            .StrField("T", "ab")
                                            .IntField("B", 0x1FF) // the byte keeps the low 8 bits
                                            .Name("F")
                                            .Byte(2) // any byte but 0 is true
                                            .Name("X")
                                            .Int(2)
                                            .Byte(5)
                                            .Byte(6)
                                            .Name("N")
                                            .Int(-4) // a negative length reads no bytes
                                            .StrField("E", "G000000000")
                                            .StrField("C", "g0001:r0002:y0003:e0004:w0005")
                                            .Get();
    // The stream is read strictly in order, so the calls repeat the order of the stored fields. A
    // read that took too many or too few bytes would make the next field's name fail, and the
    // error text would no longer be empty.
    EXPECT_EQ(ReadError(stored,
                        [](INorvastStream& s) {
                            // The buffer starts with other text, so the check for "" shows that a
                            // stored length of 0 really clears it and does not merely leave it
                            // alone.
                            char text[8] = "junk";
                            s.StreamString("S", text, sizeof text);
                            EXPECT_STREQ(text, "");
                            s.StreamString("T", text, sizeof text);
                            EXPECT_STREQ(text, "ab");
                            uint8_t b = 0;
                            s.StreamByte("B", &b);
                            EXPECT_EQ(b, 0xFF);
                            bool flag = false;
                            s.StreamBool("F", &flag);
                            EXPECT_TRUE(flag);
                            uint8_t blob[4] = {};
                            // The length is an output when reading. The 99 must be replaced by the
                            // stored 2, while the room in the buffer comes from the last argument.
                            int32_t length = 99;
                            s.StreamBinary("X", blob, &length, 4);
                            EXPECT_EQ(length, 2);
                            EXPECT_EQ(blob[1], 6);
                            s.StreamBinary("N", blob, &length, 4);
                            // A negative length is handed to the caller as stored and is not
                            // turned into 0. Code that uses the length after such a read has to
                            // check its sign first.
                            EXPECT_EQ(length, -4);
                            CNorvastID id = ObjectId(27, 0);
                            s.StreamId("E", &id);
                            EXPECT_TRUE(id.IsEmpty());
                            CCurrency bank;
                            s.StreamCurrency("C", &bank);
                            // The stored text uses lower-case letters and is read all the same.
                            // The W part, 0005, is the white amount and the E part, 0004, the
                            // orange one.
                            EXPECT_EQ(bank.Get(CCurrency::kWhite), 5);
                            EXPECT_EQ(bank.Get(CCurrency::kOrange), 4);
                        }),
              "");
}

TEST_F(StreamEnvFileTest, StoredFilesThatAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stored;
        std::function<void(INorvastStream&)> read;
        std::string message;
    };
    auto readString = [](const char* name, int32_t capacity) {
        return [name, capacity](INorvastStream& s) {
            // The array is larger than any capacity the cases pass, 8 or 257. The limit under test
            // is thus the number given to StreamString, and a wrong result there cannot overrun
            // the stack.
            char buffer[300];
            s.StreamString(name, buffer, capacity);
        };
    };
    auto readId = [](INorvastStream& s) {
        CNorvastID id;
        s.StreamId("OBJ_ID", &id);
    };
    // The lengths count the closing zero. "abcdefgh" is stored with length 9 and so misses a
    // capacity of 8 by one, and an identifier takes 11, so a text of 14 characters is too long
    // before it is parsed at all. Where the text is read but does not parse, the message quotes
    // it.
    const std::vector<Case> cases = {
        {"another field", Bytes().StrField("DESC", "x").Get(), readString("NAME", 257),
         "Scenario: 'NAME' StreamFile: Invalid field id"},
        {"length beyond the buffer", Bytes().StrField("NAME", "abcdefgh").Get(), readString("NAME", 8),
         kReadError},
        {"length beyond the file", Bytes().Name("NAME").Int(40).Raw("abc", 3).Get(), readString("NAME", 257),
         kReadError},
        {"negative length", Bytes().Name("NAME").Int(-1).Get(), readString("NAME", 257), kReadError},
        {"text without its zero", Bytes().Name("NAME").Int(2).Raw("ab", 2).Get(), readString("NAME", 257),
         kReadError},
        {"file ends in the name", Bytes().Name("NA").Get(), readString("NAME", 257), kReadError},
        {"file ends in the value", Bytes().Name("V").Raw("\1\2", 2).Get(),
         [](INorvastStream& s) {
             // Two bytes are stored where a number needs four, so the name matches and the read
             // fails within the value.
             int32_t v;
             s.StreamInt("V", &v);
         },
         kReadError},
        {"blob beyond the buffer", Bytes().Name("X").Int(5).Raw("abcde", 5).Get(),
         [](INorvastStream& s) {
             // The blob is complete in the file with its 5 bytes, but the caller has room for 4.
             // It is refused, not shortened.
             uint8_t b[4];
             int32_t n = 0;
             s.StreamBinary("X", b, &n, 4);
         },
         kReadError},
        {"identifier text longer than an identifier", Bytes().StrField("OBJ_ID", "S001IF00000000").Get(),
         readId, kReadError},
        {"identifier that does not parse", Bytes().StrField("OBJ_ID", "S001ZZ0000").Get(), readId,
         "Scenario: 'OBJ_ID' S001ZZ0000"},
        {"the invalid identifier", Bytes().StrField("OBJ_ID", "INVALID-ID").Get(), readId,
         "Scenario: 'OBJ_ID' INVALID-ID"},
        {"identifier text of zero bytes",
         Bytes().Name("OBJ_ID").Int(11).Raw(std::string(11, '\0').data(), 11).Get(), readId,
         "Scenario: 'OBJ_ID' "},
        {"currency", Bytes().StrField("BANK", "G10000").Get(),
         [](INorvastStream& s) {
             CCurrency c;
             s.StreamCurrency("BANK", &c);
         },
         "Scenario: Error invalid value 'G10000' in field 'BANK'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadError(c.stored, c.read), c.message) << c.what;
}

// Identifier texts met again, after many others and in another order, read as they did the first
// time: S ones with the scenario's number, others as they stand.
TEST_F(StreamEnvFileTest, IdentifiersMetAgainReadAsBefore) {
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i) {
        char text[16];
        // Every third text is of category G and the others of category S, with numbers from 0 to
        // 6. For i = 10 this gives S003UU0172, as 370 is 0x172. The largest counter, 299 * 37,
        // still fits four hex digits, so the texts differ from one another.
        std::snprintf(text, sizeof text, "%c%03dUU%04x", i % 3 == 0 ? 'G' : 'S', i % 7, i * 37);
        texts.push_back(text);
    }
    Bytes stored;
    std::vector<std::string> order;
    // Three passes over the same 300 texts. The first and the third step by 7, which shares no
    // factor with 300 and so meets each text once, the third starting two places later. The second
    // pass goes backwards.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < texts.size(); ++i)
            order.push_back(texts[pass == 1 ? texts.size() - 1 - i : (i * 7 + pass) % texts.size()]);
    for (const std::string& text : order)
        stored.StrField("OBJ_ID", text.c_str());
    EXPECT_EQ(ReadError(stored.Get(),
                        [&](INorvastStream& s) {
                            for (const std::string& text : order) {
                                const CNorvastID parsed = CNorvastID::FromString(text.c_str());
                                // The expected value is put together from the parsed parts, with
                                // the scenario's number replacing the stored one: S003UU0172
                                // becomes S001UU0172. The number in the text is lost for category
                                // S and kept for G.
                                const CNorvastID expected =
                                    parsed.GetCategory() == kIdCategoryScenario
                                        ? CNorvastID::FromParts(kIdCategoryScenario, ScenarioId().GetNumber(),
                                                                parsed.GetType(), parsed.GetCounter())
                                        : parsed;
                                CNorvastID read;
                                s.StreamId("OBJ_ID", &read);
                                ASSERT_EQ(read, expected) << text;
                            }
                        }),
              "");
}

// A field's name is matched whole whatever its length: every stored name that differs from the
// one asked for in a single byte, at any place, is refused, and the right one reads its value.
TEST_F(StreamEnvFileTest, FieldNamesOfEveryLengthMatchOnlyWhole) {
    // The lengths sit on both sides of 4, 8 and 16, where a comparison that works in words would
    // change its path, and go up to 255, the longest name accepted.
    for (size_t length : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 40, 255}) {
        std::string name(length, 'A');
        for (size_t i = 0; i < length; ++i)
            name[i] = static_cast<char>('A' + (i * 7) % 26);
        const auto readValue = [&](INorvastStream& s) {
            // The value starts at 0, so a wrong name that was let through without an error, or
            // refused without leaving this function, would fail the check that follows.
            int32_t value = 0;
            s.StreamInt(name.c_str(), &value);
            EXPECT_EQ(value, 77) << length;
        };
        EXPECT_EQ(ReadError(Bytes().IntField(name.c_str(), 77).Get(), readValue), "") << length;
        for (size_t at = 0; at < length; ++at) {
            std::string stored = name;
            // The underscore does not occur in the generated names, which use A to Z only. The
            // stored name therefore differs from the one asked for at exactly this place.
            stored[at] = '_';
            EXPECT_EQ(ReadError(Bytes().IntField(stored.c_str(), 77).Get(), readValue),
                      "Scenario: '" + name + "' StreamFile: Invalid field id")
                << length << " " << at;
        }
    }
    // A name longer than a field's name can be is refused, stored or not.
    const std::string overlong(256, 'N');
    EXPECT_EQ(ReadError(Bytes().IntField(overlong.c_str(), 1).Get(),
                        [&](INorvastStream& s) {
                            int32_t value = 0;
                            s.StreamInt(overlong.c_str(), &value);
                        }),
              "Scenario: '" + overlong + "' StreamFile: Invalid field id");
}

// A field reads alike whether the file ends right behind it or more bytes follow (which lets a
// short name be compared a word at a time where it lies): the value of each number kind, the
// identifier met before, and the refusal of a name that differs in any byte, for names on both
// sides of a word's length.
TEST_F(StreamEnvFileTest, FieldsReadAlikeWithBytesBehindThemOrNone) {
    // The store function gets the name as it goes into the file and the read function the name
    // that is asked for. Keeping the two apart lets one pair of functions serve both the matching
    // and the refused names.
    struct Case {
        const char* what;
        std::function<void(Bytes&, const char*)> store;
        std::function<std::string(INorvastStream&, const char*)> read; // the value read, as text
    };
    const Case cases[] = {
        {"int", [](Bytes& b, const char* n) { b.IntField(n, -123456); },
         [](INorvastStream& s, const char* n) {
             int32_t v = 0;
             s.StreamInt(n, &v);
             return std::to_string(v);
         }},
        {"byte of a wider number", [](Bytes& b, const char* n) { b.IntField(n, 0x1FF); },
         [](INorvastStream& s, const char* n) {
             uint8_t v = 0;
             s.StreamByte(n, &v);
             return std::to_string(v);
         }},
        {"bool of a byte other than 1", [](Bytes& b, const char* n) { b.Name(n).Byte(2); },
         [](INorvastStream& s, const char* n) {
             bool v = false;
             s.StreamBool(n, &v);
             return std::string(v ? "true" : "false");
         }},
        // The same identifier twice: the second read is the one answered by the text met before.
        {"identifier met again",
         [](Bytes& b, const char* n) { b.StrField(n, "S001UU00a7").StrField(n, "S001UU00a7"); },
         [](INorvastStream& s, const char* n) {
             CNorvastID first, second;
             s.StreamId(n, &first);
             s.StreamId(n, &second);
             // Two buffers are needed because both results are used in one expression. With a
             // shared buffer the second ToString would overwrite the first text before they are
             // joined.
             char a[CNorvastID::kTextSize], b[CNorvastID::kTextSize];
             return std::string(first.ToString(a)) + " " + second.ToString(b);
         }},
    };
    // These fields are never read. They only make sure that plenty of bytes lie behind the field
    // under test, so that the same field is read once at the very end of the file and once well
    // before it.
    const std::vector<uint8_t> behind = Bytes().IntField("FOLLOWING_FIELD_NAME", 0).IntField("MORE", 0).Get();
    for (const Case& c : cases)
        for (size_t length : {1, 2, 7, 8, 9, 14, 15, 16, 17}) {
            std::string name(length, 'A');
            for (size_t i = 0; i < length; ++i)
                name[i] = static_cast<char>('A' + (i * 5) % 26);
            // The name as stored, and the same name with one byte changed at each place.
            std::vector<std::string> stored = {name};
            for (size_t at = 0; at < length; ++at) {
                stored.push_back(name);
                stored.back()[at] = '_';
            }
            for (const std::string& held : stored) {
                std::string results[2];
                for (int withBytes = 0; withBytes < 2; ++withBytes) {
                    Bytes bytes;
                    c.store(bytes, held.c_str());
                    if (withBytes) bytes.Raw(behind.data(), behind.size());
                    std::string value;
                    const std::string error =
                        ReadError(bytes.Get(), [&](INorvastStream& s) { value = c.read(s, name.c_str()); });
                    // The prefix keeps a value apart from an error text, so a read that succeeded
                    // in one run and failed in the other cannot compare as equal.
                    results[withBytes] = error.empty() ? "value " + value : error;
                }
                EXPECT_EQ(results[1], results[0]) << c.what << " '" << held << "' read as '" << name << "'";
                if (held == name) {
                    // Searching backwards from position 0 can only match at the start, so this
                    // asks whether the result begins with "value ". The value itself is not
                    // checked here, only that both runs agree on it.
                    EXPECT_EQ(results[0].rfind("value ", 0), 0u) << c.what << " " << results[0];
                } else {
                    EXPECT_EQ(results[0], "Scenario: '" + name + "' StreamFile: Invalid field id") << c.what;
                }
            }
        }
}

// A field name that ends just before a page the process cannot read is compared without reading
// past its end, and HasField answers as for any name; no name reads as the empty one.
TEST_F(StreamEnvFileTest, FieldNamesAtTheEndOfAPageReadNothingBehindThem) {
    const long page = sysconf(_SC_PAGESIZE);
    void* mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* second = static_cast<char*>(mapped) + page;
    // With the second page closed to all access, touching even one byte of it ends the process. An
    // overlong read of the name thus cannot pass unnoticed.
    ASSERT_EQ(mprotect(second, page, PROT_NONE), 0);
    const std::vector<uint8_t> stored =
        Bytes().IntField("HP", 41).IntField("LEVEL", 3).IntField("FOLLOWING_FIELD_NAME", 0).Get();
    for (const char* name : {"HP", "LEVEL"}) {
        // Places the name so that its closing zero is the last byte of the readable page: "HP"
        // takes three bytes and starts at second - 3. A comparison that loads a whole word from
        // there would cross into the closed page.
        char* at = second - std::strlen(name) - 1;
        std::memcpy(at, name, std::strlen(name) + 1);
        EXPECT_EQ(ReadError(stored,
                            [&](INorvastStream& s) {
                                // HasField looks at the next field only. HP is stored first, so
                                // the answer is true for it and false for LEVEL, although LEVEL is
                                // in the file too.
                                EXPECT_EQ(s.HasField(at), std::strcmp(name, "HP") == 0) << name;
                                // One character further on, the pointer gives "P" or "EVEL". These
                                // are the tails of stored names, and a tail must not count as a
                                // match.
                                EXPECT_FALSE(s.HasField(at + 1)) << name;
                                int32_t value = 0;
                                // LEVEL is the second field, so HP has to be consumed before it
                                // can be read. Its value is overwritten by the next call.
                                if (std::strcmp(name, "LEVEL") == 0) s.StreamInt("HP", &value);
                                s.StreamInt(at, &value);
                                EXPECT_EQ(value, std::strcmp(name, "HP") == 0 ? 41 : 3) << name;
                            }),
                  "")
            << name;
    }
    munmap(mapped, 2 * page);
    // No name at all is the empty one, with bytes behind the field or none.
    for (bool behind : {false, true}) {
        Bytes bytes;
        // The section holds the four bytes of the value and nothing in front of them, since an
        // empty name takes up no room in the file.
        bytes.Int(5);
        if (behind) bytes.IntField("FOLLOWING_FIELD_NAME", 0);
        EXPECT_EQ(ReadError(bytes.Get(),
                            [&](INorvastStream& s) {
                                int32_t value = 0;
                                s.StreamInt(nullptr, &value);
                                EXPECT_EQ(value, 5) << behind;
                            }),
                  "")
            << behind;
    }
}

// An object's own identifier, read with its record, is kept for the fields that name it again:
// those read it as the record did, category S with the target's number.
TEST_F(StreamEnvFileTest, AnObjectsOwnIdentifierReadsAgainAsInItsRecord) {
    const char* const texts[] = {"S001UU00a7", "G000UU0001", "S003TS0010"};
    Bytes stored;
    // Every object stores its identifier twice, as OBJ_ID and again as UNIT_ID, so the second can
    // be answered from the first. The three texts cover category S with the file's number,
    // category G, and category S with a foreign number.
    for (const char* text : texts)
        stored.StrField("WHAT", "CNorUnit").StrField("OBJ_ID", text).StrField("UNIT_ID", text);
    stored.IntField("FOLLOWING_FIELD_NAME", 0);
    kytest::WriteBytes(Path(), File(stored.Get()));
    // The target's number differs from the file's, so the translation is visible: S001UU00a7 has
    // to come out as S007UU00a7, while G000UU0001 stays as it is.
    const CNorvastID target = ScenarioId(7);
    CNorStreamEnvFile env(Path().c_str(), ScenarioId(), &target);
    ASSERT_EQ(env.GetErrors(), nullptr);
    StreamOpener opener(&env, "STest.dbf", CStreamKeys());
    // The cast is needed to call TryReadObjectRecord, as the opener hands out the general stream
    // interface. It relies on the environment being a file environment, as it is here.
    auto* stream = static_cast<CNorStreamFile*>(opener.GetStream());
    for (const char* text : texts) {
        const CNorvastID parsed = CNorvastID::FromString(text);
        const CNorvastID expected =
            parsed.GetCategory() == kIdCategoryScenario
                ? CNorvastID::FromParts(kIdCategoryScenario, 7, parsed.GetType(), parsed.GetCounter())
                : parsed;
        char what[32];
        size_t length = 0;
        CNorvastID own;
        ASSERT_TRUE(stream->TryReadObjectRecord(what, sizeof what, length, own)) << text;
        EXPECT_EQ(own, expected) << text;
        // The call above read WHAT and OBJ_ID without an open record around it. UNIT_ID is an
        // ordinary field, so it needs a record of its own, and this has to end before the next
        // object is read.
        stream->BegRecord();
        CNorvastID again;
        stream->StreamId("UNIT_ID", &again);
        stream->EndRecord();
        EXPECT_EQ(again, expected) << text;
    }
}

// Every spelling of a stored identifier reads as CNorvastID::FromString reads it, category S taking
// the scenario's number: the written form and the forms only a hand-made file holds alike.
TEST_F(StreamEnvFileTest, IdentifiersReadAsTheirTextParses) {
    const char* const texts[] = {
        "S001UU00ff", "S001UU00FF", "s001uu00ff", "G000000000", "X255TS0001", "S002UU0001",
        "C007UU0001", "S001BR000f", "S001UU0g00", "S256UU0000", "S001ZZ0000", "S0a1UU0000",
        "Q001UU0000", "S001UU01",   "S001UU 001", "S001U-0001",
    };
    for (const char* text : texts) {
        // The expectation comes from FromString itself. The test therefore ties the stream's
        // reading to the parser, whatever that accepts, and does not set down here which of the
        // spellings are valid. If the parser changes, both sides have to change together.
        const CNorvastID parsed = CNorvastID::FromString(text);
        const std::string expectedError = parsed.IsInvalid() ? "Scenario: 'OBJ_ID' " + std::string(text) : "";
        const CNorvastID expected = parsed.GetCategory() == kIdCategoryScenario
                                        ? CNorvastID::FromParts(kIdCategoryScenario, ScenarioId().GetNumber(),
                                                                parsed.GetType(), parsed.GetCounter())
                                        : parsed;
        CNorvastID read;
        EXPECT_EQ(ReadError(Bytes().StrField("OBJ_ID", text).Get(),
                            [&](INorvastStream& s) { s.StreamId("OBJ_ID", &read); }),
                  expectedError)
            << text;
        if (expectedError.empty()) {
            EXPECT_EQ(read, expected) << text;
        }
    }
}

// The part of an identifier its first characters give is kept from one text to the next: every
// text still reads as it parses whatever text came before it, of the same first characters (with
// another counter, upper-case digits, a bad counter or none) or of others.
TEST_F(StreamEnvFileTest, IdentifiersReadAsTheirTextParsesWhateverCameBefore) {
    // Several texts share their first six characters and differ only in the counter. One of them
    // has the character that comes right before 'a' in ASCII as a digit, which a range check that
    // is off by one would let through.
    const char* const texts[] = {
        "S001UU0001", "S001UU00ff", "S001UU00FF", "S001UU0g00", "S001UU01",
        "S001UU 001", "S002UU0001", "G001UU0001", "C001UU0001", "S001IT0001",
        "S001ZZ0001", "S256UU0001", "X255TS0001", "S001UU`000", "s001uu0001",
    };
    const auto expectedOf = [&](const char* text) {
        const CNorvastID parsed = CNorvastID::FromString(text);
        const CNorvastID expected = parsed.GetCategory() == kIdCategoryScenario
                                        ? CNorvastID::FromParts(kIdCategoryScenario, ScenarioId().GetNumber(),
                                                                parsed.GetType(), parsed.GetCounter())
                                        : parsed;
        return std::make_pair(expected, parsed.IsInvalid() ? "Scenario: 'OBJ_ID' " + std::string(text) : "");
    };
    // Runs through all 225 ordered pairs of the fifteen texts, including a text followed by
    // itself. A file and an environment are made anew for each pair, so only the first identifier
    // of the pair can influence the second.
    for (const char* before : texts) {
        const auto [expectedBefore, errorBefore] = expectedOf(before);
        for (const char* text : texts) {
            const auto [expected, error] = expectedOf(text);
            CNorvastID read[2];
            EXPECT_EQ(ReadError(Bytes().StrField("OBJ_ID", before).StrField("OBJ_ID", text).Get(),
                                [&](INorvastStream& s) {
                                    s.StreamId("OBJ_ID", &read[0]);
                                    s.StreamId("OBJ_ID", &read[1]);
                                }),
                      errorBefore.empty() ? error : errorBefore)
                << before << " then " << text;
            // When the first text is refused the second is not read at all, and the error expected
            // is that of the first. The values can be compared only if both went through.
            if (errorBefore.empty() && error.empty()) {
                EXPECT_EQ(read[0], expectedBefore) << before;
                EXPECT_EQ(read[1], expected) << before << " then " << text;
            }
        }
    }
}

TEST_F(StreamEnvFileTest, HasFieldPeeksWithoutConsuming) {
    const std::vector<uint8_t> stored =
        Bytes().StrField("SPELL_BANK", "G0001:R0000:Y0000:E0000:W0000").IntField("V", 3).Get();
    EXPECT_EQ(ReadError(stored,
                        [](INorvastStream& s) {
                            // "BANK" is the end of the stored name SPELL_BANK. The comparison
                            // starts at the first character of the field, so a matching tail is
                            // not enough.
                            EXPECT_FALSE(s.HasField("BANK"));
                            EXPECT_TRUE(s.HasField("SPELL_BANK"));
                            EXPECT_TRUE(s.HasField("SPELL_BANK"));
                            CCurrency bank;
                            s.StreamCurrency("SPELL_BANK", &bank);
                            EXPECT_EQ(bank.Get(CCurrency::kGold), 1);
                            // After the currency has been read the next field is V. The false
                            // answer leaves the position where it was, as the read of V right
                            // after it shows.
                            EXPECT_FALSE(s.HasField("W"));
                            int32_t v = 0;
                            s.StreamInt("V", &v);
                            EXPECT_EQ(v, 3);
                            // Peeking past the end of the file is a read error.
                            s.HasField("MAP_SEED");
                        }),
              kReadError);
}

TEST_F(StreamEnvFileTest, WritingRefusals) {
    struct Case {
        const char* what;
        std::function<void(INorvastStream&)> write;
        std::string message;
    };
    // A null argument is refused with the field's name and the method's, so the caller can be
    // found from the message. The invalid identifier is refused here already; reading would refuse
    // its stored text as well, as the cases for stored files show.
    const std::vector<Case> cases = {
        {"the invalid identifier",
         [](INorvastStream& s) {
             CNorvastID id = CNorvastID::MakeInvalid();
             s.StreamId("CAMPAIGN", &id);
         },
         "Scenario: 'CAMPAIGN' CNorStreamEnvFile::StreamId: Invalid id"},
        {"the invalid amount",
         [](INorvastStream& s) {
             // A default-constructed CCurrency is the invalid amount, not zero, so an amount that
             // was never set cannot get into a save unnoticed.
             CCurrency c;
             s.StreamCurrency("BANK", &c);
         },
         "Scenario: Error invalid value 'INVALID-CURRENCY' in field 'BANK'"},
        {"null text", [](INorvastStream& s) { s.StreamString("N", nullptr, 10); },
         "Scenario: 'N' CNorStreamEnvFile::StreamString: parm"},
        {"null int", [](INorvastStream& s) { s.StreamInt("N", nullptr); },
         "Scenario: 'N' CNorStreamEnvFile::StreamInt: parm"},
        {"null bool", [](INorvastStream& s) { s.StreamBool("N", nullptr); },
         "Scenario: 'N' CNorStreamEnvFile::StreamBool: parm"},
        {"null length", [](INorvastStream& s) { s.StreamBinary("N", nullptr, nullptr, 0); },
         "Scenario: 'N' CNorStreamEnvFile::StreamBinary: parm"},
        {"null id", [](INorvastStream& s) { s.StreamId("N", nullptr); },
         "Scenario: 'N' CNorStreamEnvFile::StreamId: parm"},
        {"null amount", [](INorvastStream& s) { s.StreamCurrency("N", nullptr); },
         "Scenario: 'N' CNorStreamEnvFile::StreamCurrency: parm"},
        {"null scenario text", [](INorvastStream& s) { s.StreamText("N", nullptr); },
         "Scenario: 'N' CNorStreamEnvFile::StreamText: parm"},
        {"second record", [](INorvastStream& s) { s.BegRecord(); }, "CNorStreamFile: Already in a record"},
    };
    // WriteFields calls the function inside a record it has already begun. That is why a single
    // BegRecord in the last case is enough to make a second one.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf([&] { WriteFields(Path(), c.write); }), c.message) << c.what;

    // A text field keeps at most 255 characters.
    const std::string longText(300, 't');
    const std::vector<uint8_t> bytes = Written([&](INorvastStream& s) {
        ScenarioText text;
        text.SetText(longText.c_str());
        s.StreamText("TX", &text);
    });
    EXPECT_EQ(bytes, Bytes().StrField("TX", longText.substr(0, 255).c_str()).Get());
}

TEST_F(StreamEnvFileTest, RecordsAndStreams) {
    CNorStreamEnvFile env(Path().c_str(), ScenarioId(), SaveSummary());
    CStreamKeys keys;
    env.OpenStream("SInfo.dbf", keys);
    // OpenStream gives nothing back; the stream is fetched by its name and keys in a second step.
    // The environment keeps it until CloseStream, after which the same lookup gives null.
    INorvastStream* stream = env.FindStream("SInfo.dbf", keys);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetEnv(), &env);
    int32_t value = 1;
    EXPECT_EQ(ErrorOf([&] { stream->StreamInt("V", &value); }), "CNorStreamFile: Not in a record");
    EXPECT_EQ(ErrorOf([&] { stream->EndRecord(); }), "CNorStreamFile: Not in a record");
    // While writing, HasField answers true for any name, even outside a record. Code shared by
    // loading and saving can therefore guard a field with HasField and still write it.
    EXPECT_TRUE(stream->HasField("ANY"));
    EXPECT_EQ(ErrorOf([&] { env.OpenStream("SInfo.dbf", keys); }),
              "Scenario: 'CNorStreamEnvFile::OpenStream' SInfo.dbf");
    CStreamKeys other;
    // The keys are part of a stream's identity. The same name with another key list opens a second
    // stream beside the first, where the same name with the same keys is refused above.
    other.AddString("K", "1");
    env.OpenStream("SInfo.dbf", other);
    EXPECT_NE(env.FindStream("SInfo.dbf", other), stream);
    env.CloseStream(stream, "SInfo.dbf", keys);
    EXPECT_EQ(env.FindStream("SInfo.dbf", keys), nullptr);
    EXPECT_EQ(ErrorOf([&] { env.CloseStream(nullptr, "SInfo.dbf", keys); }),
              "Scenario: 'SInfo.dbf' CNorStreamEnvFile::CloseStream: Not found");
}

// A close finds its stream by the name's characters, wherever the caller keeps them: the same text
// elsewhere closes it, and a buffer that held the name at the open but holds another text now (a
// longer one, a shorter one, one changed in its last character) does not.
TEST_F(StreamEnvFileTest, StreamsCloseByTheNamesTextNotItsPlace) {
    CNorStreamEnvFile env(Path().c_str(), ScenarioId(), SaveSummary());
    const CStreamKeys keys;
    // The buffer has room for the longest name copied into it below. It is changed while a stream
    // is open, which is what the test is about.
    char opened[32] = "SInfo.dbf";
    env.OpenStream(opened, keys);
    const std::string copy = opened;
    // A null stream pointer does not hinder the close. The name and the keys decide which stream
    // is meant, and here the name lies at another address than at the open.
    env.CloseStream(nullptr, copy.c_str(), keys);
    EXPECT_EQ(env.FindStream("SInfo.dbf", keys), nullptr);
    for (const char* changed : {"SInfo.dbf2", "SInfo", "SInfo.dbx", ""}) {
        SCOPED_TRACE(changed);
        std::strcpy(opened, "SInfo.dbf");
        env.OpenStream(opened, keys);
        std::strcpy(opened, changed);
        EXPECT_EQ(ErrorOf([&] { env.CloseStream(nullptr, opened, keys); }),
                  "Scenario: '" + std::string(changed) + "' CNorStreamEnvFile::CloseStream: Not found");
        // The refused close must have left the stream open. Putting the old name back and closing
        // without an error proves that, and clears the way for the next round, which opens the
        // same name again.
        std::strcpy(opened, "SInfo.dbf");
        env.CloseStream(nullptr, opened, keys);
        EXPECT_EQ(env.FindStream("SInfo.dbf", keys), nullptr);
    }
}

// The environment keeps closed streams for the next opens: a stream is found by its whole name
// (short or long) and key list, closing one in the middle leaves the others where they are, and a stream
// opened again starts outside a record even when the one closed before it was inside one.
TEST_F(StreamEnvFileTest, StreamsFoundByTheirWholeKeyAndTakenUpAgainAsNew) {
    CNorStreamEnvFile env(Path().c_str(), ScenarioId(), SaveSummary());
    struct Open {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;
    };
    // Neighbouring entries differ as little as possible: a name or a key value that continues the
    // one before, one key more, or the last letter of a long name. A lookup that compared only a
    // prefix, or left out the keys, would return the wrong stream for one of them.
    const Open opens[] = {
        {"Unit", {}},
        {"UnitMods", {{"UNIT_ID", "S001UU0001"}}},
        {"UnitMods", {{"UNIT_ID", "S001UU00011"}}}, // the value of the one before and more
        {"UnitMods", {{"UNIT_ID", "S001UU0001"}, {"K", "2"}}},
        {"UnitMod", {{"UNIT_ID", "S001UU0001"}}},
        {"Units", {}},
        {"", {}},
        // Names of 15 characters and more, the longer ones apart only in their last character.
        {"UnitModifiersAB", {}},
        {"UnitModifiersABC", {}},
        {"UnitModifiersABCD", {}},
        {"UnitModifiersABCE", {}},
        {"UnitModifiersABCE", {{"UNIT_ID", "S001UU0001"}}},
    };
    // The key list is built anew for each call, so opening, finding and closing get different
    // objects with the same content. The lookup has to go by what the keys say.
    auto keysOf = [](const Open& open) {
        CStreamKeys keys;
        for (const auto& [name, value] : open.keys)
            keys.AddString(name, value);
        return keys;
    };
    std::vector<INorvastStream*> streams;
    for (const Open& open : opens) {
        env.OpenStream(open.name, keysOf(open));
        streams.push_back(env.FindStream(open.name, keysOf(open)));
        ASSERT_NE(streams.back(), nullptr) << open.name;
    }
    for (size_t i = 0; i < streams.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(streams[i], streams[j]) << i << " " << j;
    for (size_t closed : {1u, 3u}) {
        // The record is left open on purpose when the stream is closed. If its state were kept,
        // the stream opened again below would accept EndRecord or refuse BegRecord.
        streams[closed]->BegRecord();
        env.CloseStream(streams[closed], opens[closed].name, keysOf(opens[closed]));
    }
    for (size_t i = 0; i < streams.size(); ++i) {
        const bool open = i != 1 && i != 3;
        // The streams that stayed open must still be at the same addresses, since callers hold
        // pointers to them. Closing entries 1 and 3 may not move the others.
        EXPECT_EQ(env.FindStream(opens[i].name, keysOf(opens[i])), open ? streams[i] : nullptr) << i;
    }
    env.OpenStream(opens[1].name, keysOf(opens[1]));
    INorvastStream* again = env.FindStream(opens[1].name, keysOf(opens[1]));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ErrorOf([&] { again->EndRecord(); }), "CNorStreamFile: Not in a record");
    EXPECT_EQ(ErrorOf([&] { again->BegRecord(); }), "");
}

// On writing, what is pending reaches the file when the last stream but the count stream closes; a
// stream whose name only begins as the count stream's, or is longer, is another stream.
TEST_F(StreamEnvFileTest, PendingBytesReachTheFileWhenOnlyTheCountStreamIsLeft) {
    const std::vector<uint8_t> field = Bytes().IntField("V", 7).Get();
    // The cast gives the first element the same type as the string literals. With a bare nullptr
    // the element type of the list could not be deduced.
    for (const char* other : {static_cast<const char*>(nullptr), "FCoun", "FCountX", "FCount.dbf.more.x"}) {
        SCOPED_TRACE(other ? other : "none");
        CNorStreamEnvFile env(Path().c_str(), ScenarioId(), SaveSummary());
        // This opens the count stream, which then stays open for the whole round. It is the one
        // stream that may remain when the pending bytes are written out.
        env.GetCountStream();
        std::unique_ptr<StreamOpener> held;
        if (other) held = std::make_unique<StreamOpener>(&env, other, CStreamKeys());
        // A save in progress is written under the final name with ".tmp" added. Its size is taken
        // before the field is written, so that later growth can be put down to that field.
        const size_t before = kytest::ReadBytes(Path() + ".tmp").size();
        {
            StreamOpener opener(&env, "SInfo.dbf", CStreamKeys());
            opener->BegRecord();
            int32_t value = 7;
            opener->StreamInt("V", &value);
            opener->EndRecord();
        }
        // The opener has just closed SInfo.dbf. With no other stream held, the field is in the
        // file now; with one held, even if its name resembles FCount, the size has not changed
        // yet.
        EXPECT_EQ(kytest::ReadBytes(Path() + ".tmp").size(), other ? before : before + field.size());
        // Closes the held stream, and does nothing in the round that has none. Only the count
        // stream is left after this, so the size must have grown by the field in every round.
        held.reset();
        EXPECT_EQ(kytest::ReadBytes(Path() + ".tmp").size(), before + field.size());
        EXPECT_TRUE(env.Close());
    }
}

TEST_F(StreamEnvFileTest, ObjectMarkers) {
    {
        CNorStreamEnvFile env(Path().c_str(), ScenarioId(), SaveSummary());
        env.BegObject(ObjectId(27, 0));
        env.EndObject(ObjectId(27, 0));
        EXPECT_TRUE(env.Close());
    }
    // The two markers are all that is written. The identifier given to BegObject and EndObject
    // does not appear in the file, which is why the reading part below can pass an empty one.
    EXPECT_EQ(Tail(kytest::ReadBytes(Path()), 2743), Bytes().Marker("BEGOBJECT").Marker("ENDOBJECT").Get());
    {
        CNorStreamEnvFile env(Path().c_str(), ScenarioId());
        // The section starts with the begin marker, so asking for the end marker first is refused.
        // A new environment is opened for the next check to start again from the beginning of the
        // objects.
        EXPECT_EQ(ErrorOf([&] { env.EndObject(CNorvastID()); }), "CNorStreamEnvFile::EndObject");
    }
    {
        CNorStreamEnvFile env(Path().c_str(), ScenarioId());
        env.BegObject(CNorvastID());
        // The first call has consumed the begin marker, so this one meets the end marker and is
        // refused.
        EXPECT_EQ(ErrorOf([&] { env.BegObject(CNorvastID()); }), "CNorStreamEnvFile::BegObject");
    }
}

// Identifiers of category S read from a file of scenario 1 take the target's number; the count
// stream looks its owners up under the number the file was written with.
TEST_F(StreamEnvFileTest, IdentifiersTakeTheTargetsNumber) {
    WriteFields(Path(), [](INorvastStream& s) {
        // One identifier of each sort: category S, which is to be translated, category G, which
        // keeps its number, and the empty one, which must stay empty.
        CNorvastID ids[3] = {ObjectId(30, 5), CNorvastID::FromString("G000UU0001"), CNorvastID()};
        for (CNorvastID& id : ids)
            s.StreamId("ID", &id);
    });
    const CNorvastID target = ScenarioId(7);
    CNorStreamEnvFile env(Path().c_str(), ScenarioId(), &target);
    ASSERT_EQ(env.GetErrors(), nullptr);
    StreamOpener opener(&env, "STest.dbf", CStreamKeys());
    opener->BegRecord();
    CNorvastID ids[3];
    for (CNorvastID& id : ids)
        opener->StreamId("ID", &id);
    EXPECT_EQ(ids[0], ObjectId(30, 5, 7));
    EXPECT_EQ(ids[1], CNorvastID::FromString("G000UU0001"));
    EXPECT_TRUE(ids[2].IsEmpty());
    // Counts are stored under names such as S001IM0001, made with the number of the file. An owner
    // that already carries the target's number 7 therefore has to be turned back to 1 before its
    // count can be found.
    EXPECT_EQ(env.TranslateCountId(ObjectId(23, 0, 7)), ObjectId(23, 0, 1));
}

TEST_F(StreamEnvFileTest, AFailedSaveLeavesThePreviousFile) {
    RegisterTestRecord();
    CNorvastScenarioMap good(ScenarioId());
    ASSERT_TRUE(good.InsertObject(CTestRecord::Make(ObjectId(36, 1), 3)));
    ASSERT_TRUE(SaveMap(good, Path()));
    const std::vector<uint8_t> before = kytest::ReadBytes(Path());

    CNorvastScenarioMap bad(ScenarioId());
    // The same object with another value, 4 instead of 3. If any of this save reached the real
    // file, its bytes would differ from those of the good save.
    ASSERT_TRUE(bad.InsertObject(CTestRecord::Make(ObjectId(36, 1), 4)));
    // This record's class is not registered, and that is what makes the save fail. Without it the
    // map could be saved like the first one.
    ASSERT_TRUE(bad.InsertObject(new CUnregisteredRecord(ObjectId(36, 2))));
    EXPECT_FALSE(SaveMap(bad, Path()));
    EXPECT_EQ(kytest::ReadBytes(Path()), before);
    // The temporary file must be gone as well. A failed save cleans up after itself and leaves
    // nothing beside the previous file.
    EXPECT_FALSE(kytest::PathExists(Path() + ".tmp"));
}

// A count is a record of the stream "FCount" whose one field is named by the owner's identifier.
TEST_F(StreamEnvFileTest, CountsAreFieldsNamedByTheirOwner) {
    {
        CNorStreamEnvFile env(Path().c_str(), ScenarioId(), SaveSummary());
        INorvastStreamCount* counts = env.GetCountStream();
        ASSERT_NE(counts, nullptr);
        EXPECT_EQ(env.GetCountStream(), counts);
        // True although no count has been written yet: as with HasField, the question is only a
        // real one when reading.
        EXPECT_TRUE(counts->HasCount(ObjectId(38, 1)));
        int32_t count = 3;
        // The first argument leaves no trace in the file. The bytes checked below are only the
        // owner's name and the number 3.
        counts->StreamCount(11, ObjectId(38, 1), &count);
        EXPECT_TRUE(env.Close());
    }
    EXPECT_EQ(Tail(kytest::ReadBytes(Path()), 2743), Bytes().IntField("S001IM0001", 3).Get());

    CNorStreamEnvFile env(Path().c_str(), ScenarioId());
    INorvastStreamCount* counts = env.GetCountStream();
    // The stored field belongs to another owner, so the answer is false. It must not consume
    // anything, as the right owner is found at the same place by the next call.
    EXPECT_FALSE(counts->HasCount(ObjectId(38, 2)));
    EXPECT_TRUE(counts->HasCount(ObjectId(38, 1)));
    int32_t count = 0;
    counts->StreamCount(11, ObjectId(38, 1), &count);
    EXPECT_EQ(count, 3);
    // The only count has been read by now and the file is at its end. Getting the message about
    // the argument, and not a read error, shows that the pointer is checked before anything is
    // read.
    EXPECT_EQ(ErrorOf([&] { counts->StreamCount(11, ObjectId(38, 1), nullptr); }),
              "Scenario: 'S001IM0001' CNorStreamCountFile::StreamCount: parm");
}
