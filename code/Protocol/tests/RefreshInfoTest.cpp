// The refresh: its empty and header-only forms, the shared objects it adds, the whole sample
// scenario carried with every object's network bytes, and the refreshes refused whole (a corrupted
// or cut object, a missing scenario id) or not written (an object that cannot stream), each logged.
#include "Network2/CNetMsgMap.h"
#include "RefreshWorld.h"
#include "SampleData/CSampleSaveVariant.h"
#include "SampleData/SampleDataBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/INorScenarioObject.h"

#include <cstring>

namespace {

// An object of a class nobody registered for streaming: it cannot be written.
class RefreshUnregisteredObject : public INorScenarioObject {
public:
    using INorScenarioObject::INorScenarioObject;
    void Stream(INorvastObjectMap*, INorvastStreamEnv*) override {}
};

// A receiver of refreshes on a registry, as a client's command queue has one.
struct RefreshReceiver {
    std::vector<CNorvastScenarioMap*> maps;
    int calls = 0;
    bool OnRefresh(const CRefreshInfo* msg, uint32_t) {
        ++calls;
        return msg->GetMap() != nullptr;
    }
};

// Offers the frame to a registry with one refresh entry; the number of handlers called.
int32_t RefreshDispatch(const std::vector<uint8_t>& bytes, RefreshReceiver& receiver) {
    CNetMsgMapRegistry registry;
    CNetMsgMap map(&registry);
    map.AddEntry(NewNetMsgEntry(&receiver, &RefreshReceiver::OnRefresh));
    std::vector<uint8_t> buffer(kNetMsgMaxSize, 0);
    std::memcpy(buffer.data(), bytes.data(), std::min(bytes.size(), buffer.size()));
    return registry.Dispatch(buffer.data(), 7, 1);
}

bool RefreshRead(CRefreshInfo& refresh, const std::vector<uint8_t>& bytes) {
    CStreamBits stream(bytes.data(), int32_t(bytes.size()), false);
    return StreamNetMsg(refresh, stream);
}

} // namespace

using RefreshInfo = RefreshWorldSuite;

TEST_F(RefreshInfo, EmptyRefreshIsHeaderScenarioIdAndNoObjects) {
    CRefreshInfo empty(s_sample->GetId());
    const std::vector<uint8_t> bytes = RefreshFrame(empty);
    ASSERT_EQ(bytes.size(), 52u);
    EXPECT_EQ(NetMsgReadU32(bytes.data() + 4), 52u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 8), ".?AVCRefreshInfo@@");
    EXPECT_EQ(NetMsgReadU32(bytes.data() + 44), s_sample->GetId().GetRaw());
    EXPECT_EQ(NetMsgReadU32(bytes.data() + 48), 0u);

    // Without a map: the invalid scenario id and no objects.
    CRefreshInfo none;
    const std::vector<uint8_t> noneBytes = RefreshFrame(none);
    ASSERT_EQ(noneBytes.size(), 52u);
    EXPECT_EQ(NetMsgReadU32(noneBytes.data() + 44), CNorvastID::kInvalidRaw);

    CRefreshInfo read;
    ASSERT_TRUE(RefreshRead(read, bytes));
    ASSERT_NE(read.GetMap(), nullptr);
    EXPECT_EQ(read.GetMap()->GetId(), s_sample->GetId());
    EXPECT_EQ(read.GetMap()->GetObjectCount(), 0);
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(RefreshInfo, AddsEachObjectOnceAsAShare) {
    const CNorvastID id = s_sample->GetTable().First()->id;
    CRefreshInfo refresh(s_sample->GetId());
    EXPECT_FALSE(refresh.HasObject(id));
    EXPECT_TRUE(refresh.AddObject(*s_sample, id));
    EXPECT_FALSE(refresh.AddObject(*s_sample, id));
    EXPECT_TRUE(refresh.HasObject(id));
    EXPECT_EQ(refresh.GetMap()->GetObjectCount(), 1);
    // The server's object itself, not a copy.
    EXPECT_EQ(refresh.GetMap()->FindObject(id), s_sample->FindObject(id));

    EXPECT_FALSE(refresh.AddObject(*s_sample, CNorvastID::FromString("S001SK0999")));
    CRefreshInfo none;
    EXPECT_FALSE(none.AddObject(*s_sample, id));
    EXPECT_FALSE(none.HasObject(id));
}

TEST_F(RefreshInfo, WholeSampleRoundTripsWithTheServersNetworkBytes) {
    std::unique_ptr<CRefreshInfo> refresh = RefreshOfWholeMap(*s_sample);
    const std::vector<uint8_t> bytes = RefreshFrame(*refresh);
    ASSERT_GT(bytes.size(), 52u);
    EXPECT_EQ(NetMsgReadU32(bytes.data() + 48), uint32_t(s_sample->GetObjectCount()));

    // The objects of the refresh are the sample's message, after the header and the scenario id; the
    // refresh's map may hold them in another order (equal hashes keep their insertion order).
    std::vector<uint8_t> message;
    std::string error;
    ASSERT_TRUE(WriteScenarioMessage(*s_sample, message, error)) << error;
    EXPECT_EQ(bytes.size(), 48 + message.size());

    // Read into a refresh that holds another map: the map read replaces it.
    CRefreshInfo read(CNorvastID::FromString("S002SC0000"));
    ASSERT_TRUE(read.AddObject(*s_sample, s_sample->GetTable().First()->id));
    ASSERT_TRUE(RefreshRead(read, bytes));
    ASSERT_NE(read.GetMap(), nullptr);
    EXPECT_EQ(read.GetMap()->GetId(), s_sample->GetId());
    EXPECT_NE(read.GetMap()->FindObject(s_sample->GetTable().First()->id),
              s_sample->FindObject(s_sample->GetTable().First()->id));
    EXPECT_EQ(ObjectRecordSet(*read.GetMap()), ObjectRecordSet(*s_sample));

    // Written again and read again: reading can reverse objects that share a bucket, so the second
    // cycle gives the first bytes back.
    const std::vector<uint8_t> again = RefreshFrame(read);
    ASSERT_EQ(again.size(), bytes.size());
    CRefreshInfo second;
    ASSERT_TRUE(RefreshRead(second, again));
    EXPECT_EQ(RefreshFrame(second), bytes);
    EXPECT_EQ(ObjectRecordSet(*second.GetMap()), ObjectRecordSet(*s_sample));
    RefreshReceiver receiver;
    EXPECT_EQ(RefreshDispatch(bytes, receiver), 1);
    EXPECT_TRUE(m_log.Lines().empty());
}

TEST_F(RefreshInfo, CorruptedOrCutObjectRefusesTheRefreshAndIsLogged) {
    std::unique_ptr<CRefreshInfo> refresh = RefreshOfWholeMap(*s_sample);
    const std::vector<uint8_t> bytes = RefreshFrame(*refresh);
    ASSERT_FALSE(bytes.empty());
    // One object changed (a field's value, a text's length, an id, a class name), the object set cut
    // inside an object, and the count.
    for (const char* name :
         {"merchant-item-unknown", "text-beyond-its-buffer", "object-id-invalid", "what-unknown-class",
          "string-beyond-bytes-left", "truncated-in-currency", "count-negative"}) {
        SCOPED_TRACE(name);
        CSampleSaveVariant variant;
        std::string error;
        ASSERT_TRUE(LoadSampleSaveVariant(SampleDataSourceDir(), name, variant, error, kBrokenMessageFolder))
            << error;
        std::vector<uint8_t> objects(bytes.begin() + 48, bytes.end());
        ASSERT_TRUE(variant.Apply(objects, error, false)) << error;
        std::vector<uint8_t> broken(bytes.begin(), bytes.begin() + 48);
        broken.insert(broken.end(), objects.begin(), objects.end());
        RefreshPatchSize(broken);

        const size_t logged = m_log.Lines().size();
        CRefreshInfo read(s_sample->GetId());
        const CNorvastID kept = s_sample->GetTable().First()->id;
        ASSERT_TRUE(read.AddObject(*s_sample, kept));
        EXPECT_FALSE(RefreshRead(read, broken));
        // Refused whole: the refresh keeps what it held.
        EXPECT_EQ(read.GetMap()->GetObjectCount(), 1);
        EXPECT_TRUE(read.HasObject(kept));
        RefreshReceiver receiver;
        EXPECT_EQ(RefreshDispatch(broken, receiver), 0);
        EXPECT_EQ(receiver.calls, 0);

        const std::vector<std::string> lines = m_log.Lines();
        ASSERT_EQ(lines.size(), logged + 2);
        EXPECT_EQ(lines[logged], RefreshLogLine("Error reading objects", variant.ExpectedMessage("")));
        EXPECT_EQ(lines[logged + 1], lines[logged]);
    }
}

TEST_F(RefreshInfo, TruncatedRefreshIsRefused) {
    std::unique_ptr<CRefreshInfo> refresh = RefreshOfWholeMap(*s_sample);
    const std::vector<uint8_t> bytes = RefreshFrame(*refresh);
    ASSERT_GT(bytes.size(), 200u);
    // Header only (the scenario id missing: the invalid one, then no count), inside the count, inside
    // the objects, one byte short.
    for (size_t size : {size_t(44), size_t(50), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(size);
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + size);
        RefreshPatchSize(cut);
        const size_t logged = m_log.Lines().size();
        CRefreshInfo read;
        EXPECT_FALSE(RefreshRead(read, cut));
        EXPECT_EQ(read.GetMap(), nullptr);
        RefreshReceiver receiver;
        EXPECT_EQ(RefreshDispatch(cut, receiver), 0);
        EXPECT_EQ(m_log.Lines().size(), logged + 2);
    }
    ASSERT_FALSE(m_log.Lines().empty());
    EXPECT_EQ(m_log.Lines().back().rfind("CRefreshInfo: Error reading objects 'Scenario: ", 0), 0u)
        << m_log.Lines().back();
}

TEST_F(RefreshInfo, ObjectThatCannotBeWrittenStopsTheSend) {
    CNorvastScenarioMap source(s_sample->GetId());
    const CNorvastID id = s_sample->GetTable().First()->id;
    ASSERT_TRUE(source.InsertObject(new RefreshUnregisteredObject(id)));
    CRefreshInfo refresh(s_sample->GetId());
    ASSERT_TRUE(refresh.AddObject(source, id));

    std::vector<uint8_t> fixed(4096, 0xAB);
    CStreamBits stream(fixed.data(), int32_t(fixed.size()));
    EXPECT_FALSE(FrameNetMsg(refresh, stream));
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(fixed, std::vector<uint8_t>(4096, 0xAB));
    const std::vector<std::string> lines = m_log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("CRefreshInfo: Error writing objects '"), std::string::npos);
    EXPECT_NE(lines.back().find("Class not registered for streaming"), std::string::npos) << lines.back();
}
