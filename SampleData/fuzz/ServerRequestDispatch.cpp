// The server's side of a player's message: arbitrary bytes read as the body of the request or
// session class the first byte chooses, after a valid header, through a registry holding every
// request and every session class. The second byte chooses the sender: its low bits one of the
// sample scenario's players or an id of no player, bit 6 whether the server trusts a battle record
// (the human's acting stack against the heretic's, as the samples choose them, the human's first unit
// to act), bit 7 whether the sender hosts the session. A message that reaches the handler is checked
// against the sender on one map of the sample scenario, built once (the check does not change it):
// the answer must be 0 or a PlayerRequestCode. The message must frame again, and its frame read back
// to the same bytes (ProtocolFuzzKit.h). Seeds: every request of the samples acting for the human and
// for the heretic, and every session class as default.
#include "BattleRecord/CBattleState.h"
#include "GlobalData/LEnumerations.h"
#include "Network2/CNetMsg.h"
#include "Protocol/PlayerRequestCheck.h"
#include "Protocol/ProtocolMessages.h"
#include "Rules/BattleStrength.h"
#include "SampleData/CSampleGameFolder.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"
#include "TestSupport/KyProtocolSamples/PlayerRequestSamples.h"
#include "TestSupport/KyProtocolSamples/ProtocolFuzzKit.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

bool DispatchFuzzIsServerSide(const ProtocolMsgClass& row) {
    return row.kind == EProtocolMsgKind::Request || row.kind == EProtocolMsgKind::Session;
}

// What every input shares: the sample game, its map, the map's players, the trusted record and the
// table rows the first byte chooses from.
struct DispatchFuzzWorld {
    CSampleGameFolder game;
    std::unique_ptr<CNorvastScenarioMap> map;
    CNorvastID human;
    CNorvastID heretic;
    // The map's players, then the empty and the invalid id (ids of no player).
    std::vector<CNorvastID> senders;
    CBattleState battle;
    bool hasBattle = false;
    std::vector<const ProtocolMsgClass*> rows;
};

// Never destroyed: the map's objects refer to the process's global data, which goes first at exit.
DispatchFuzzWorld& DispatchFuzz() {
    static DispatchFuzzWorld* world = new DispatchFuzzWorld;
    return *world;
}

// The human's acting stack against the heretic's, the human's first unit queued to act.
bool DispatchFuzzBattle(DispatchFuzzWorld& world) {
    const CNorvastID attacker = PlayerRequestActingStack(world.map.get(), world.human);
    const CNorvastID defender = PlayerRequestActingStack(world.map.get(), world.heretic);
    if (attacker.IsEmpty() || defender.IsEmpty()) return false;
    world.battle.Init(world.map.get(), attacker, defender, EstimateBattleSideStrength);
    for (int position = 0; position < 6; ++position) {
        const CNorvastID unit = world.battle.GetPositionUnitId(true, position);
        if (unit.IsEmpty()) continue;
        world.battle.QueueAppend(unit, 1);
        return true;
    }
    return false;
}

bool DispatchFuzzWriteSeed(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// One input: the row's index, the sender byte, then the frame's body.
bool DispatchFuzzWriteMessage(const DispatchFuzzWorld& world, const std::string& path, CNetMsg& msg,
                              uint8_t sender) {
    size_t index = 0;
    while (index < world.rows.size() && std::strcmp(world.rows[index]->wireName, msg.GetTypeName()) != 0)
        ++index;
    if (index == world.rows.size()) return false;
    const std::vector<uint8_t> frame = ProtocolFuzzFrame(msg);
    std::vector<uint8_t> bytes = {uint8_t(index), sender};
    bytes.insert(bytes.end(), frame.begin() + kNetMsgHeaderSize, frame.end());
    return DispatchFuzzWriteSeed(path, bytes);
}

bool DispatchFuzzWriteSeeds(const DispatchFuzzWorld& world, const std::string& folder) {
    int n = 0;
    const CNorvastID actors[2][2] = {{world.human, world.heretic}, {world.heretic, world.human}};
    for (size_t a = 0; a < 2; ++a) {
        std::vector<std::unique_ptr<CNetMsg>> samples;
        MakePlayerRequestSamples(world.map.get(), actors[a][0], actors[a][1],
                                 world.hasBattle ? &world.battle : nullptr, samples);
        // The sender byte names the acting player (its index among the senders) with the record.
        size_t sender = 0;
        while (sender < world.senders.size() && world.senders[sender] != actors[a][0])
            ++sender;
        for (const std::unique_ptr<CNetMsg>& msg : samples)
            if (!DispatchFuzzWriteMessage(world, folder + "/request" + std::to_string(n++), *msg,
                                          uint8_t(sender | 0x40)))
                return false;
    }
    for (const ProtocolMsgClass* row : world.rows) {
        if (row->kind != EProtocolMsgKind::Session) continue;
        std::unique_ptr<CNetMsg> msg = row->create();
        if (!DispatchFuzzWriteMessage(world, folder + "/session" + std::to_string(n++), *msg, 0x80))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DispatchFuzzWorld& world = DispatchFuzz();
    std::string error;
    if (!world.game.Build("fuzz_serverrequestdispatch", error) ||
        !(world.map = CSampleScenarioBuilder().Build(error))) {
        std::fprintf(stderr, "the sample game cannot be built: %s\n", error.c_str());
        std::abort();
    }
    for (iterator_omap it(world.map.get(), kIdTypePlayer); !it.IsEnd(); it.Next())
        world.senders.push_back(*it.GetId());
    world.senders.push_back(CNorvastID());
    world.senders.push_back(CNorvastID::MakeInvalid());
    const CNorPlayer* human = FindPlayerByRace(LRaceCategory::L_HUMAN, world.map.get());
    const CNorPlayer* heretic = FindPlayerByRace(LRaceCategory::L_HERETIC, world.map.get());
    if (!human || !heretic) {
        std::fprintf(stderr, "the sample scenario has no human or no heretic player\n");
        std::abort();
    }
    world.human = human->GetId();
    world.heretic = heretic->GetId();
    world.hasBattle = DispatchFuzzBattle(world);
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    for (size_t i = 0; i < count; ++i)
        if (DispatchFuzzIsServerSide(rows[i])) world.rows.push_back(&rows[i]);
    const char* seeds = std::getenv("KY_FUZZ_WRITE_SEEDS");
    if (seeds && !DispatchFuzzWriteSeeds(world, seeds)) {
        std::fprintf(stderr, "the request seeds cannot be written\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const DispatchFuzzWorld& world = DispatchFuzz();
    const ProtocolMsgClass& row = *world.rows[data[0] % world.rows.size()];
    const CNorvastID& sender = world.senders[(data[1] & 0x3F) % world.senders.size()];
    const CBattleState* battle = (data[1] & 0x40) && world.hasBattle ? &world.battle : nullptr;
    const bool senderIsHost = (data[1] & 0x80) != 0;
    ProtocolFuzzDispatch(row, data + 2, size - 2, DispatchFuzzIsServerSide, [&](const CNetMsg& msg) {
        const int answer = CheckPlayerRequest(world.map.get(), sender, senderIsHost, msg, battle);
        if (answer < kRequestOk || answer > kRequestUnknown) __builtin_trap();
        if (!DescribePlayerRequestCode(answer)) __builtin_trap();
    });
    return 0;
}
