// Framing of messages: the header's bytes, the field helpers, the header checks on reading, and
// the frames that must not be written.
#include "Network2/CNetMsg.h"
#include "Network2/NetMsgSequence.h"
#include "Network2/tests/NetTestMsgs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace net2test;

namespace {

// The result is a copy, since the stream that owns the bytes ends with this function.
std::vector<uint8_t> FrameBytes(CNetMsg& msg) {
    CStreamBits stream;
    EXPECT_TRUE(FrameNetMsg(msg, stream));
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Builds the expected header by hand, without the framing code it is compared with: marker FF FF
// 00 00, the size in little-endian order at offset 4, the name at offset 8. The zero after the
// name comes from the vector's fill, so a name must be at most 35 characters to keep one in its
// 36-byte field.
std::vector<uint8_t> NetMsgTestHeader(const char* name, uint32_t size) {
    std::vector<uint8_t> h(kNetMsgHeaderSize, 0);
    h[0] = 0xFF;
    h[1] = 0xFF;
    for (int i = 0; i < 4; ++i)
        h[4 + i] = uint8_t(size >> (8 * i));
    std::memcpy(h.data() + 8, name, std::strlen(name));
    return h;
}

// An empty result means that nothing was thrown. The return value of StreamNetMsg is not looked at
// here, so a stream that merely ran out of bytes would also give "".
std::string ReadError(std::vector<uint8_t> bytes, CNetMsg& msg) {
    CStreamBits stream(bytes.data(), int32_t(bytes.size()), false);
    try {
        StreamNetMsg(msg, stream);
    } catch (const CNetMsg_exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(CNetMsgFrame, CommandLikeMessageHasTheHeaderThenItsFieldsLittleEndian) {
    CTestCloseMsg msg;
    msg.m_player = 0x0A0B0C0D;
    // 52 is the 44-byte header plus two four-byte fields. The second field is left at its default,
    // which goes out as four FF bytes.
    std::vector<uint8_t> expected = NetMsgTestHeader(".?AVCTestCloseMsg@@", 52);
    for (uint8_t b : {0x0D, 0x0C, 0x0B, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF})
        expected.push_back(b);
    EXPECT_EQ(FrameBytes(msg), expected);

    CTestEmptyMsg empty;
    EXPECT_EQ(FrameBytes(empty), NetMsgTestHeader(".?AVCTestEmptyMsg@@", 44));
    eem shortName;
    shortName.m_flag = 7;
    std::vector<uint8_t> eemBytes = NetMsgTestHeader(".?AVeem@@", 45);
    eemBytes.push_back(7);
    EXPECT_EQ(FrameBytes(shortName), eemBytes);
}

TEST(CNetMsgFrame, ReadingChecksTheHeader) {
    CTestCloseMsg msg;
    std::vector<uint8_t> good = FrameBytes(msg);
    struct Case {
        const char* what;
        void (*change)(std::vector<uint8_t>&);
        const char* error;
    };
    // The two class names are equally long, so copying 20 bytes replaces all 19 characters and the
    // zero. The last case fills offsets 27 to 43, the rest of the name field, and so leaves no
    // zero in it.
    const Case cases[] = {
        {"valid", [](std::vector<uint8_t>&) {}, ""},
        {"marker", [](std::vector<uint8_t>& b) { b[2] = 1; }, "CNetMsg Invalid header"},
        {"size 43", [](std::vector<uint8_t>& b) { b[4] = 43; }, "CNetMsg Invalid header"},
        {"another class", [](std::vector<uint8_t>& b) { std::memcpy(&b[8], ".?AVCTestEmptyMsg@@", 20); },
         "CNetMsg Invalid header id"},
        {"no zero in the name field", [](std::vector<uint8_t>& b) { std::memset(&b[8 + 19], 'x', 17); },
         "CNetMsg Invalid header id"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        CTestCloseMsg read;
        EXPECT_EQ(ReadError(bytes, read), c.error) << c.what;
    }
}

TEST(CNetMsgFrame, FieldsPastTheEndFailTheStream) {
    CTestCloseMsg msg;
    std::vector<uint8_t> bytes = FrameBytes(msg);
    // The header still announces 52 bytes, but the data stops after the first field. The header is
    // valid, so the failure shows as a false result and not as an exception.
    bytes.resize(48);
    CStreamBits stream(bytes.data(), int32_t(bytes.size()), false);
    CTestCloseMsg read;
    EXPECT_FALSE(StreamNetMsg(read, stream));
}

TEST(CNetMsgFrame, AFrameThatDoesNotFitIsNotWritten) {
    // A fixed buffer of the largest size: exactly 0x80000 fits, one byte more writes nothing.
    const uint32_t blobOverhead = kNetMsgHeaderSize + 2 + 4;
    // The 0xAB fill makes any write visible. With 50 bytes of overhead, the blob that just fits
    // holds 524288 - 50 = 524238 bytes.
    std::vector<uint8_t> buffer(kNetMsgMaxSize, 0xAB);
    for (uint32_t total : {kNetMsgMaxSize, kNetMsgMaxSize + 1}) {
        std::fill(buffer.begin(), buffer.end(), 0xAB);
        CTestBlobMsg blob;
        blob.m_bytes.assign(total - blobOverhead, 0x5A);
        CStreamBits fixed(buffer.data(), int32_t(buffer.size()));
        bool fits = total <= kNetMsgMaxSize;
        EXPECT_EQ(FrameNetMsg(blob, fixed), fits) << total;
        if (fits) {
            EXPECT_EQ(NetMsgCheckHeader(buffer.data()), total);
        } else {
            EXPECT_EQ(fixed.GetPosition(), 0);
            EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xAB; }));
        }
        // A growable stream never carries a frame above the largest size either.
        CStreamBits growable;
        // This stream has no fixed end to run into, so the refusal here must come from the size
        // limit itself.
        EXPECT_EQ(FrameNetMsg(blob, growable), fits) << total;
        EXPECT_EQ(growable.GetSize(), fits ? int32_t(total) : 0);
    }
    // A small fixed buffer that the header fits but the fields do not.
    uint8_t small[50];
    std::memset(small, 0xAB, sizeof small);
    CStreamBits fixed(small, int32_t(sizeof small));
    CTestCloseMsg msg;
    // The header and first field end at byte 48, and the second field would need 52 of the 50
    // bytes. The first byte must still be 0xAB: a failed frame may not leave its header behind.
    EXPECT_FALSE(FrameNetMsg(msg, fixed));
    EXPECT_EQ(small[0], 0xAB);
}

TEST(CNetMsgFrame, ExceptionTextIsCut) {
    std::string text(600, 'e');
    CNetMsg_exception e(text.c_str());
    EXPECT_EQ(std::string(e.what()), text.substr(0, 511));
}

TEST(NetMsgSequence, BroadcastsAreNumberedOneByOne) {
    // The first number is not assumed to be 1, because other code in the same process may have
    // taken numbers before; the steps after it are exact.
    int32_t first = TakeBroadcastSequenceNumber();
    EXPECT_GE(first, 1);
    EXPECT_EQ(TakeBroadcastSequenceNumber(), first + 1);
    EXPECT_EQ(TakeBroadcastSequenceNumber(), first + 2);
}
