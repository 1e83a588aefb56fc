// Dispatch of framed buffers through the registry: round trips, the order of the maps, maps that
// come and go during a dispatch, and the buffers that are refused, by the registry itself or by the
// entry that streams them.
#include "Network2/CNetMsgMap.h"
#include "Network2/tests/NetTestMsgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace net2test;

namespace {

// A framed message in a receive buffer of the largest size, as the transports deliver it.
std::vector<uint8_t> MapTestBuffer(CNetMsg& msg) {
    CStreamBits stream;
    EXPECT_TRUE(FrameNetMsg(msg, stream));
    std::vector<uint8_t> buffer(kNetMsgMaxSize, 0);
    std::memcpy(buffer.data(), stream.GetData(), size_t(stream.GetSize()));
    return buffer;
}

void MapTestSetSize(std::vector<uint8_t>& b, uint32_t size) {
    for (int i = 0; i < 4; ++i)
        b[4 + i] = uint8_t(size >> (8 * i));
}

// A receiver that records what reached it, and may run an action inside its handler.
struct MapTestReceiver {
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> action;
    CTestCloseMsg lastClose;
    CTestBlobMsg lastBlob;
    uint32_t lastFrom = 0, lastTo = 0;

    bool OnClose(const CTestCloseMsg* m, uint32_t from) {
        log->push_back(name);
        lastClose = *m;
        lastFrom = from;
        if (action) action();
        return true;
    }
    bool OnBlob(const CTestBlobMsg* m, uint32_t from, uint32_t to) {
        log->push_back(name);
        lastBlob = *m;
        lastFrom = from;
        lastTo = to;
        return false; // the registry counts a delivered message whatever its handler answers
    }
    bool OnEmpty(const CTestEmptyMsg*, uint32_t) {
        log->push_back(name);
        return true;
    }
    bool OnLong(const CTestName35CharactersLongMsgX*, uint32_t) {
        log->push_back(name);
        return true;
    }
};

// An entry that takes its class's buffers as they come, without streaming them (as a receiver that
// reads only the header does): only the registry's own checks stand between it and a bad size.
class MapTestRawEntry : public CNetMsgMapEntry {
public:
    explicit MapTestRawEntry(std::vector<uint32_t>& sizes) : m_sizes(sizes) {}
    const char* GetMessageName() const override { return CTestEmptyMsg().GetTypeName(); }
    ENetMsgDispatch Dispatch(const uint8_t* buffer, uint32_t, uint32_t) override {
        m_sizes.push_back(uint32_t(buffer[4]) | uint32_t(buffer[5]) << 8 | uint32_t(buffer[6]) << 16 |
                          uint32_t(buffer[7]) << 24);
        return ENetMsgDispatch::Handled;
    }

private:
    std::vector<uint32_t>& m_sizes;
};

// A registry with a receiver and a map per name, each map holding the three entries.
struct MapTestWorld {
    CNetMsgMapRegistry registry;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<MapTestReceiver>> receivers;
    std::vector<std::unique_ptr<CNetMsgMap>> maps;

    MapTestReceiver& Add(const std::string& name) {
        receivers.push_back(std::make_unique<MapTestReceiver>(MapTestReceiver{name, &log, {}, {}, {}}));
        MapTestReceiver* r = receivers.back().get();
        maps.push_back(std::make_unique<CNetMsgMap>(&registry));
        maps.back()->AddEntry(NewNetMsgEntry(r, &MapTestReceiver::OnClose));
        maps.back()->AddEntry(NewNetMsgEntry(r, &MapTestReceiver::OnBlob));
        maps.back()->AddEntry(NewNetMsgEntry(r, &MapTestReceiver::OnEmpty));
        maps.back()->AddEntry(NewNetMsgEntry(r, &MapTestReceiver::OnLong));
        return *r;
    }
};

} // namespace

TEST(CNetMsgMapRegistry, RoundTripsReachTheHandlerWithEveryField) {
    MapTestWorld w;
    MapTestReceiver& r = w.Add("a");
    for (uint32_t length : {0u, 1u, 1000u, kNetMsgMaxSize - 50}) {
        CTestBlobMsg blob;
        blob.m_tag = 0xBEEF;
        for (uint32_t i = 0; i < length; ++i)
            blob.m_bytes.push_back(uint8_t(i * 7));
        std::vector<uint8_t> buffer = MapTestBuffer(blob);
        EXPECT_EQ(w.registry.Dispatch(buffer.data(), 0x1000000, 1), 1) << length;
        EXPECT_EQ(r.lastBlob.m_tag, 0xBEEF);
        EXPECT_EQ(r.lastBlob.m_bytes, blob.m_bytes);
        EXPECT_EQ(r.lastFrom, 0x1000000u);
        EXPECT_EQ(r.lastTo, 1u);
    }
    CTestCloseMsg close;
    close.m_player = 0xFFFFFF;
    close.m_sequence = 3;
    std::vector<uint8_t> buffer = MapTestBuffer(close);
    EXPECT_EQ(w.registry.Dispatch(buffer.data(), 1, 0xFFFFFF), 1);
    EXPECT_EQ(r.lastClose.m_player, 0xFFFFFFu);
    EXPECT_EQ(r.lastClose.m_sequence, 3);
}

TEST(CNetMsgMapRegistry, RefusesBadBuffersWithoutCallingAHandler) {
    CTestCloseMsg close;
    CTestBlobMsg blob;
    blob.m_bytes.assign(10, 1);
    CTestName35CharactersLongMsgX longest;
    struct Case {
        const char* what;
        CNetMsg* msg;
        std::function<void(std::vector<uint8_t>&)> change;
        int32_t count;
    };
    const Case cases[] = {
        {"valid", &close, [](std::vector<uint8_t>&) {}, 1},
        {"field-less message, header only", &longest, [](std::vector<uint8_t>&) {}, 1},
        {"marker", &close, [](std::vector<uint8_t>& b) { b[0] = 0xFE; }, 0},
        {"high marker bytes", &close, [](std::vector<uint8_t>& b) { b[3] = 0x01; }, 0},
        {"size 43", &close, [](std::vector<uint8_t>& b) { MapTestSetSize(b, 43); }, 0},
        {"size 0", &close, [](std::vector<uint8_t>& b) { MapTestSetSize(b, 0); }, 0},
        {"size above the largest", &close,
         [](std::vector<uint8_t>& b) { MapTestSetSize(b, kNetMsgMaxSize + 1); }, 0},
        {"size far above", &close, [](std::vector<uint8_t>& b) { MapTestSetSize(b, 0xFFFFFFFF); }, 0},
        {"size the largest, trailing bytes", &close,
         [](std::vector<uint8_t>& b) { MapTestSetSize(b, kNetMsgMaxSize); }, 1},
        {"fields past the size", &close, [](std::vector<uint8_t>& b) { MapTestSetSize(b, 48); }, 0},
        {"count past the size", &blob, [](std::vector<uint8_t>& b) { b[46] = 11; }, 0},
        {"unknown class", &close,
         [](std::vector<uint8_t>& b) { std::memcpy(&b[8], ".?AVCTestOtherMsg@@", 20); }, 0},
        // The longest name with one more character where its zero belongs, and no zero after it:
        // cut to 36 characters it would match the entry's key.
        {"name field without a zero", &longest, [](std::vector<uint8_t>& b) { b[8 + 35] = '!'; }, 0},
        {"name field without a zero, rest nonzero", &close,
         [](std::vector<uint8_t>& b) { std::memset(&b[8 + 19], '@', 17); }, 0},
    };
    for (const Case& c : cases) {
        MapTestWorld w;
        w.Add("a");
        w.Add("b");
        std::vector<uint8_t> buffer = MapTestBuffer(*c.msg);
        c.change(buffer);
        int32_t expected = c.count * 2;
        EXPECT_EQ(w.registry.Dispatch(buffer.data(), 2, 1), expected) << c.what;
        EXPECT_EQ(int32_t(w.log.size()), expected) << c.what;
    }
    CNetMsgMapRegistry empty;
    EXPECT_EQ(empty.Dispatch(nullptr, 0, 1), 0);
}

// The registry itself holds the size to 44 (the header) .. 0x80000: a size below the header never
// reaches an entry, even one that would not stream the message.
TEST(CNetMsgMapRegistry, OnlySizesFromTheHeaderToTheLargestReachAnEntry) {
    struct Case {
        uint32_t size;
        bool delivered;
    };
    const Case cases[] = {{0, false}, {1, false},      {8, false},       {43, false},        {44, true},
                          {45, true}, {0x80000, true}, {0x80001, false}, {0xFFFFFFFF, false}};
    for (const Case& c : cases) {
        CNetMsgMapRegistry registry;
        CNetMsgMap map(&registry);
        std::vector<uint32_t> seen;
        map.AddEntry(new MapTestRawEntry(seen));
        CTestEmptyMsg empty;
        std::vector<uint8_t> buffer = MapTestBuffer(empty);
        MapTestSetSize(buffer, c.size);
        EXPECT_EQ(registry.Dispatch(buffer.data(), 2, 1), c.delivered ? 1 : 0) << c.size;
        EXPECT_EQ(seen, c.delivered ? std::vector<uint32_t>{c.size} : std::vector<uint32_t>{}) << c.size;
    }
}

TEST(CNetMsgMapRegistry, EveryMapWithTheClassGetsTheBufferInRegistrationOrder) {
    MapTestWorld w;
    w.Add("a");
    CNetMsgMap other(&w.registry); // a map without the class is passed over
    w.Add("b");
    w.Add("c");
    CTestEmptyMsg msg;
    std::vector<uint8_t> buffer = MapTestBuffer(msg);
    EXPECT_EQ(w.registry.Dispatch(buffer.data(), 2, 1), 3);
    EXPECT_EQ(w.log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CNetMsgMapRegistry, MapsComeAndGoDuringADispatch) {
    CTestCloseMsg msg;
    std::vector<uint8_t> buffer = MapTestBuffer(msg);
    struct Case {
        const char* what;
        std::function<void(MapTestWorld&)> actionOfB;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"b destroys its own map", [](MapTestWorld& w) { w.maps[1].reset(); }, {"a", "b", "c", "d"}},
        {"b destroys the next map", [](MapTestWorld& w) { w.maps[2].reset(); }, {"a", "b", "d"}},
        {"b destroys an earlier map", [](MapTestWorld& w) { w.maps[0].reset(); }, {"a", "b", "c", "d"}},
        {"b destroys the last two",
         [](MapTestWorld& w) { w.maps[2].reset(), w.maps[3].reset(); },
         {"a", "b"}},
        {"b adds a map", [](MapTestWorld& w) { w.Add("e"); }, {"a", "b", "c", "d", "e"}},
    };
    for (const Case& c : cases) {
        MapTestWorld w;
        w.Add("a");
        MapTestReceiver& b = w.Add("b");
        w.Add("c");
        w.Add("d");
        w.receivers.reserve(8);
        w.maps.reserve(8);
        bool once = true;
        b.action = [&] {
            if (once) c.actionOfB(w);
            once = false;
        };
        EXPECT_EQ(w.registry.Dispatch(buffer.data(), 2, 1), int32_t(c.log.size())) << c.what;
        EXPECT_EQ(w.log, c.log) << c.what;
    }
}

TEST(CNetMsgMap, KeepsTheFirstEntryForAClassAndUnregistersOnDestruction) {
    MapTestWorld w;
    MapTestReceiver& first = w.Add("first");
    MapTestReceiver second{"second", &w.log, {}, {}, {}};
    w.maps[0]->AddEntry(NewNetMsgEntry(&second, &MapTestReceiver::OnClose));
    w.maps[0]->AddEntry(nullptr);
    CTestCloseMsg msg;
    std::vector<uint8_t> buffer = MapTestBuffer(msg);
    EXPECT_EQ(w.registry.Dispatch(buffer.data(), 2, 1), 1);
    EXPECT_EQ(w.log, std::vector<std::string>{"first"});
    EXPECT_TRUE(w.maps[0]->HasEntry(".?AVCTestCloseMsg@@"));
    EXPECT_FALSE(w.maps[0]->HasEntry(".?AVCTestOtherMsg@@"));
    (void)first;

    // A map is on one registry at most once.
    EXPECT_FALSE(w.registry.Register(w.maps[0].get()));
    CNetMsgMapRegistry another;
    EXPECT_FALSE(another.Register(w.maps[0].get()));
    EXPECT_EQ(w.registry.GetMapCount(), 1u);
    w.maps[0].reset();
    EXPECT_EQ(w.registry.GetMapCount(), 0u);
    EXPECT_EQ(w.registry.Dispatch(buffer.data(), 2, 1), 0);

    // A map outliving its registry is left unregistered.
    auto registry = std::make_unique<CNetMsgMapRegistry>();
    CNetMsgMap orphan(registry.get());
    registry.reset();
    EXPECT_EQ(orphan.GetRegistry(), nullptr);
}
