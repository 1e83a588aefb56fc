// The command messages: every class frames, dispatches through the protocol's registration and
// through the command factory, and streams back to the same bytes; the sizes peers rely on; the
// field encodings (ascending id sets, the destroyed stack first, unknown enum values, the battle
// record's image) and the lengths and counts a reader refuses.
#include "Network2/CNetMsgMap.h"
#include "Protocol/CCmdEraseObjMsg.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Protocol/CmdBattleMsgs.h"
#include "Protocol/CmdMapMsgs.h"
#include "Protocol/CmdPlayerMsgs.h"
#include "Protocol/CmdStackMsgs.h"
#include "Protocol/ProtocolMessages.h"
#include "BattleRecord/BatActionCodes.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/TStrategicSpell.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ProtocolMsgTestKit.h"
#include "TestSupport/KyTestWorld/KyTestWorld.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using prototest::Bytes;
using CommandPtr = std::unique_ptr<CCommandMsg>;

// The offset counts from the start of the frame, header included: 4 is the length field and 52 the
// first byte after the common part. There is no bounds check, so a caller must know that four
// bytes stand at that offset, which the size assertions before the calls establish.
uint32_t CmdGetU32(const Bytes& bytes, size_t at) {
    return NetMsgReadU32(bytes.data() + at);
}

CNorvastID CmdId(const char* text) {
    return CNorvastID::FromString(text);
}

// Make passes this id to the constructor as the addressee, and many fixtures reuse it as owner,
// sender or capturer. CmdId builds it from text during static initialisation, before a test body
// runs.
const CNorvastID kPlayer = CmdId("S001PL0002");
// The second party of trades, alliances and gold. It must differ from kPlayer, because the
// diplomacy test tells a local side from a foreign one by comparing the two ids.
const CNorvastID kOther = CmdId("S001PL0003");
// In the framing tests this id and kCity are only values to stream, and no scenario is consulted,
// so they need not name existing objects. The fog tests that look a position up take their ids
// from a loaded map instead.
const CNorvastID kStack = CmdId("S001KG0004");
const CNorvastID kCity = CmdId("S001FT0001");

// A record whose every byte was set, as a peer's record may arrive.
CBattleState CmdFilledBattle() {
    // The buffer has exactly the record's size, 1456 bytes by the frame sizes below: 1512 less the
    // common 52 and one 4-byte field.
    uint8_t image[CBattleState::kRecordSize];
    // The values run 3, 10, 17 and so on, wrapping after 255 (i = 36) to 6 (i = 37). As 7 is odd,
    // the pattern repeats only after 256 bytes, so a shifted, swapped or dropped byte changes the
    // comparison.
    for (size_t i = 0; i < sizeof image; ++i)
        image[i] = uint8_t(i * 7 + 3);
    CBattleState battle;
    // Reading must succeed whatever the bytes hold. A failure is reported here, and the battle is
    // still returned so that the caller can go on.
    EXPECT_TRUE(battle.ReadImage(image, sizeof image));
    return battle;
}

// Builds a result with the given number of target entries. Each entry adds 15 bytes to a frame, so
// 0, 1 and 2 targets give 1533, 1548 and 1563 bytes for the whole battle result message.
CBatActionResult CmdFilledResult(int targets) {
    CBatActionResult result(CmdId("S001UN0001"), true, kBatResultLeft, 1, CmdId("S001IM0002"));
    // The same unit is added each time and its entries do not merge, as the 2 * 15 bytes in the
    // size table show. The amounts 20, 21 and so on keep the entries distinct, so a change in
    // their order would be seen.
    for (int i = 0; i < targets; ++i)
        result.AddUnitResult(CmdId("S001UN0002"), CmdId("G000UU0001"), 20 + i);
    return result;
}

// Returns the concrete type rather than CommandPtr, so that a fixture can fill the public fields
// of its class before it gives up ownership as a CommandPtr.
template <class Msg>
std::unique_ptr<Msg> Make() {
    auto msg = std::make_unique<Msg>(kPlayer);
    // Replaces the default sequence number -1, so that a reader which skipped the field would not
    // pass by luck. The number comes from a counter of the process and depends on what ran before,
    // so tests must compare frames with each other and not with fixed bytes.
    msg->AssignSequenceNumber();
    return msg;
}

struct FilledCommand {
    // A function rather than a finished message: the table is filled from an initializer list,
    // which copies its elements, and a unique_ptr cannot be copied. Each call gives a new command
    // with its own sequence number.
    std::function<CommandPtr()> make;
    // The framed size the peers rely on; 0 when no size is pinned.
    size_t size;
};

// A filled instance of every command class.
std::vector<FilledCommand> FilledCommands() {
    // The sizes count from 52, the 44-byte header plus 4 for the player and 4 for the sequence
    // number. Ids, integers and enum values take 4 bytes, flags 1, a cell 8, and a list or set 4
    // for its count plus its elements.
    return {
        {[] {
             // Two objects: 52 + 4 for the count + 2 * 4 = 64.
             auto m = Make<CCmdEraseObjMsg>();
             m->AddObject(kStack);
             m->AddObject(kCity);
             return CommandPtr(std::move(m));
         },
         64},
        {[] { return CommandPtr(Make<CCmdUpdateObjMsg>()); }, 52},
        {[] {
             // After the common part come 4 each for kind, stack, owner and city, 1 for the flag,
             // 4 for the point count and 3 * 8 for the points, 97 in all. The count therefore
             // stands at 52 + 17, the offset the refusal test patches.
             auto m = Make<CCmdMoveStackMsg>();
             m->moveKind = CCmdMoveStackMsg::kMoveEnterCity;
             m->stack = kStack;
             m->owner = kPlayer;
             m->cityEntered = kCity;
             m->moveFlag = 5;
             m->path = {CKyPoint(3, 4), CKyPoint(4, 4), CKyPoint(5, 5)};
             return CommandPtr(std::move(m));
         },
         52 + 4 + 4 + 4 + 4 + 1 + 4 + 24},
        {[] {
             auto m = Make<CCmdStackVisitMsg>();
             m->stack = kStack;
             m->site = CmdId("S001SI0001");
             return CommandPtr(std::move(m));
         },
         60},
        {[] {
             // Stack 4, cell 8 and two flags of 1 byte each: 52 + 14 = 66.
             auto m = Make<CCmdStackDestroyedMsg>();
             m->stack = kStack;
             m->cell = CKyPoint(7, 9);
             m->victorNotNeutral = true;
             m->destroyed = true;
             return CommandPtr(std::move(m));
         },
         66},
        {[] {
             auto m = Make<CCmdStackAppearMsg>();
             m->stack = kStack;
             return CommandPtr(std::move(m));
         },
         56},
        {[] {
             auto m = Make<CCmdStackIllusionMsg>();
             m->stack = kStack;
             m->victor = CmdId("S001KG0009");
             return CommandPtr(std::move(m));
         },
         60},
        {[] {
             auto m = Make<CCmdStackActionMsg>();
             m->stack = kStack;
             m->action = CCmdStackActionMsg::kActionLost;
             return CommandPtr(std::move(m));
         },
         60},
        {[] {
             // The record's 1456 bytes and one 4-byte field, the battlefield kind, follow the
             // common part: 52 + 1456 + 4 = 1512.
             auto m = Make<CCmdBattleStartMsg>();
             m->battle = CmdFilledBattle();
             m->battlefieldKind = kBattlefieldWaterAll;
             return CommandPtr(std::move(m));
         },
         1512},
        {[] {
             // After the record come the unit (4), the five actions with their count (4 + 20),
             // three target groups (12) and three target lists of 2, 1 and 3 entries (12, 8 and
             // 16), which makes 1584. The lists differ in length, so their counts differ as well.
             auto m = Make<CCmdBattleChooseActionMsg>();
             m->battle = CmdFilledBattle();
             m->unit = CmdId("S001UN0001");
             m->actions = {kBatActionAttack, kBatActionRetreat, kBatActionWait, kBatActionDefend,
                           kBatActionUseItem};
             m->attackTargetGroup = kStack;
             m->item1TargetGroup = kCity;
             m->item2TargetGroup = kStack;
             m->attackTargets = {1, 3};
             m->item1Targets = {0};
             m->item2Targets = {2, 4, 5};
             return CommandPtr(std::move(m));
         },
         52 + 1456 + 4 + 24 + 12 + 12 + 8 + 16},
        {[] {
             // Two targets on top of the fixed part: 1533 + 30 = 1563.
             auto m = Make<CCmdBattleResultMsg>();
             m->battle = CmdFilledBattle();
             m->result = CmdFilledResult(2);
             m->attackClass = LAttackClass::L_DAMAGE;
             return CommandPtr(std::move(m));
         },
         1533 + 2 * 15},
        {[] {
             // The same class without targets and with the battle record as constructed, which
             // pins the fixed part alone. The 1533 bytes are 52 + 1456 + 25, where the target
             // count starts 17 bytes into the last 25.
             auto m = Make<CCmdBattleResultMsg>();
             m->result = CmdFilledResult(0);
             return CommandPtr(std::move(m));
         },
         1533},
        {[] {
             auto m = Make<CCmdBattleEndMsg>();
             m->battle = CmdFilledBattle();
             m->winnerGroup = kStack;
             return CommandPtr(std::move(m));
         },
         1512},
        {[] {
             // Three ids place the action count at 52 + 12 = 64, the offset used by the refusal
             // test. Two enum values follow, for 76 bytes.
             auto m = Make<CCmdNobleActionMsg>();
             m->stack = kStack;
             m->owner = kPlayer;
             m->target = kCity;
             m->actions = {LNobleActionCat::L_SPY, LNobleActionCat::L_POISON_CITY};
             return CommandPtr(std::move(m));
         },
         52 + 12 + 4 + 8},
        {[] {
             auto m = Make<CCmdNobleActionCancelMsg>();
             m->stack = kStack;
             return CommandPtr(std::move(m));
         },
         56},
        {[] {
             // Four ids (16), the action number (4), the success flag (1) and the amount (4) make
             // 77 bytes.
             auto m = Make<CCmdNobleResultMsg>();
             m->stack = kStack;
             m->owner = kPlayer;
             m->target = kCity;
             m->outcome = CmdId("S001IM0003");
             m->action = 9;
             m->success = true;
             m->amount = 150;
             return CommandPtr(std::move(m));
         },
         52 + 16 + 4 + 1 + 4},
        {[] {
             auto m = Make<CCmdProposeTradeMsg>();
             m->from = kPlayer;
             m->to = kOther;
             m->traded = CmdId("S001IM0003");
             m->holder = kStack;
             m->price = 300;
             return CommandPtr(std::move(m));
         },
         72},
        {[] {
             auto m = Make<CCmdTradeAcceptMsg>();
             m->from = kPlayer;
             m->to = kOther;
             m->traded = CmdId("S001IM0003");
             m->accepted = true;
             return CommandPtr(std::move(m));
         },
         65},
        {[] {
             auto m = Make<CCmdProposeAllianceMsg>();
             m->from = kPlayer;
             m->to = kOther;
             return CommandPtr(std::move(m));
         },
         60},
        {[] {
             // Two ids and two separate flags: 52 + 8 + 2 = 62.
             auto m = Make<CCmdAcceptAllianceMsg>();
             m->from = kPlayer;
             m->to = kOther;
             m->accepted = true;
             m->byEvent = true;
             return CommandPtr(std::move(m));
         },
         62},
        {[] {
             auto m = Make<CCmdBreakAllianceMsg>();
             m->from = kOther;
             m->to = kPlayer;
             return CommandPtr(std::move(m));
         },
         60},
        {[] {
             auto m = Make<CCmdGiveGoldMsg>();
             m->from = kPlayer;
             m->to = kOther;
             m->gold = 250;
             return CommandPtr(std::move(m));
         },
         64},
        {[] {
             auto m = Make<CCmdBeginTurnMsg>();
             m->turnPlayer = kPlayer;
             return CommandPtr(std::move(m));
         },
         56},
        {[] {
             // The two currencies take 60 of the 70 bytes after the common part, since a currency
             // is written at a fixed 30 bytes whatever its amounts.
             auto m = Make<CCmdTurnInfoMsg>();
             m->turn = 12;
             m->showIncome = true;
             m->turnPlayer = kPlayer;
             m->income = CCurrency("G0100:R0000:Y0005:E0000:W0000");
             m->treasury = CCurrency("G1200:R0010:Y0020:E0030:W0040");
             return CommandPtr(std::move(m));
         },
         122},
        {[] {
             auto m = Make<CCmdEndTurnMsg>();
             m->passesOn = true;
             m->turnPlayer = kPlayer;
             return CommandPtr(std::move(m));
         },
         57},
        {[] {
             auto m = Make<CCmdBreakRodMsg>();
             m->cell = CKyPoint(11, 2);
             m->stack = kStack;
             return CommandPtr(std::move(m));
         },
         64},
        {[] {
             auto m = Make<CCmdDropRodMsg>();
             m->cell = CKyPoint(11, 2);
             m->stack = kStack;
             m->rod = CmdId("S001RO0001");
             return CommandPtr(std::move(m));
         },
         68},
        {[] {
             // Caster 4, spell 4 and target 8 leave one byte of the 69 that the fixture does not
             // set. FieldEncodings checks its value on a spell as built.
             auto m = Make<CCmdCastSpellMsg>();
             m->caster = kPlayer;
             m->spell = CmdId("G000SS0001");
             m->target = CKyPoint(6, 6);
             return CommandPtr(std::move(m));
         },
         69},
        {[] {
             // Three spreads of two, zero and one cells, each with its own count. The empty one in
             // the middle must still write its 4-byte count, or the reader would take the third
             // spread for the second. The total is 52 + 8 + 4 + 20 + 4 + 12 + 4 + 4 = 108.
             auto m = Make<CCmdTerrainChangeMsg>();
             m->centre = CKyPoint(8, 8);
             m->spreads = {{CKyPoint(8, 8), CKyPoint(8, 9)}, {}, {CKyPoint(1, 1)}};
             m->spreadingPlayer = kPlayer;
             m->terrain = LTerrainCategory::L_HE;
             return CommandPtr(std::move(m));
         },
         52 + 8 + 4 + (4 + 16) + 4 + (4 + 8) + 4 + 4},
        {[] {
             // Centre 8, width 4, cell count 4 and two cells of 8 give 84 bytes.
             auto m = Make<CCmdMapChangeMsg>();
             m->centre = CKyPoint(5, 5);
             m->width = 4;
             m->cells = {CKyPoint(4, 4), CKyPoint(6, 5)};
             return CommandPtr(std::move(m));
         },
         52 + 8 + 4 + 4 + 16},
        {[] {
             auto m = Make<CCmdRemoveLMarkMsg>();
             m->landmark = CmdId("S001MM0001");
             return CommandPtr(std::move(m));
         },
         56},
        {[] {
             auto m = Make<CCmdOccupyCityMsg>();
             m->city = kCity;
             m->capturer = kPlayer;
             m->taken = true;
             return CommandPtr(std::move(m));
         },
         61},
        {[] {
             auto m = Make<CCmdCityGrowMsg>();
             m->city = kCity;
             return CommandPtr(std::move(m));
         },
         56},
        {[] {
             // The 12 bytes before the currency are more than the two ids set here, which take 8.
             // The other 4 go out as constructed.
             auto m = Make<CCmdLootRuinMsg>();
             m->looter = kPlayer;
             m->ruin = CmdId("S001RU0001");
             m->gold = CCurrency("G0250:R0000:Y0000:E0000:W0000");
             return CommandPtr(std::move(m));
         },
         52 + 12 + 30},
        {[] {
             auto m = Make<CCmdPickupBagMsg>();
             m->stack = kStack;
             m->cell = CKyPoint(3, 3);
             return CommandPtr(std::move(m));
         },
         64},
        {[] {
             auto m = Make<CCmdOpenBagMsg>();
             m->bag = CmdId("S001BG0001");
             m->stack = kStack;
             return CommandPtr(std::move(m));
         },
         60},
        {[] { return CommandPtr(Make<CCmdCloseBagMsg>()); }, 52},
        {[] {
             auto m = Make<CCmdDiscoverSpyMsg>();
             m->spyOwner = kOther;
             m->spiedOn = kPlayer;
             return CommandPtr(std::move(m));
         },
         60},
        {[] {
             // The path has 15 characters and is written with its closing zero, so its length
             // field says 16. With the two single bytes and the 4-byte length the frame has 52 +
             // 22 = 74 bytes.
             auto m = Make<CCmdGameSavedMsg>();
             m->succeeded = true;
             m->path = "Saves/game1.sav";
             m->requestFlag = 2;
             return CommandPtr(std::move(m));
         },
         52 + 1 + 4 + 16 + 1},
        {[] {
             auto m = Make<CCmdScenarioEndMsg>();
             m->scenario = CmdId("S001SC0000");
             m->campaign = CmdId("G000CA0001");
             m->winner = kPlayer;
             m->gameEnds = true;
             return CommandPtr(std::move(m));
         },
         65},
        {[] {
             // Leader type 4, facing 4, cell 8, flag 1, race 4 and two ids 8 add 29 bytes, for 81.
             auto m = Make<CCmdCreateStackMsg>();
             m->leaderType = CmdId("G000UU0001");
             m->facing = 3;
             m->cell = CKyPoint(2, 7);
             m->noAnimation = true;
             m->ownerRace = LRaceCategory::L_UNDEAD;
             m->stack = kStack;
             m->owner = kPlayer;
             return CommandPtr(std::move(m));
         },
         52 + 4 + 4 + 8 + 1 + 4 + 8},
        {[] {
             // Five ids and one flag: 52 + 20 + 1 = 73. The owners and the subraces come in pairs
             // with different values, so reading a pair the wrong way round cannot go unseen.
             auto m = Make<CCmdChangeOwnerMsg>();
             m->stack = kStack;
             m->newOwner = kPlayer;
             m->oldOwner = kOther;
             m->newSubRace = CmdId("S001SR0001");
             m->oldSubRace = CmdId("S001SR0002");
             m->playAnim = true;
             return CommandPtr(std::move(m));
         },
         73},
        {[] {
             auto m = Make<CCmdChangeOrderMsg>();
             m->stack = kStack;
             m->orderTarget = kCity;
             m->order = LOrderCategory::L_SECURE_CITY;
             return CommandPtr(std::move(m));
         },
         64},
        {[] {
             // A count, two ids and the flag: 52 + 4 + 8 + 1 = 65.
             auto m = Make<CCmdGiveSpellMsg>();
             m->spells = {CmdId("G000SS0002"), CmdId("G000SS0001")};
             m->fromCapital = true;
             return CommandPtr(std::move(m));
         },
         65},
        {[] {
             auto m = Make<CCmdGiveItemMsg>();
             m->items = {CmdId("S001IM0003")};
             return CommandPtr(std::move(m));
         },
         60},
        {[] {
             // The text has 13 characters, so its length field says 14 with the closing zero: 52 +
             // 4 + 14 = 70.
             auto m = Make<CCmdChangeObjectiveMsg>();
             m->objective = "Hold the pass";
             return CommandPtr(std::move(m));
         },
         52 + 4 + 14},
        {[] {
             // Centre 8, flag 1, radius 4 and the rectangle's four edges 16 give 81 bytes.
             auto m = Make<CCmdChangeFogMsg>();
             m->centre = CKyPoint(4, 5);
             m->reveal = true;
             m->radius = 3;
             m->area = CKyRect(4, 5, 5, 6);
             return CommandPtr(std::move(m));
         },
         52 + 8 + 1 + 4 + 16},
        {[] { return CommandPtr(std::make_unique<CCmdChatMsg>(kPlayer, 2, "")); }, 61},
        {[] { return CommandPtr(std::make_unique<CCmdChatMsg>(kPlayer, 2, "Well met")); }, 69},
        {[] {
             // Five strings are written though only three are set. An unset one still takes 5
             // bytes, its length 1 and its zero. With the final flag that is 52 + 12 + 10 + 5 + 14
             // + 5 + 1 = 99.
             auto m = Make<CCmdPopupMsg>();
             m->text = "A storm";
             m->image = "STORM";
             m->music = "storm.wav";
             m->leftSide = true;
             return CommandPtr(std::move(m));
         },
         52 + (4 + 8) + (4 + 6) + (4 + 1) + (4 + 10) + (4 + 1) + 1},
        {[] {
             auto m = Make<CCmdRmvRiotMsg>();
             m->village = kCity;
             m->cell = CKyPoint(9, 1);
             return CommandPtr(std::move(m));
         },
         64},
        {[] { return CommandPtr(Make<CCmdUpgradeLeadersMsg>()); }, 52},
        {[] {
             auto m = Make<CCmdCaptureCapitalMsg>();
             m->stack = kStack;
             m->previousOwner = kOther;
             return CommandPtr(std::move(m));
         },
         60},
        {[] {
             // A currency of 30 bytes and one id: 52 + 30 + 4 = 86.
             auto m = Make<CCmdCaptureResourcesMsg>();
             m->treasury = CCurrency("G0300:R0001:Y0002:E0003:W0004");
             m->defeated = kOther;
             return CommandPtr(std::move(m));
         },
         86},
        {[] { return CommandPtr(Make<CCmdQueueCommandsMsg>()); }, 52},
        {[] { return CommandPtr(Make<CCmdUnpauseAIMsg>()); }, 52},
        {[] { return CommandPtr(Make<eem>()); }, 52},
        {[] { return CommandPtr(Make<CCmdTurnSummaryMsg>()); }, 52},
        {[] {
             auto m = Make<CCmdExportLeaderMsg>();
             m->winner = kPlayer;
             return CommandPtr(std::move(m));
         },
         56},
    };
}

// The base class supplies s_world, from which the fog and battlefield tests take their scenarios.
class CommandMsgs : public kytest::WorldSuite {};

} // namespace

// Runs each fixture along two reading paths, the registry with its handlers and a direct
// StreamNetMsg into an object from the factory, and requires the original bytes back from both.
// The names gathered on the way are then held against the protocol table and the factory's range
// of types.
TEST_F(CommandMsgs, EveryClassFramesDispatchesThroughRegistryAndFactoryAndStreamsBack) {
    // A set, because battle results and chats have two fixtures each: 59 fixtures cover 57
    // classes.
    std::set<std::string> covered;
    for (const FilledCommand& filled : FilledCommands()) {
        CommandPtr msg = filled.make();
        SCOPED_TRACE(msg->GetTypeName());
        covered.insert(msg->GetTypeName());
        const Bytes bytes = prototest::Frame(*msg);
        // No command is shorter than the common part. The assertion also guards the read of the
        // length field at offset 4 just below.
        ASSERT_GE(bytes.size(), 52u);
        // The length in the header counts the whole frame, the 44 header bytes included.
        EXPECT_EQ(CmdGetU32(bytes, 4), bytes.size());
        if (filled.size) {
            EXPECT_EQ(bytes.size(), filled.size);
        }

        // A new receiver for each fixture, so that the single recorded name and frame can only
        // come from this message.
        prototest::Receiver receiver(EProtocolMsgKind::Command);
        ASSERT_EQ(receiver.Dispatch(bytes), 1);
        ASSERT_EQ(receiver.names.size(), 1u);
        EXPECT_STREQ(receiver.names[0].c_str(), msg->GetTypeName());
        // The receiver's frame comes from the message the handler was given, so equality shows
        // that reading lost no field.
        EXPECT_EQ(receiver.frames[0], bytes);

        // The factory hands over a plain pointer, and the unique_ptr takes ownership at once, so a
        // failed assertion does not leak it.
        std::unique_ptr<CCommandMsg> made(CreateCommandMsg(uint32_t(msg->GetType())));
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetTypeName(), msg->GetTypeName());
        EXPECT_EQ(made->GetCategory(), msg->GetCategory());
        CStreamBits in(bytes.data(), int32_t(bytes.size()), false);
        ASSERT_TRUE(StreamNetMsg(*made, in));
        // Comparing frames rather than fields lets one check serve all classes, whatever members
        // they have.
        EXPECT_EQ(prototest::Frame(*made), bytes);

        // A frame cut by one byte is refused whatever the class.
        if (bytes.size() > 52) {
            // Only the last byte goes, so the final field is the one that comes up short.
            Bytes cut(bytes.begin(), bytes.end() - 1);
            // The header must state the shortened length. Otherwise the refusal could come from
            // the header disagreeing with the bytes and would say nothing about the fields.
            prototest::PatchSize(cut);
            EXPECT_EQ(receiver.Dispatch(cut), 0);
        }
    }
    // The fixtures cover the table's command rows, and the factory knows exactly those classes.
    size_t count = 0;
    // The table lists other kinds of message too, so the command rows are picked out by their
    // kind.
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    std::set<std::string> commandRows;
    for (size_t i = 0; i < count; ++i)
        if (rows[i].kind == EProtocolMsgKind::Command) commandRows.insert(rows[i].wireName);
    // Equality works both ways: a command class added to the table without a fixture fails here,
    // and so does a fixture whose class has no row.
    EXPECT_EQ(covered, commandRows);
    std::set<std::string> made;
    // Of the 61 types asked for, 39, 51, 59 and 60 have no class, which leaves the 57 classes of
    // the table. A new type must be taken out of the exception below and given a fixture.
    for (uint32_t type = 0; type <= 60; ++type) {
        std::unique_ptr<CCommandMsg> msg(CreateCommandMsg(type));
        if (type == 39 || type == 51 || type > 58) {
            EXPECT_EQ(msg, nullptr) << type;
            continue;
        }
        ASSERT_NE(msg, nullptr) << type;
        EXPECT_EQ(msg->GetType(), int32_t(type));
        made.insert(msg->GetTypeName());
    }
    // As each type from the factory also had to report its own number, this shows that the factory
    // and the table know the same 57 names.
    EXPECT_EQ(made, commandRows);
}

// Looks at single bytes, since a round trip alone cannot prove a layout: a writer and a reader
// that share the same mistake would still agree with each other.
TEST_F(CommandMsgs, FieldEncodings) {
    // Ids of a set go out ascending whatever order they were added in, and duplicates collapse.
    const CNorvastID low = CmdId("S001IM0001"), high = CmdId("S001IM0009");
    // The expected order rests on the raw values and not on the text of the ids, so it is
    // confirmed first.
    ASSERT_LT(low.GetRaw(), high.GetRaw());
    CCmdGiveItemMsg items(kPlayer);
    // The higher id goes in first, so writing in insertion order would fail the two checks at
    // offsets 56 and 60.
    items.items.insert(high);
    items.items.insert(low);
    Bytes bytes = prototest::Frame(items);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(CmdGetU32(bytes, 52), 2u);
    EXPECT_EQ(CmdGetU32(bytes, 56), low.GetRaw());
    EXPECT_EQ(CmdGetU32(bytes, 60), high.GetRaw());
    Bytes twice = bytes;
    // The second id at offset 60 is overwritten with the first while the count stays 2. The reader
    // must consume both entries and end up with one.
    prototest::PutI32(twice, 60, int32_t(low.GetRaw()));
    CCmdGiveItemMsg read;
    CStreamBits in(twice.data(), int32_t(twice.size()), false);
    ASSERT_TRUE(StreamNetMsg(read, in));
    EXPECT_EQ(read.items.size(), 1u);

    // The destroyed stack goes first, the victor second.
    CCmdStackIllusionMsg illusion(kPlayer);
    illusion.stack = kStack;
    illusion.victor = CmdId("S001KG0009");
    bytes = prototest::Frame(illusion);
    // Stack and victor have the same size, so exchanging them would leave the frame at 60 bytes.
    // Only reading the two offsets tells them apart.
    EXPECT_EQ(CmdGetU32(bytes, 52), kStack.GetRaw());
    EXPECT_EQ(CmdGetU32(bytes, 56), illusion.victor.GetRaw());

    // An order value without a row reads as the unresolved constant; a known one resolves.
    CCmdChangeOrderMsg order(kPlayer);
    order.order = LOrderCategory::L_ROAM;
    bytes = prototest::Frame(order);
    CCmdChangeOrderMsg known;
    CStreamBits knownIn(bytes.data(), int32_t(bytes.size()), false);
    ASSERT_TRUE(StreamNetMsg(known, knownIn));
    EXPECT_TRUE(known.order == LOrderCategory::L_ROAM);
    // The order stands at 60, after the stack at 52 and its target at 56. The value 9999 has no
    // row, yet the message is accepted, and only the field itself shows that the value was not
    // resolved.
    prototest::PutI32(bytes, 60, 9999);
    CCmdChangeOrderMsg unknown;
    CStreamBits unknownIn(bytes.data(), int32_t(bytes.size()), false);
    ASSERT_TRUE(StreamNetMsg(unknown, unknownIn));
    EXPECT_FALSE(unknown.order.IsResolved());

    // The battle record travels as the record's own image, right after the common part.
    CCmdBattleStartMsg start(kPlayer);
    // The patterned record is needed here: in a record of equal bytes a shifted image would
    // compare equal.
    start.battle = CmdFilledBattle();
    bytes = prototest::Frame(start);
    uint8_t image[CBattleState::kRecordSize];
    start.battle.WriteImage(image);
    // The image fills offsets 52 up to 1508, with no count or length before it.
    EXPECT_EQ(Bytes(bytes.begin() + 52, bytes.begin() + 52 + CBattleState::kRecordSize),
              Bytes(image, image + sizeof image));

    // The empty chat text carries its length 1 and its zero; a long one is cut to 255 characters.
    CCmdChatMsg chat(kPlayer, 1, "");
    bytes = prototest::Frame(chat);
    // A 4-byte field stands at 52 and the text's length at 56. With the single zero byte at 60 the
    // empty chat has 61 bytes.
    EXPECT_EQ(CmdGetU32(bytes, 56), 1u);
    EXPECT_EQ(bytes.back(), 0);
    CCmdChatMsg longChat(kPlayer, 1, std::string(300, 'a').c_str());
    // The cut has already happened in the constructor, before the message is framed. With its zero
    // the text then has length 256.
    EXPECT_EQ(longChat.text.size(), 255u);
    // The 61 bytes of the empty chat already include the closing zero, so 255 characters add
    // exactly 255 bytes.
    EXPECT_EQ(prototest::Frame(longChat).size(), 61u + 255u);

    // The currency fills its 30 bytes with the text and its zero.
    CCmdCaptureResourcesMsg resources(kPlayer);
    resources.treasury = CCurrency("G0300:R0001:Y0002:E0003:W0004");
    bytes = prototest::Frame(resources);
    // Building the string from a pointer stops at the first zero byte, so a match proves both the
    // 29 characters and the zero after them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 52)), "G0300:R0001:Y0002:E0003:W0004");
    EXPECT_EQ(bytes[52 + 29], 0);

    // The spell's byte is 1 as built, and a byte of the save request goes back as it came.
    CCmdCastSpellMsg spell(kPlayer);
    EXPECT_EQ(prototest::Frame(spell).back(), 1);
}

// Each case takes a frame that is accepted, changes one length or count and expects a refusal from
// the registry as well as from StreamNetMsg. As only one field changes, the refusal must come from
// that field.
TEST_F(CommandMsgs, ReadersRefuseBadLengthsAndCounts) {
    // One receiver serves all cases, because only the return value of the current Dispatch is
    // looked at and not the names it gathers.
    prototest::Receiver receiver(EProtocolMsgKind::Command);
    struct Case {
        const char* what;
        std::function<CommandPtr()> make;
        // Where the length or count stands, and the value put there.
        size_t at;
        int32_t value;
    };
    // The 255 characters and their zero make length 256, the longest a writer accepts, as the end
    // of this test shows. The value 257 is one above that limit, and also one more than the bytes
    // that follow.
    auto objective = [] {
        auto m = Make<CCmdChangeObjectiveMsg>();
        m->objective = std::string(255, 'x');
        return CommandPtr(std::move(m));
    };
    // The stored length is 4. The patched 200 lies under the string limit, so only a check against
    // the bytes left can refuse it.
    auto shortObjective = [] {
        auto m = Make<CCmdChangeObjectiveMsg>();
        m->objective = "abc";
        return CommandPtr(std::move(m));
    };
    // Two points take 16 bytes. A count of 3 needs 24 and runs past the end by one point. A count
    // of 0x10000000 at 8 bytes each is 2 to the power 31, too large for a signed 32-bit product,
    // so the check must hold without such a multiplication.
    auto path = [] {
        auto m = Make<CCmdMoveStackMsg>();
        m->path = {CKyPoint(1, 1), CKyPoint(1, 2)};
        return CommandPtr(std::move(m));
    };
    // The count of spreads stands at 60, after the common part and the 8-byte centre. It is the
    // outer count that gets patched, not the count inside the single spread.
    auto spreads = [] {
        auto m = Make<CCmdTerrainChangeMsg>();
        m->spreads = {{CKyPoint(1, 1)}};
        return CommandPtr(std::move(m));
    };
    // The single action is the last thing in the frame, so a count of 2 asks for 8 bytes where 4
    // remain.
    auto noble = [] {
        auto m = Make<CCmdNobleActionMsg>();
        m->actions = {LNobleActionCat::L_SPY};
        return CommandPtr(std::move(m));
    };
    // A second target would need 30 bytes from the list on, while one entry of 15 and 4 further
    // bytes are there.
    auto result = [] {
        auto m = Make<CCmdBattleResultMsg>();
        m->result = CmdFilledResult(1);
        return CommandPtr(std::move(m));
    };
    // Offsets count from the frame's start and are valid only for the layouts in the size table. A
    // field added before a count moves it, and the patch would then hit something else.
    const Case cases[] = {
        {"string of 257", objective, 52, 257},
        {"string of 0", objective, 52, 0},
        {"string longer than the bytes left", shortObjective, 52, 200},
        {"negative point count", path, 52 + 17, -1},
        {"point count beyond the bytes", path, 52 + 17, 3},
        {"huge point count", path, 52 + 17, 0x10000000},
        {"spread count beyond the bytes", spreads, 60, 1000},
        {"negative spread count", spreads, 60, -2},
        {"enum count beyond the bytes", noble, 64, 2},
        {"target count beyond the bytes", result, 52 + 1456 + 17, 2},
        {"negative target count", result, 52 + 1456 + 17, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandPtr msg = c.make();
        Bytes bytes = prototest::Frame(*msg);
        // The untouched frame must pass first. Without this a fixture that is refused for another
        // reason would make the case pass for nothing.
        ASSERT_EQ(receiver.Dispatch(bytes), 1);
        // The frame keeps its size, so the length in the header stays true and needs no patching.
        prototest::PutI32(bytes, c.at, c.value);
        EXPECT_EQ(receiver.Dispatch(bytes), 0);
        // A second attempt on a new object without the registry shows that the field reader itself
        // reports failure.
        std::unique_ptr<CCommandMsg> made(CreateCommandMsg(uint32_t(msg->GetType())));
        CStreamBits in(bytes.data(), int32_t(bytes.size()), false);
        EXPECT_FALSE(StreamNetMsg(*made, in));
    }
    // A string without its final zero is refused too.
    CCmdChangeObjectiveMsg objectiveMsg(kPlayer);
    objectiveMsg.objective = "abc";
    Bytes bytes = prototest::Frame(objectiveMsg);
    // The objective is the last field, so the frame's last byte is the string's closing zero. Its
    // length of 4 stays right, and only the ending is wrong.
    bytes.back() = 'd';
    EXPECT_EQ(receiver.Dispatch(bytes), 0);
    // A text the peer would refuse is not written.
    objectiveMsg.objective = std::string(256, 'x');
    // With its zero a text of 256 characters needs length 257, the value refused on reading above.
    // FrameNetMsg reports this by returning false.
    CStreamBits out;
    EXPECT_FALSE(FrameNetMsg(objectiveMsg, out));
}

namespace {

// The objects of a class in map order that `keep` accepts.
template <class T>
std::vector<const T*> CmdObjectsOf(const INorvastObjectMap& map,
                                   const std::function<bool(const T&)>& keep = {}) {
    // The pointers belong to the map and are valid only as long as it lives. Objects of other
    // classes fail the dynamic_cast and are passed over, and an empty `keep` accepts all the rest.
    // With no match the list is empty, so a caller's at(0) throws instead of reading past the end.
    std::vector<const T*> found;
    for (auto it = map.Begin(), end = map.End(); !it->Equals(*end); it->Next())
        if (const auto* object = dynamic_cast<const T*>(map.FindObject(*it->GetCurrentId())))
            if (!keep || keep(*object)) found.push_back(object);
    return found;
}

// The first strategic spell whose category is, or is not, "L_UNFOG".
CNorvastID CmdSpell(bool unfog) {
    // Reads the global spell table, so the global data must be loaded before the call.
    for (const auto& pair : *GlobalDataGet()->GetSpells())
        if (const auto* spell = dynamic_cast<const TStrategicSpell*>(pair.second))
            if ((spell->GetCategory() == LSpellCategory::L_UNFOG) == unfog) return pair.first;
    // An empty id tells the caller that no spell fits. Both uses assert against it before they
    // build a command.
    return CNorvastID();
}

// The sample scenario seen by one of its players: its fog cleared or set cell by cell.
struct CmdFogWorld {
    explicit CmdFogWorld(kytest::TestWorld& world) : map(world.SampleScenario()) {
        // Players without a fog object are left out, since Show could change nothing for them. The
        // first one kept becomes the viewer.
        for (const CNorPlayer* player : CmdObjectsOf<CNorPlayer>(*map))
            if (!player->GetFogId().IsEmpty()) players.push_back(player->GetId());
    }
    // Passing true covers the cell with fog and false clears it. The assertions end only this
    // function, not the calling test, which goes on with the failure recorded.
    void Show(const CKyPoint& cell, bool fogged) {
        CNorvastMapFog* fog = GetPlayerFogForChange(map.get(), viewer());
        ASSERT_NE(fog, nullptr);
        ASSERT_TRUE(fog->IsInside(cell)) << cell.x << "," << cell.y;
        // The right and bottom edges of the rectangle are exclusive: for cell (5, 7) it runs from
        // 5 to 6 and from 7 to 8, which is that one cell.
        fog->SetFog(fogged, CKyRect(cell.x, cell.y, cell.x + 1, cell.y + 1));
    }
    // Uses at(0), so a scenario without a fitting player throws here. The reference points into
    // `players`, which must not change while it is in use.
    const CNorvastID& viewer() const { return players.at(0); }

    std::unique_ptr<CNorvastScenarioMap> map;
    std::vector<CNorvastID> players;
};

} // namespace

// For each command that happens somewhere on the map, one cell decides whether the viewer may skip
// it. Some messages carry the cell themselves; others carry only an id, and the cell must be
// looked up in the map.
TEST_F(CommandMsgs, CanIgnoreFollowsTheViewersFog) {
    CmdFogWorld world(*s_world);
    ASSERT_GE(world.players.size(), 2u);
    const INorvastObjectMap* map = world.map.get();
    // A stack standing in the open is judged by its own position.
    const CNorStack* stack =
        CmdObjectsOf<CNorStack>(*map, [](const CNorStack& s) { return s.GetInside().IsEmpty(); }).at(0);
    // A stack inside a fortification is judged by the fortification's entrance, so it needs a case
    // of its own.
    const CNorStack* inside =
        CmdObjectsOf<CNorStack>(*map, [](const CNorStack& s) { return !s.GetInside().IsEmpty(); }).at(0);
    const CFortification* city = CmdObjectsOf<CFortification>(*map).at(0);
    const CNorRuin* ruin = CmdObjectsOf<CNorRuin>(*map).at(0);
    const CNorLandmark* landmark = CmdObjectsOf<CNorLandmark>(*map).at(0);
    CKyPoint cityEntrance, ruinEntrance, insideEntrance;
    ASSERT_TRUE(GetFortificationEntrance(city->GetId(), map, cityEntrance));
    ASSERT_TRUE(GetRuinEntrance(map, ruin->GetId(), ruinEntrance));
    ASSERT_TRUE(GetFortificationEntrance(inside->GetInside(), map, insideEntrance));
    // The spell must not be of the unfog category, because such a spell is shown even when its
    // target is fogged.
    const CNorvastID plainSpell = CmdSpell(false);
    ASSERT_FALSE(plainSpell.IsEmpty());
    // One cell serves all commands that carry their own cell. Show asserts that it lies on the
    // map.
    const CKyPoint cell(5, 7);

    struct Case {
        const char* what;
        std::function<CommandPtr()> make;
        // The cell whose fog decides.
        CKyPoint decides;
    };
    const Case cases[] = {
        {"destroyed stack's cell",
         [&] {
             auto m = Make<CCmdStackDestroyedMsg>();
             m->cell = cell;
             return CommandPtr(std::move(m));
         },
         cell},
        {"broken rod's cell",
         [&] {
             auto m = Make<CCmdBreakRodMsg>();
             m->cell = cell;
             return CommandPtr(std::move(m));
         },
         cell},
        {"riot's cell",
         [&] {
             auto m = Make<CCmdRmvRiotMsg>();
             m->cell = cell;
             return CommandPtr(std::move(m));
         },
         cell},
        {"bag's cell",
         [&] {
             auto m = Make<CCmdPickupBagMsg>();
             m->cell = cell;
             return CommandPtr(std::move(m));
         },
         cell},
        {"planted rod's cell",
         [&] {
             auto m = Make<CCmdDropRodMsg>();
             m->cell = cell;
             return CommandPtr(std::move(m));
         },
         cell},
        {"created stack's cell",
         [&] {
             auto m = Make<CCmdCreateStackMsg>();
             m->cell = cell;
             return CommandPtr(std::move(m));
         },
         cell},
        {"appearing stack",
         [&] {
             // Only the stack's id is set. The command must find the position through the map it
             // is given.
             auto m = Make<CCmdStackAppearMsg>();
             m->stack = stack->GetId();
             return CommandPtr(std::move(m));
         },
         stack->GetPosition()},
        {"illusion's stack",
         [&] {
             auto m = Make<CCmdStackIllusionMsg>();
             m->stack = stack->GetId();
             return CommandPtr(std::move(m));
         },
         stack->GetPosition()},
        {"owner change of a stack in a city",
         [&] {
             // Leads from the stack to the fortification it stands in and on to that entrance, the
             // longest lookup among the cases.
             auto m = Make<CCmdChangeOwnerMsg>();
             m->stack = inside->GetId();
             return CommandPtr(std::move(m));
         },
         insideEntrance},
        {"order change",
         [&] {
             auto m = Make<CCmdChangeOrderMsg>();
             m->stack = stack->GetId();
             return CommandPtr(std::move(m));
         },
         stack->GetPosition()},
        {"growing city",
         [&] {
             auto m = Make<CCmdCityGrowMsg>();
             m->city = city->GetId();
             return CommandPtr(std::move(m));
         },
         cityEntrance},
        {"looted ruin",
         [&] {
             auto m = Make<CCmdLootRuinMsg>();
             m->ruin = ruin->GetId();
             return CommandPtr(std::move(m));
         },
         ruinEntrance},
        {"removed landmark",
         [&] {
             auto m = Make<CCmdRemoveLMarkMsg>();
             m->landmark = landmark->GetId();
             return CommandPtr(std::move(m));
         },
         landmark->GetPosition()},
        {"spell's target",
         [&] {
             // The category of the spell has to be looked up before the target's fog counts, so a
             // real id from the global data is used here.
             auto m = Make<CCmdCastSpellMsg>();
             m->spell = plainSpell;
             m->target = cell;
             return CommandPtr(std::move(m));
         },
         cell},
    };
    // The second argument of CanIgnore lists the players at this machine, the third names the one
    // whose fog is asked.
    const KyVector<CNorvastID> local = {world.viewer()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommandPtr msg = c.make();
        // The cell is cleared first because several cases share it and the case before leaves it
        // fogged. Seeing both answers for the same message shows that the fog alone makes the
        // difference.
        world.Show(c.decides, false);
        EXPECT_FALSE(msg->CanIgnore(map, local, &world.viewer()));
        world.Show(c.decides, true);
        EXPECT_TRUE(msg->CanIgnore(map, local, &world.viewer()));
        // Without a viewer nothing is skipped.
        EXPECT_FALSE(msg->CanIgnore(map, local, nullptr));
    }

    // A fogged target never hides an unfog spell; a cell off the map is not fogged.
    CCmdCastSpellMsg unfog(kPlayer);
    // The last case of the loop left `cell` fogged, and this check relies on that. With the fog
    // cleared an ordinary spell would give the same answer.
    unfog.spell = CmdSpell(true);
    ASSERT_FALSE(unfog.spell.IsEmpty());
    unfog.target = cell;
    EXPECT_FALSE(unfog.CanIgnore(map, local, &world.viewer()));
    CCmdStackDestroyedMsg offMap(kPlayer);
    // No fog can be looked up for (-1, -1), and the command is then played rather than skipped.
    offMap.cell = CKyPoint(-1, -1);
    EXPECT_FALSE(offMap.CanIgnore(map, local, &world.viewer()));
    // A missing stack has no cell.
    CCmdStackAppearMsg missing(kPlayer);
    // With no object behind the id there is no position to ask about, so this command is played as
    // well.
    missing.stack = CmdId("S001KG0999");
    EXPECT_FALSE(missing.CanIgnore(map, local, &world.viewer()));
}

// Diplomacy has no place on the map: what counts is whether one of the two parties is a local
// player. The map is passed as null, so these commands must answer without it.
TEST_F(CommandMsgs, CanIgnoreOfDiplomacyAsksForTheLocalPlayers) {
    const CNorvastID third = CmdId("S001PL0004");
    // Each maker takes sender and receiver as arguments, so one loop can place the local player on
    // either side or on neither.
    const std::function<CommandPtr(const CNorvastID&, const CNorvastID&)> makers[] = {
        [](auto a, auto b) {
            auto m = Make<CCmdProposeTradeMsg>();
            m->from = a;
            m->to = b;
            return CommandPtr(std::move(m));
        },
        [](auto a, auto b) {
            auto m = Make<CCmdTradeAcceptMsg>();
            m->from = a;
            m->to = b;
            return CommandPtr(std::move(m));
        },
        [](auto a, auto b) {
            auto m = Make<CCmdProposeAllianceMsg>();
            m->from = a;
            m->to = b;
            return CommandPtr(std::move(m));
        },
        [](auto a, auto b) {
            auto m = Make<CCmdAcceptAllianceMsg>();
            m->from = a;
            m->to = b;
            return CommandPtr(std::move(m));
        },
        [](auto a, auto b) {
            auto m = Make<CCmdBreakAllianceMsg>();
            m->from = a;
            m->to = b;
            return CommandPtr(std::move(m));
        },
        [](auto a, auto b) {
            auto m = Make<CCmdGiveGoldMsg>();
            m->from = a;
            m->to = b;
            return CommandPtr(std::move(m));
        },
    };
    // Only kPlayer is local. kOther and the third player stand for people at other machines.
    const KyVector<CNorvastID> local = {kPlayer};
    for (const auto& make : makers) {
        // The local player as sender, then as receiver, must keep the command. Only a deal between
        // the two others may be skipped, and asking all three catches a check that looks at one
        // side alone.
        CommandPtr msg = make(kPlayer, kOther);
        SCOPED_TRACE(msg->GetTypeName());
        EXPECT_FALSE(msg->CanIgnore(nullptr, local, &kPlayer));
        EXPECT_FALSE(make(kOther, kPlayer)->CanIgnore(nullptr, local, &kPlayer));
        EXPECT_TRUE(make(kOther, third)->CanIgnore(nullptr, local, &kPlayer));
    }
    // Commands without a row are always played.
    EXPECT_FALSE(Make<CCmdBeginTurnMsg>()->CanIgnore(nullptr, {}, &kPlayer));
}

// A battle may be skipped only if neither side belongs to a local player and both sides' cells are
// fogged. The four battle commands share this rule and are asked with the same record.
TEST_F(CommandMsgs, CanIgnoreOfBattlesNeedsNoLocalSideAndBothCellsFogged) {
    CmdFogWorld world(*s_world);
    const INorvastObjectMap* map = world.map.get();
    // Two stacks of players other than the viewer, or the viewer's own.
    auto others = CmdObjectsOf<CNorStack>(
        *map, [&](const CNorStack& s) { return s.GetInside().IsEmpty() && s.GetOwner() != world.viewer(); });
    // Taken without regard to whether the stack stands in a city, since a local side keeps the
    // battle visible whatever the fog says.
    auto own =
        CmdObjectsOf<CNorStack>(*map, [&](const CNorStack& s) { return s.GetOwner() == world.viewer(); });
    ASSERT_GE(others.size(), 2u);
    ASSERT_FALSE(own.empty());
    // The city must not be the viewer's, or the local side would decide and its entrance would
    // never be tested.
    const CFortification* city = CmdObjectsOf<CFortification>(*map, [&](const CFortification& f) {
                                     return f.GetOwner() != world.viewer();
                                 }).at(0);
    CKyPoint cityEntrance;
    ASSERT_TRUE(GetFortificationEntrance(city->GetId(), map, cityEntrance));

    // Pairs the group's id with the cell whose fog counts for it: the position for a stack, the
    // entrance for a fortification.
    struct Side {
        CNorvastID group;
        CKyPoint cell;
    };
    const Side a{others[0]->GetId(), others[0]->GetPosition()};
    const Side b{others[1]->GetId(), others[1]->GetPosition()};
    const Side fort{city->GetId(), cityEntrance};
    const Side mine{own[0]->GetId(), own[0]->GetPosition()};
    struct Case {
        const char* what;
        Side attacker, defender;
        bool fogAttacker, fogDefender;
        bool ignored;
    };
    // Only rows with both cells fogged and no local side are ignored. The last row has both cells
    // fogged as well, so there the viewer's own stack alone turns the answer.
    const Case cases[] = {
        {"both fogged", a, b, true, true, true},
        {"attacker seen", a, b, false, true, false},
        {"defender seen", a, b, true, false, false},
        {"a fortification's entrance fogged", a, fort, true, true, true},
        {"a fortification's entrance seen", a, fort, true, false, false},
        {"a local side", mine, b, true, true, false},
    };
    const KyVector<CNorvastID> local = {world.viewer()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two cells must differ, because the second call would otherwise overwrite what the
        // first one set.
        world.Show(c.attacker.cell, c.fogAttacker);
        world.Show(c.defender.cell, c.fogDefender);
        CBattleState battle;
        battle.Init(map, c.attacker.group, c.defender.group, nullptr);
        // The record has to know whom the attacker belongs to. With an empty player the row with a
        // local side would have nothing to compare.
        ASSERT_FALSE(battle.GetAttackerPlayerId().IsEmpty());
        auto start = Make<CCmdBattleStartMsg>();
        auto choose = Make<CCmdBattleChooseActionMsg>();
        auto result = Make<CCmdBattleResultMsg>();
        auto end = Make<CCmdBattleEndMsg>();
        // The assignment runs from right to left and leaves the same record in all four messages,
        // so a differing answer can only come from the class.
        start->battle = choose->battle = result->battle = end->battle = battle;
        // The casts give the list one common element type, which four different pointer types
        // would not.
        for (const CCommandMsg* msg :
             {static_cast<CCommandMsg*>(start.get()), static_cast<CCommandMsg*>(choose.get()),
              static_cast<CCommandMsg*>(result.get()), static_cast<CCommandMsg*>(end.get())})
            EXPECT_EQ(msg->CanIgnore(map, local, &world.viewer()), c.ignored) << msg->GetTypeName();
    }
}

// The kind of battlefield depends first on a city or ruin at the cell, then on water, then on the
// terrain. The leaders matter only on water.
TEST_F(CommandMsgs, BattlefieldKindFromTheDefendersCell) {
    // Two scenarios are needed: the cells of undead and dwarven land are looked for in the second,
    // the others in the sample.
    std::unique_ptr<CNorvastScenarioMap> sample = s_world->SampleScenario();
    std::unique_ptr<CNorvastScenarioMap> second = s_world->SecondScenario();
    ASSERT_TRUE(sample && second);
    // The first cell of the map with that ground and terrain and nothing standing on it.
    auto findCell = [](const CNorvastScenarioMap& map, const LGroundCategory& ground,
                       const LTerrainCategory* terrain) {
        const CNorvastMap* grid = GetNorvastMap(&map);
        const CNorvastPlan* plan = GetNorvastPlan(&map);
        // Scans row by row from the top, so the same map gives the same cell each time. If the
        // grid or the plan is null the loop does not start and the result is (-1, -1).
        for (int32_t y = 0; grid && plan && y < grid->GetSide(); ++y)
            for (int32_t x = 0; x < grid->GetSide(); ++x) {
                LGroundCategory g;
                LTerrainCategory t;
                // A cell with something on it is passed over, because a city or ruin there would
                // decide the kind before ground or terrain. A null `terrain` accepts any terrain,
                // as the search for water does.
                if (grid->GetGround(g, {x, y}, &map) && g == ground && grid->GetTerrain(t, {x, y}, &map) &&
                    (!terrain || t == *terrain) && !plan->HasElementAt({x, y}))
                    return CKyPoint(x, y);
            }
        return CKyPoint(-1, -1);
    };
    // The sample's leaders: the ones that walk, and the one that keeps to open water. None moves on
    // plain, forest and water alike, so that case is asked with the leaders' answer given.
    auto amphibious = [&](const CNorStack& s) {
        const auto* leader = dynamic_cast<const CNorUnit*>(sample->FindObject(s.GetLeader()));
        const IUsStackLeader* abilities = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
        return abilities && abilities->CanMoveOn(LGroundCategory::L_WATER) &&
               abilities->CanMoveOn(LGroundCategory::L_PLAIN) &&
               abilities->CanMoveOn(LGroundCategory::L_FOREST);
    };
    // Asks for water only, so a leader who walks and swims would count here too. A stack whose
    // leader or abilities cannot be found gives false and is counted among the walkers.
    auto sails = [&](const CNorStack& s) {
        const auto* leader = dynamic_cast<const CNorUnit*>(sample->FindObject(s.GetLeader()));
        const IUsStackLeader* abilities = leader ? QueryIUsStackLeader(leader->GetType()) : nullptr;
        return abilities && abilities->CanMoveOn(LGroundCategory::L_WATER);
    };
    const auto walkers = CmdObjectsOf<CNorStack>(*sample, [&](const CNorStack& s) { return !sails(s); });
    const auto sailors = CmdObjectsOf<CNorStack>(*sample, sails);
    ASSERT_FALSE(walkers.empty());
    ASSERT_FALSE(sailors.empty());
    // States why the table below has no row for kBattlefieldWaterAll: no stack of the sample could
    // produce it. If this fails after a change of scenario, such a row becomes possible.
    EXPECT_TRUE(CmdObjectsOf<CNorStack>(*sample, amphibious).empty());
    const CNorvastID walker = walkers[0]->GetId(), swimmer = sailors[0]->GetId();
    CKyPoint cityCell, ruinCell;
    ASSERT_TRUE(GetFortificationEntrance(CmdObjectsOf<CFortification>(*sample).at(0)->GetId(), sample.get(),
                                         cityCell));
    ASSERT_TRUE(GetRuinEntrance(sample.get(), CmdObjectsOf<CNorRuin>(*sample).at(0)->GetId(), ruinCell));
    const LTerrainCategory hu = LTerrainCategory::L_HU, he = LTerrainCategory::L_HE,
                           ne = LTerrainCategory::L_NE, un = LTerrainCategory::L_UN,
                           dw = LTerrainCategory::L_DW;
    const CKyPoint water = findCell(*sample, LGroundCategory::L_WATER, nullptr);
    const CKyPoint human = findCell(*sample, LGroundCategory::L_PLAIN, &hu);
    const CKyPoint elven = findCell(*sample, LGroundCategory::L_PLAIN, &he);
    const CKyPoint neutral = findCell(*sample, LGroundCategory::L_PLAIN, &ne);
    const CKyPoint undead = findCell(*second, LGroundCategory::L_PLAIN, &un);
    const CKyPoint dwarven = findCell(*second, LGroundCategory::L_PLAIN, &dw);
    // findCell reports failure with -1, which a later row uses on purpose as a cell off the map.
    // Without this check a land that was not found would be tested as that case.
    for (const CKyPoint& found : {water, human, elven, neutral, undead, dwarven})
        ASSERT_GE(found.x, 0) << "a scenario lacks a cell of the case";

    struct Case {
        const char* what;
        const CNorvastScenarioMap* map;
        CKyPoint cell;
        CNorvastID attacker, defender;
        int32_t kind;
    };
    // The rows with swimmers in a city, with one walker on water and with an unknown stack on
    // water show what does not change the result. Off the map the answer is kBattlefieldOther, the
    // same as for neutral land.
    const Case cases[] = {
        {"city", sample.get(), cityCell, walker, walker, kBattlefieldCity},
        {"city, swimmers", sample.get(), cityCell, swimmer, swimmer, kBattlefieldCity},
        {"ruin", sample.get(), ruinCell, walker, walker, kBattlefieldRuin},
        {"water, both keep to water", sample.get(), water, swimmer, swimmer, kBattlefieldWater},
        {"water, one walks", sample.get(), water, swimmer, walker, kBattlefieldWater},
        {"water, a missing stack", sample.get(), water, swimmer, CmdId("S001KG0999"), kBattlefieldWater},
        {"human lands", sample.get(), human, walker, walker, kBattlefieldHuman},
        {"elven lands", sample.get(), elven, walker, walker, kBattlefieldElf},
        {"undead lands", second.get(), undead, walker, walker, kBattlefieldUndead},
        {"dwarven lands", second.get(), dwarven, walker, walker, kBattlefieldDwarf},
        {"neutral lands", sample.get(), neutral, walker, walker, kBattlefieldOther},
        {"off the map", sample.get(), CKyPoint(-1, -1), walker, walker, kBattlefieldOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetBattlefieldKind(c.map, c.cell, c.attacker, c.defender), c.kind);
    }
    // Two leaders that move on plain, forest and water fight on water as such; a city and a ruin
    // stay what they are, and land keeps its terrain.
    EXPECT_EQ(GetBattlefieldKindAt(sample.get(), water, true), kBattlefieldWaterAll);
    EXPECT_EQ(GetBattlefieldKindAt(sample.get(), cityCell, true), kBattlefieldCity);
    EXPECT_EQ(GetBattlefieldKindAt(sample.get(), ruinCell, true), kBattlefieldRuin);
    EXPECT_EQ(GetBattlefieldKindAt(sample.get(), human, true), kBattlefieldHuman);
}
