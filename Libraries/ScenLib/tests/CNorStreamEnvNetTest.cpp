// The network stream environment: the bytes of every operation, what reading refuses (lengths
// beyond the buffer or the message, identifiers out of range, a message that ends early), the
// record depth, and a set of objects carried by a message.
#include "ScenTablesFixture.h"
#include "ScenTestFixture.h"

#include "ScenLib/CNorStreamEnvNet.h"
#include "ScenLib/ScenarioText.h"
#include "ScenLib/StreamOpener.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace scentest;

namespace {

using Bytes8 = std::vector<uint8_t>;

Bytes8 Written(const std::function<void(INorvastStream&)>& write) {
    CStreamBits bits;
    CNorStreamEnvNet env(&bits);
    EXPECT_TRUE(env.IsWriting());
    write(*env.FindStream("SAny.dbf", CStreamKeys()));
    if (bits.GetSize() == 0) return {};
    return Bytes8(bits.GetData(), bits.GetData() + bits.GetSize());
}

// Reads through `read`; the error it throws ("" for none) and, in `left`, the bytes not read.
std::string Read(const Bytes8& bytes, const std::function<void(INorvastStream&)>& read,
                 int32_t* left = nullptr) {
    CStreamBits bits(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    CNorStreamEnvNet env(&bits);
    EXPECT_TRUE(env.IsReading());
    const std::string error = ErrorOf([&] { read(*env.FindStream("SAny.dbf", CStreamKeys())); });
    if (left) *left = bits.GetSize() - bits.GetPosition();
    return error;
}

Bytes8 Le(std::initializer_list<int32_t> values) {
    Bytes8 bytes;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return bytes;
}

Bytes8 Cat(Bytes8 a, const Bytes8& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Each operation's bytes, and the value read back from them.
TEST(StreamEnvNet, WireOfEachOperation) {
    const std::string longText(300, 'x');
    struct Case {
        const char* what;
        std::function<void(INorvastStream&)> write;
        Bytes8 bytes;
        std::function<void(INorvastStream&)> check;
    } cases[] = {
        {"text abc",
         [](INorvastStream& s) {
             char t[8] = "abc";
             s.StreamString("NAME", t, sizeof t);
         },
         {3, 0, 0, 0, 'a', 'b', 'c'},
         [](INorvastStream& s) {
             char t[8] = "zzzzzzz";
             s.StreamString("NAME", t, sizeof t);
             EXPECT_STREQ(t, "abc");
         }},
        {"empty text",
         [](INorvastStream& s) {
             char t[4] = "";
             s.StreamString("NAME", t, sizeof t);
         },
         {0, 0, 0, 0},
         [](INorvastStream& s) {
             char t[4] = "zz";
             s.StreamString("NAME", t, sizeof t);
             EXPECT_STREQ(t, "");
         }},
        {"empty identifier",
         [](INorvastStream& s) {
             CNorvastID id;
             s.StreamId("OBJ_ID", &id);
         },
         {0, 0, 0, 0},
         [](INorvastStream& s) {
             CNorvastID id = ScenarioId();
             s.StreamId("OBJ_ID", &id);
             EXPECT_TRUE(id.IsEmpty());
         }},
        {"identifier",
         [](INorvastStream& s) {
             CNorvastID id = ObjectId(36, 10);
             s.StreamId("OBJ_ID", &id);
         },
         Le({static_cast<int32_t>(ObjectId(36, 10).GetRaw())}),
         [](INorvastStream& s) {
             CNorvastID id;
             s.StreamId("OBJ_ID", &id);
             EXPECT_EQ(id, ObjectId(36, 10));
         }},
        {"int, byte, bool, count and records",
         [](INorvastStream& s) {
             int32_t v = -2;
             uint8_t b = 0xAB;
             bool f = true;
             int32_t n = 7;
             s.BegRecord();
             s.StreamInt("V", &v);
             s.StreamByte("B", &b);
             s.StreamBool("F", &f);
             s.GetEnv()->GetCountStream()->StreamCount(3, ScenarioId(), &n);
             s.EndRecord();
         },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xAB, 1, 7, 0, 0, 0},
         [](INorvastStream& s) {
             int32_t v = 0, n = 0;
             uint8_t b = 0;
             bool f = false;
             s.BegRecord();
             s.StreamInt("V", &v);
             s.StreamByte("B", &b);
             s.StreamBool("F", &f);
             s.GetEnv()->GetCountStream()->StreamCount(9, CNorvastID(), &n);
             s.EndRecord();
             EXPECT_EQ(v, -2);
             EXPECT_EQ(b, 0xAB);
             EXPECT_TRUE(f);
             EXPECT_EQ(n, 7);
         }},
        {"currency: gold, yellow, orange, white, red",
         [](INorvastStream& s) {
             CCurrency c("G0001:R0005:Y0002:E0003:W0004");
             s.StreamCurrency("BANK", &c);
         },
         Le({1, 2, 3, 4, 5}),
         [](INorvastStream& s) {
             CCurrency c;
             s.StreamCurrency("BANK", &c);
             EXPECT_EQ(c, CCurrency("G0001:R0005:Y0002:E0003:W0004"));
         }},
        {"an amount of 10000 travels and comes back as 9999",
         [](INorvastStream& s) {
             CCurrency c; // every part 10000
             s.StreamCurrency("BANK", &c);
         },
         Le({10000, 10000, 10000, 10000, 10000}),
         [](INorvastStream& s) {
             CCurrency c;
             s.StreamCurrency("BANK", &c);
             EXPECT_EQ(c, CCurrency("G9999:R9999:Y9999:E9999:W9999"));
         }},
        {"binary",
         [](INorvastStream& s) {
             uint8_t b[3] = {1, 2, 3};
             int32_t n = 3;
             s.StreamBinary("BLOB", b, &n, 3);
         },
         {3, 0, 0, 0, 1, 2, 3},
         [](INorvastStream& s) {
             uint8_t b[4] = {};
             int32_t n = 0;
             s.StreamBinary("BLOB", b, &n, 4);
             EXPECT_EQ(n, 3);
             EXPECT_EQ(b[2], 3);
         }},
        {"text of 300 characters cut to 255",
         [&](INorvastStream& s) {
             ScenarioText t;
             t.SetText(longText.c_str());
             s.StreamText("TITLE", &t);
         },
         Cat(Le({255}), Bytes8(255, 'x')),
         [](INorvastStream& s) {
             ScenarioText t;
             s.StreamText("TITLE", &t);
             EXPECT_EQ(t.GetText(), std::string(255, 'x').c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Written(c.write), c.bytes);
        int32_t left = -1;
        EXPECT_EQ(Read(c.bytes, c.check, &left), "");
        EXPECT_EQ(left, 0);
    }
}

// Lengths and values a reader refuses, and where a message that ends early fails; nothing is
// copied past the caller's storage.
TEST(StreamEnvNet, WhatReadingRefuses) {
    char buffer[8];
    uint8_t bytes[4];
    auto readString = [&](INorvastStream& s) {
        std::memset(buffer, '#', sizeof buffer);
        s.StreamString("NAME", buffer, 4);
    };
    auto readBinary = [&](INorvastStream& s) {
        std::memset(bytes, 0xEE, sizeof bytes);
        int32_t n = 5;
        s.StreamBinary("BLOB", bytes, &n, 2);
    };
    auto readId = [](INorvastStream& s) {
        CNorvastID id;
        s.StreamId("OBJ_ID", &id);
    };
    auto readCurrency = [](INorvastStream& s) {
        CCurrency c;
        s.StreamCurrency("BANK", &c);
    };
    struct Case {
        const char* what;
        Bytes8 message;
        std::function<void(INorvastStream&)> read;
        std::string error;
    } cases[] = {
        {"a text longer than the buffer", Cat(Le({4}), {'a', 'b', 'c', 'd'}), readString,
         "Scenario: 'NAME' StreamNet: Error reading string"},
        {"a text longer than the message", Cat(Le({3}), {'a', 'b'}), readString,
         "Scenario: 'NAME' StreamNet: Error reading string"},
        {"no length", {1, 0}, readString, "Scenario: 'NAME' StreamNet: Error reading string"},
        {"a block longer than the storage", Cat(Le({3}), {1, 2, 3}), readBinary,
         "Scenario: 'BLOB' StreamNet: Error reading binary"},
        {"a block longer than the message", Cat(Le({2}), {1}), readBinary,
         "Scenario: 'BLOB' StreamNet: Error reading binary"},
        {"the invalid identifier", Le({0x003F0000}), readId,
         "Scenario: Error invalid value '4128768' in field 'OBJ_ID'"},
        {"an identifier of type 58", Le({0x003A0000}), readId,
         "Scenario: Error invalid value '3801088' in field 'OBJ_ID'"},
        {"an amount that ends in its white part", Le({1, 2, 3}), readCurrency,
         "Scenario: 'WHITE' StreamNet: Error reading int"},
        {"no int",
         {1, 2, 3},
         [](INorvastStream& s) {
             int32_t v = 0;
             s.StreamInt("V", &v);
         },
         "Scenario: 'V' StreamNet: Error reading int"},
        {"no byte",
         {},
         [](INorvastStream& s) {
             uint8_t v = 0;
             s.StreamByte("B", &v);
         },
         "Scenario: 'B' StreamNet: Error reading byte"},
        {"no bool",
         {},
         [](INorvastStream& s) {
             bool v = false;
             s.StreamBool("F", &v);
         },
         "Scenario: 'F' StreamNet: Error reading bool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.message, c.read), c.error);
    }
    // Nothing of a refused text or block was copied.
    EXPECT_EQ(Read(Cat(Le({4}), {'a', 'b', 'c', 'd'}), readString),
              "Scenario: 'NAME' StreamNet: Error reading string");
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(std::string(buffer + 1, 7), std::string(7, '#'));
    EXPECT_EQ(Read(Cat(Le({3}), {1, 2, 3}), readBinary), "Scenario: 'BLOB' StreamNet: Error reading binary");
    EXPECT_EQ(bytes[0], 0xEE);

    // A length of -5 reads as the empty text and takes only its own 4 bytes; a block of -5 as none.
    int32_t left = 0;
    EXPECT_EQ(Read(
                  Cat(Le({-5}), Le({-5, 9})),
                  [&](INorvastStream& s) {
                      readString(s);
                      EXPECT_STREQ(buffer, "");
                      int32_t n = 77;
                      s.StreamBinary("BLOB", bytes, &n, 2);
                      EXPECT_EQ(n, 0);
                  },
                  &left),
              "");
    EXPECT_EQ(left, 4);
    // The raw identifier 0 is the empty identifier.
    EXPECT_EQ(Read(Le({0}), readId), "");

    // A message of exactly the fields' bytes reads; one byte less fails in the last field.
    const Bytes8 whole = Cat(Le({7}), Cat(Le({2}), {'h', 'i'}));
    auto both = [](INorvastStream& s) {
        int32_t v = 0;
        char t[8];
        s.StreamInt("V", &v);
        s.StreamString("NAME", t, sizeof t);
    };
    EXPECT_EQ(Read(whole, both), "");
    EXPECT_EQ(Read(Bytes8(whole.begin(), whole.end() - 1), both),
              "Scenario: 'NAME' StreamNet: Error reading string");
}

TEST(StreamEnvNet, OneStreamWithRecordDepthAndNullValues) {
    CStreamBits bits;
    CNorStreamEnvNet env(&bits);
    EXPECT_EQ(env.GetEnvType(), kStreamEnvNetwork);
    INorvastStream* stream = env.FindStream("SUnit.dbf", CStreamKeys());
    CStreamKeys keys;
    keys.AddString("INV_ID", "x");
    env.OpenStream("SItem.dbf", keys);
    env.CloseStream(stream, "SItem.dbf", keys);
    EXPECT_EQ(env.FindStream("SItem.dbf", keys), stream);
    {
        StreamOpener opener(&env, "SOther.dbf", keys);
        EXPECT_EQ(opener.GetStream(), stream);
    }
    EXPECT_TRUE(stream->HasField("ANY"));
    EXPECT_TRUE(env.GetCountStream()->HasCount(CNorvastID()));

    auto* net = dynamic_cast<CNorStreamNet*>(stream);
    ASSERT_NE(net, nullptr);
    net->BegRecord();
    net->BegRecord();
    net->EndRecord();
    net->EndRecord();
    EXPECT_EQ(ErrorOf([&] { net->EndRecord(); }), "CNorStreamNet: Not in a record");
    EXPECT_EQ(net->GetDepth(), -1);
    net->BegRecord();
    EXPECT_EQ(net->GetDepth(), 0);

    struct Case {
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {[&] { stream->StreamString("F", nullptr, 4); },
         "Scenario: 'F' CNorStreamEnvNet::StreamString: param"},
        {[&] { stream->StreamInt("F", nullptr); }, "Scenario: 'F' CNorStreamEnvNet::StreamInt: param"},
        {[&] { stream->StreamByte("F", nullptr); }, "Scenario: 'F' CNorStreamEnvNet::StreamByte: param"},
        {[&] { stream->StreamBool("F", nullptr); }, "Scenario: 'F' CNorStreamEnvNet::StreamBool: param"},
        {[&] { stream->StreamBinary("F", nullptr, nullptr, 0); },
         "Scenario: 'F' CNorStreamEnvNet::StreamBinary: param"},
        {[&] { stream->StreamId("F", nullptr); }, "Scenario: 'F' CNorStreamEnvNet::StreamId: param"},
        {[&] { stream->StreamCurrency("F", nullptr); },
         "Scenario: 'F' CNorStreamEnvNet::StreamCurrency: param"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.call), c.error);
    EXPECT_EQ(bits.GetSize(), 0);

    EXPECT_EQ(env.GetErrors(), nullptr);
    stream->AddError("one");
    env.AddError("two");
    EXPECT_STREQ(env.GetErrors(), "one\ntwo\n");
}

// A write into a fixed buffer that is full fails with the same texts.
TEST(StreamEnvNet, FullFixedBufferFails) {
    uint8_t buffer[6];
    CStreamBits bits(buffer, sizeof buffer);
    CNorStreamEnvNet env(&bits);
    INorvastStream* s = env.FindStream("", CStreamKeys());
    int32_t v = 1;
    EXPECT_EQ(ErrorOf([&] { s->StreamInt("A", &v); }), "");
    EXPECT_EQ(ErrorOf([&] { s->StreamInt("B", &v); }), "Scenario: 'B' StreamNet: Error reading int");
    char text[4] = "ab";
    EXPECT_EQ(ErrorOf([&] { s->StreamString("C", text, sizeof text); }),
              "Scenario: 'C' StreamNet: Error reading string");
}

// The objects of a map in a message: the count, then per object its class name, its identifier and
// its fields; read back into another map they stream the same records.
TEST(StreamEnvNet, ObjectSetThroughAMessage) {
    RegisterTestRecord();
    CNorvastScenarioMap map(ScenarioId());
    for (int i = 0; i < 4; ++i) {
        CTestRecord* record = CTestRecord::Make(ObjectId(CTestRecord::kType, i), i + 1);
        record->entries.push_back(i); // every record ends with an entry
        ASSERT_TRUE(map.InsertObject(record));
    }
    CStreamBits message;
    std::string errors;
    ASSERT_TRUE(SaveMapToMessage(map, message, &errors)) << errors;
    const Bytes8 bytes(message.GetData(), message.GetData() + message.GetSize());
    const std::string what = CTestRecord::kRegisteredName;
    const CNorvastID first = map.GetTable().First()->id;
    const Bytes8 head =
        Cat(Cat(Cat(Le({4}), Le({static_cast<int32_t>(what.size())})), Bytes8(what.begin(), what.end())),
            Le({static_cast<int32_t>(first.GetRaw())}));
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(Bytes8(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(head.size())), head);

    CNorvastScenarioMap read(ScenarioId());
    ASSERT_TRUE(LoadMapFromMessage(read, bytes, &errors)) << errors;
    EXPECT_EQ(ObjectRecords(read), ObjectRecords(map));
    // One byte short: the load fails in the last field and takes back what it inserted.
    CNorvastScenarioMap shortOne(ScenarioId());
    EXPECT_FALSE(LoadMapFromMessage(shortOne, Bytes8(bytes.begin(), bytes.end() - 1), &errors));
    EXPECT_EQ(errors, "Scenario: 'ENTRY' StreamNet: Error reading int\n");
    EXPECT_EQ(shortOne.GetObjectCount(), 0);
}
