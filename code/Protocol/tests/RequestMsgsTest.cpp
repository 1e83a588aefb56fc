// The players' requests: every class frames, dispatches through the protocol's registration and
// streams back to the same bytes; the sizes and field orders the server relies on; the lengths and
// counts a reader refuses.
#include "BattleRecord/BatActionCodes.h"
#include "Network2/CNetMsgMap.h"
#include "Protocol/LobbyMsgs.h"
#include "Protocol/ProtocolMessages.h"
#include "Protocol/RequestMsgs.h"
#include "ProtocolMsgTestKit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using ReqBytes = prototest::Bytes;

// The cast turns the unsigned word back into a signed one, so 0xFFFFFFFF reads as -1. There is no
// bounds check here: the tests assert the frame's size before they read at fixed offsets.
int32_t ReqGetI32(const ReqBytes& bytes, size_t at) {
    return int32_t(NetMsgReadU32(bytes.data() + at));
}

CNorvastID ReqId(const char* text) {
    return CNorvastID::FromString(text);
}

// A battle record whose every byte but the padding carries a value.
CBattleState ReqBattle() {
    uint8_t image[CBattleState::kRecordSize];
    // The value wraps at 256: byte 36 holds 255 and byte 37 holds 6. As 7 is odd, the pattern
    // repeats only every 256 bytes, so two nearby fields that change places show up in a
    // comparison.
    for (size_t i = 0; i < sizeof image; ++i)
        image[i] = uint8_t(i * 7 + 3);
    CBattleState battle;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_TRUE(battle.ReadImage(image, sizeof image));
    return battle;
}

using ReqPtr = std::unique_ptr<CNetMsg>;

// Msg cannot be deduced from a lambda passed as a std::function, so each call names the class.
// Fields that `fill` leaves alone keep what the default constructor gave them.
template <class Msg>
ReqPtr ReqMake(std::function<void(Msg&)> fill) {
    auto msg = std::make_unique<Msg>();
    fill(*msg);
    return msg;
}

// A filled instance of every request class: no field keeps its default.
std::vector<ReqPtr> FilledRequests() {
    // The ids all differ, so a reader that drops one or stores it twice changes the bytes written
    // back. A swap made the same way in reading and in writing would still pass here;
    // FieldsOfOneKindKeepTheirOrder pins the order itself.
    const CNorvastID stack = ReqId("S001KC0001");
    const CNorvastID other = ReqId("S001KC0002");
    const CNorvastID site = ReqId("S001SI0003");
    const CNorvastID item = ReqId("S001IM0004");
    const CNorvastID unit = ReqId("S001UN0005");
    const CNorvastID player = ReqId("S001PL0002");
    // The order of the list is free, since the test compares names as sets. A class newly
    // registered as a request needs an entry here, or that comparison fails.
    std::vector<ReqPtr> all;
    all.push_back(std::make_unique<CReqEndTurnMsg>());
    all.push_back(ReqMake<CStackMoveMsg>([&](CStackMoveMsg& m) {
        m.stack = stack;
        m.start = {4, 5};
        m.moveValue1 = 1;
        // One negative value among the positive ones shows that the sign survives the trip.
        m.moveValue2 = -2;
        m.route = {{{4, 5}, 0}, {{5, 6}, 3}, {{6, 6}, 5}};
    }));
    all.push_back(ReqMake<CStackBattleActionMsg>([&](CStackBattleActionMsg& m) {
        m.battle = ReqBattle();
        m.kind = kBatActionResolve;
        m.target = other;
        m.attackOwner = unit;
    }));
    all.push_back(ReqMake<CSiteBuyItemMsg>([&](CSiteBuyItemMsg& m) {
        m.site = site;
        m.stack = stack;
        m.itemType = ReqId("G000IG0001");
        m.slot = -1;
    }));
    all.push_back(ReqMake<CSiteSellItemMsg>([&](CSiteSellItemMsg& m) {
        m.site = site;
        m.stack = stack;
        m.item = item;
        m.unused = -1;
    }));
    all.push_back(ReqMake<CSiteBuySpellMsg>([&](CSiteBuySpellMsg& m) {
        m.site = site;
        m.spell = ReqId("G000SS0002");
    }));
    all.push_back(ReqMake<CSiteBuyUnitMsg>([&](CSiteBuyUnitMsg& m) {
        m.site = site;
        m.stack = stack;
        m.unitType = ReqId("G000UU0003");
        m.unused = -1;
        m.position = 4;
    }));
    all.push_back(ReqMake<CSiteTrainUnitMsg>([&](CSiteTrainUnitMsg& m) {
        m.site = site;
        m.unit = unit;
    }));
    all.push_back(ReqMake<CNobleActionMsg>([&](CNobleActionMsg& m) {
        m.stack = stack;
        m.target = site;
        m.object = item;
        m.action = 3;
    }));
    all.push_back(ReqMake<CNobleActionCancelMsg>([&](CNobleActionCancelMsg& m) { m.stack = stack; }));
    all.push_back(ReqMake<CSpellCastMsg>([&](CSpellCastMsg& m) {
        m.spell = ReqId("G000SS0002");
        m.cell = {10, 11};
    }));
    all.push_back(ReqMake<CCastWandScrollMsg>([&](CCastWandScrollMsg& m) {
        m.stack = stack;
        m.holder = other;
        m.item = item;
        // A negative coordinate, so the cell is also tried outside the usual range.
        m.cell = {-1, 12};
    }));
    all.push_back(ReqMake<CSpellResearchMsg>([&](CSpellResearchMsg& m) { m.spell = ReqId("G000SS0009"); }));
    all.push_back(ReqMake<CCityGrowMsg>([&](CCityGrowMsg& m) { m.village = ReqId("S001FT0006"); }));
    all.push_back(ReqMake<CCityBuildMsg>([&](CCityBuildMsg& m) { m.buildingType = ReqId("G000BB0007"); }));
    all.push_back(ReqMake<CGiveResourceMsg>([&](CGiveResourceMsg& m) {
        m.player = player;
        m.gold = 250;
    }));
    all.push_back(ReqMake<CProposeTradeMsg>([&](CProposeTradeMsg& m) {
        m.player = player;
        m.object = item;
        m.holder = stack;
        m.price = 90;
    }));
    all.push_back(ReqMake<CAcceptTradeMsg>([&](CAcceptTradeMsg& m) {
        m.player = player;
        m.object = item;
        m.holder = stack;
        m.price = 90;
        m.accept = true;
    }));
    all.push_back(ReqMake<CProposeAllianceMsg>([&](CProposeAllianceMsg& m) { m.player = player; }));
    all.push_back(ReqMake<CAcceptAllianceMsg>([&](CAcceptAllianceMsg& m) {
        m.player = player;
        m.accept = true;
    }));
    all.push_back(ReqMake<CBreakAllianceMsg>([&](CBreakAllianceMsg& m) { m.player = player; }));
    all.push_back(ReqMake<CStackSwapUnitMsg>([&](CStackSwapUnitMsg& m) {
        m.firstOwner = stack;
        m.secondOwner = other;
        m.firstPosition = 2;
        m.secondPosition = 5;
    }));
    all.push_back(ReqMake<CStackEnrollLeaderMsg>([&](CStackEnrollLeaderMsg& m) {
        m.unitType = ReqId("G000UU0008");
        m.fortification = ReqId("S001FT0006");
        m.name = "Harl";
    }));
    all.push_back(ReqMake<CStackChangeLeaderNameMsg>([&](CStackChangeLeaderNameMsg& m) {
        m.stack = stack;
        m.name = "Harl the Bold";
    }));
    all.push_back(ReqMake<CStackDismissLeaderMsg>([&](CStackDismissLeaderMsg& m) { m.stack = stack; }));
    all.push_back(ReqMake<CStackEnrollUnitMsg>([&](CStackEnrollUnitMsg& m) {
        m.unitType = ReqId("G000UU0003");
        m.groupOwner = stack;
        m.position = 3;
        m.name = "Pikeman";
    }));
    all.push_back(ReqMake<CStackDismissUnitMsg>([&](CStackDismissUnitMsg& m) {
        m.unit = unit;
        m.groupOwner = stack;
    }));
    all.push_back(ReqMake<CForceDynLevelUnitMsg>([&](CForceDynLevelUnitMsg& m) {
        m.unit = unit;
        m.unread = stack;
    }));
    all.push_back(ReqMake<CStackExchangeItemMsg>([&](CStackExchangeItemMsg& m) {
        m.source = stack;
        m.destination = other;
        m.item = item;
    }));
    all.push_back(ReqMake<CStackEquipItemMsg>([&](CStackEquipItemMsg& m) {
        m.source = other;
        m.stack = stack;
        m.item = item;
        m.slot = 2;
        m.equip = true;
    }));
    all.push_back(ReqMake<CStackUpgLeadersMsg>([&](CStackUpgLeadersMsg& m) {
        // Two pairs rather than one, so that the reader has to step from one entry to the next.
        m.upgrades = {{stack, ReqId("G000UM0010")}, {other, ReqId("G000UM0011")}};
    }));
    all.push_back(ReqMake<CStackUsePotionMsg>([&](CStackUsePotionMsg& m) {
        m.unread = other;
        m.unit = unit;
        m.holder = stack;
        m.potion = item;
    }));
    all.push_back(ReqMake<CStackHealUnitMsg>([&](CStackHealUnitMsg& m) {
        m.unread = stack;
        m.unit = unit;
    }));
    all.push_back(ReqMake<CStackReviveUnitMsg>([&](CStackReviveUnitMsg& m) {
        m.unread = stack;
        m.unit = unit;
    }));
    all.push_back(ReqMake<CDropBagMsg>([&](CDropBagMsg& m) {
        m.stack = stack;
        m.cell = {7, 8};
    }));
    all.push_back(ReqMake<CCloseBagMsg>([&](CCloseBagMsg& m) { m.bag = ReqId("S001BG0012"); }));
    all.push_back(ReqMake<CDropRodMsg>([&](CDropRodMsg& m) {
        m.stack = stack;
        m.cell = {9, 1};
    }));
    all.push_back(ReqMake<CRequestPaperdollMsg>([&](CRequestPaperdollMsg& m) { m.stack = stack; }));
    all.push_back(ReqMake<CNextScenarioMsg>([&](CNextScenarioMsg& m) {
        m.leader = unit;
        // The order written here does not reach the wire: the message sends its objects by rising
        // id, as the "next scenario" case below shows.
        m.objects = {item, stack};
    }));
    all.push_back(std::make_unique<CStartQueueCommandsMsg>());
    all.push_back(std::make_unique<CUnpauseAIMsg>());
    all.push_back(std::make_unique<CDoneExportLeaderMsg>());
    all.push_back(ReqMake<CSaveGameMsg>([&](CSaveGameMsg& m) {
        m.saveName = "Autumn";
        m.campaignPath = "/home/p/Campaign/c1";
        m.campaignValue = 6;
        m.flag = 1;
    }));
    return all;
}

// Each sample goes from object to frame, through the receiver's dispatch, and back to a frame that
// must equal the first. The names met on the way are gathered and compared with the registration
// at the end.
TEST(RequestMsgs, EveryClassFramesDispatchesAndStreamsBackToTheSameBytes) {
    // The expected names come from the registration table and not from a list kept by hand, so the
    // test notices a request class that has no sample.
    std::set<std::string> requestRows;
    size_t count = 0;
    const ProtocolMsgClass* rows = GetProtocolMsgClasses(count);
    for (size_t i = 0; i < count; ++i)
        if (rows[i].kind == EProtocolMsgKind::Request) requestRows.insert(rows[i].wireName);

    std::set<std::string> filled;
    for (ReqPtr& msg : FilledRequests()) {
        const std::string name = msg->GetTypeName();
        SCOPED_TRACE(name);
        filled.insert(name);
        const ReqBytes bytes = prototest::Frame(*msg);
        ASSERT_GE(bytes.size(), kNetMsgHeaderSize);
        // A new receiver for each message, so that `names` and `frames[0]` can only come from this
        // dispatch.
        prototest::Receiver receiver(EProtocolMsgKind::Request);
        ASSERT_EQ(receiver.Dispatch(bytes), 1);
        // Comparing with a one-element vector checks the class and also that nothing else was
        // delivered.
        ASSERT_EQ(receiver.names, std::vector<std::string>{name});
        EXPECT_EQ(receiver.frames[0], bytes);
        // A frame cut short by one byte does not read whole and is not delivered.
        if (bytes.size() > kNetMsgHeaderSize) {
            // Only a frame with a body can lose a body byte; the end-turn request, for one, has
            // none. The size field is set to the shorter length, so the refusal comes from reading
            // the body and not from a size that disagrees with the bytes.
            ReqBytes cut(bytes.begin(), bytes.end() - 1);
            prototest::PatchSize(cut);
            EXPECT_EQ(receiver.Dispatch(cut), 0);
        }
    }
    // This fails both ways: for a registered request without a sample and for a sample whose class
    // is not registered as a request.
    EXPECT_EQ(filled, requestRows);
}

// Sizes first, from messages as their constructors leave them, then the offset of each field for
// messages whose constructor order differs from the wire's, then the default values. Bodies start
// at byte 44.
TEST(RequestMsgs, SizesAndFieldOrderTheServerReadsBy) {
    // The sizes add up field by field. An empty route takes 44 + 4 for the stack + 8 for the start
    // cell + 8 for the two values + 4 for the count = 68, and each route point adds 12 for x, y
    // and cost. A battle action takes the record's 1456 bytes and three words, 1512 in all.
    const struct {
        const char* name;
        std::function<ReqPtr()> make;
        size_t size;
    } cases[] = {
        {"end turn", [] { return std::make_unique<CReqEndTurnMsg>(); }, 44},
        {"no imported leader", [] { return std::make_unique<CImportLeaderMsg>(); }, 45},
        {"empty route", [] { return std::make_unique<CStackMoveMsg>(); }, 68},
        {"one-point route",
         [] { return ReqMake<CStackMoveMsg>([](CStackMoveMsg& m) {
                  m.route = {{{1, 2}, 0}};
              }); }, 68 + 12},
        {"200-point route",
         [] { return ReqMake<CStackMoveMsg>([](CStackMoveMsg& m) { m.route.resize(200); }); }, 68 + 12 * 200},
        {"battle action", [] { return std::make_unique<CStackBattleActionMsg>(); }, 44 + 1456 + 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReqPtr msg = c.make();
        EXPECT_EQ(prototest::Frame(*msg).size(), c.size);
    }

    // The owners first, then the two positions.
    // The four classes whose constructors take their values in another order than the wire's.
    CStackSwapUnitMsg swap(2, ReqId("S001KC0001"), 5, ReqId("S001FT0002"));
    // The constructor takes each position next to its owner, 2 with the first and 5 with the
    // second. On the wire the owners stand at 44 and 48 and the positions at 52 and 56.
    ReqBytes bytes = prototest::Frame(swap);
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(NetMsgReadU32(&bytes[44]), swap.firstOwner.GetRaw());
    EXPECT_EQ(NetMsgReadU32(&bytes[48]), swap.secondOwner.GetRaw());
    EXPECT_EQ(ReqGetI32(bytes, 52), 2);
    EXPECT_EQ(ReqGetI32(bytes, 56), 5);

    // The unit type, the group's owner, the position, then the name.
    CStackEnrollUnitMsg enroll(ReqId("G000UU0003"), "Ash", ReqId("S001KC0001"), 4);
    bytes = prototest::Frame(enroll);
    // Three words, the name's length field, then "Ash" with its zero: 44 + 12 + 4 + 4 = 64. The
    // size is asserted first because the reads below index the bytes directly.
    ASSERT_EQ(bytes.size(), 44u + 12 + 4 + 4);
    EXPECT_EQ(NetMsgReadU32(&bytes[44]), enroll.unitType.GetRaw());
    EXPECT_EQ(NetMsgReadU32(&bytes[48]), enroll.groupOwner.GetRaw());
    EXPECT_EQ(ReqGetI32(bytes, 52), 4);
    // The length counts the terminating zero, so "Ash" gives 4.
    EXPECT_EQ(ReqGetI32(bytes, 56), 4);
    // The string is built up to the first zero, so this also needs the zero to be in the frame.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[60])), "Ash");

    // The stack, the start cell, the two task values, the count, then cell and cost per point.
    CStackMoveMsg move(ReqId("S001KC0001"), {{{3, 4}, 0}, {{4, 4}, 2}}, {3, 4}, 7, 8);
    bytes = prototest::Frame(move);
    ASSERT_EQ(bytes.size(), 68u + 24);
    // Read from byte 48, after the stack's id: start cell 3,4, values 7 and 8, count 2, then the
    // points 3,4 at cost 0 and 4,4 at cost 2. Eleven words from 48 end at 92, the size asserted
    // above.
    const int32_t expected[] = {3, 4, 7, 8, 2, 3, 4, 0, 4, 4, 2};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(ReqGetI32(bytes, 48 + 4 * i), expected[i]) << "int32 " << i;

    // The unit type, the fortification, then the name.
    CStackEnrollLeaderMsg leader(ReqId("G000UU0008"), "Orrin", ReqId("S001FT0006"));
    bytes = prototest::Frame(leader);
    // Two ids, the length field and "Orrin" with its zero: 44 + 8 + 4 + 6 = 62.
    ASSERT_EQ(bytes.size(), 44u + 8 + 4 + 6);
    EXPECT_EQ(NetMsgReadU32(&bytes[44]), leader.unitType.GetRaw());
    EXPECT_EQ(NetMsgReadU32(&bytes[48]), leader.fortification.GetRaw());
    EXPECT_EQ(ReqGetI32(bytes, 52), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[56])), "Orrin");

    // Defaults: invalid ids, -1 for the noble action, empty strings sent with their zero.
    CNobleActionMsg noble;
    bytes = prototest::Frame(noble);
    ASSERT_EQ(bytes.size(), 60u);
    for (size_t at : {44u, 48u, 52u})
        EXPECT_EQ(NetMsgReadU32(&bytes[at]), CNorvastID::kInvalidRaw);
    EXPECT_EQ(ReqGetI32(bytes, 56), -1);
    CSaveGameMsg save;
    // An empty string takes 5 bytes, its length field and the zero it counts. Two of them, the
    // 4-byte value and the flag byte make 59.
    EXPECT_EQ(prototest::Frame(save).size(), 44u + 5 + 5 + 4 + 1);
}

// The frame's body from `from` on as 32-bit words; a last partial word is left out.
std::vector<uint32_t> ReqWords(const ReqBytes& bytes, size_t from) {
    std::vector<uint32_t> words;
    // With 61 bytes and `from` 44 the words start at 44, 48, 52 and 56, and byte 60 is left out;
    // the caller checks such a byte by itself. A `from` at or past the end gives an empty list.
    for (size_t at = from; at + 4 <= bytes.size(); at += 4)
        words.push_back(NetMsgReadU32(&bytes[at]));
    return words;
}

// Fields of the same type could change places without changing the frame's size or failing a round
// trip. Each case therefore gives them different values and spells out the words in wire order.
TEST(RequestMsgs, FieldsOfOneKindKeepTheirOrder) {
    // The names a to d follow the rising numbers of the ids. The "next scenario" case relies on b
    // being the smaller raw value than d.
    const uint32_t a = ReqId("S001KC0001").GetRaw(), b = ReqId("S001KC0002").GetRaw(),
                   c = ReqId("S001KC0003").GetRaw(), d = ReqId("S001KC0004").GetRaw();
    const CNorvastID A(a), B(b), C(c), D(d);
    const struct {
        const char* name;
        std::function<ReqPtr()> make;
        // Where the compared words begin: 44 for most cases, later where a battle record or a
        // leading byte comes first.
        size_t from;
        std::vector<uint32_t> words;
        int lastByte; // the byte after the words; -1 when none
    } cases[] = {
        {"battle action",
         [&] {
             // The battle record stays at its default; the words compared start behind it, at byte
             // 1500.
             return ReqMake<CStackBattleActionMsg>([&](CStackBattleActionMsg& m) {
                 m.kind = kBatActionUseItem;
                 m.target = A;
                 m.attackOwner = B;
             });
         },
         44 + 1456,
         {kBatActionUseItem, a, b},
         -1},
        {"buy item",
         [&] {
             return ReqMake<CSiteBuyItemMsg>([&](CSiteBuyItemMsg& m) {
                 m.site = A;
                 m.stack = B;
                 m.itemType = C;
                 m.slot = 9;
             });
         },
         44,
         {a, b, c, 9},
         -1},
        {"sell item",
         [&] {
             return ReqMake<CSiteSellItemMsg>([&](CSiteSellItemMsg& m) {
                 m.site = A;
                 m.stack = B;
                 m.item = C;
                 // -1 is expected as 0xFFFFFFFF, since the words are compared unsigned.
                 m.unused = -1;
             });
         },
         44,
         {a, b, c, 0xFFFFFFFF},
         -1},
        {"buy spell",
         [&] {
             return ReqMake<CSiteBuySpellMsg>([&](CSiteBuySpellMsg& m) {
                 m.site = A;
                 m.spell = B;
             });
         },
         44,
         {a, b},
         -1},
        {"buy unit",
         [&] {
             return ReqMake<CSiteBuyUnitMsg>([&](CSiteBuyUnitMsg& m) {
                 m.site = A;
                 m.stack = B;
                 m.unitType = C;
                 m.unused = -1;
                 m.position = 3;
             });
         },
         44,
         {a, b, c, 0xFFFFFFFF, 3},
         -1},
        {"train unit",
         [&] {
             return ReqMake<CSiteTrainUnitMsg>([&](CSiteTrainUnitMsg& m) {
                 m.site = A;
                 m.unit = B;
             });
         },
         44,
         {a, b},
         -1},
        {"noble action",
         [&] {
             return ReqMake<CNobleActionMsg>([&](CNobleActionMsg& m) {
                 m.stack = A;
                 m.target = B;
                 m.object = C;
                 m.action = 2;
             });
         },
         44,
         {a, b, c, 2},
         -1},
        {"spell cast",
         [&] {
             return ReqMake<CSpellCastMsg>([&](CSpellCastMsg& m) {
                 m.spell = A;
                 m.cell = {5, 6};
             });
         },
         44,
         {a, 5, 6},
         -1},
        {"wand or scroll",
         [&] {
             return ReqMake<CCastWandScrollMsg>([&](CCastWandScrollMsg& m) {
                 m.stack = A;
                 m.holder = B;
                 m.item = C;
                 m.cell = {5, 6};
             });
         },
         44,
         {a, b, c, 5, 6},
         -1},
        {"give resource",
         [&] {
             return ReqMake<CGiveResourceMsg>([&](CGiveResourceMsg& m) {
                 m.player = A;
                 m.gold = 40;
             });
         },
         44,
         {a, 40},
         -1},
        {"propose trade",
         [&] {
             return ReqMake<CProposeTradeMsg>([&](CProposeTradeMsg& m) {
                 m.player = A;
                 m.object = B;
                 m.holder = C;
                 m.price = 7;
             });
         },
         44,
         {a, b, c, 7},
         -1},
        {"accept trade",
         [&] {
             return ReqMake<CAcceptTradeMsg>([&](CAcceptTradeMsg& m) {
                 m.player = A;
                 m.object = B;
                 m.holder = C;
                 m.price = 7;
                 // The flag is a single byte after the four words, which makes the frame 61 bytes
                 // long. It is checked through `lastByte`, because ReqWords leaves it out.
                 m.accept = true;
             });
         },
         44,
         {a, b, c, 7},
         1},
        {"accept alliance",
         [&] {
             return ReqMake<CAcceptAllianceMsg>([&](CAcceptAllianceMsg& m) {
                 m.player = A;
                 // False here and true in the trade above, so both values of an answer are pinned.
                 // An expected byte of 0 is still checked, as only -1 means none.
                 m.accept = false;
             });
         },
         44,
         {a},
         0},
        {"dismiss unit",
         [&] {
             return ReqMake<CStackDismissUnitMsg>([&](CStackDismissUnitMsg& m) {
                 m.unit = A;
                 m.groupOwner = B;
             });
         },
         44,
         {a, b},
         -1},
        {"force level",
         [&] {
             return ReqMake<CForceDynLevelUnitMsg>([&](CForceDynLevelUnitMsg& m) {
                 m.unit = A;
                 // The field goes out in its place like any other, here after the unit; in the
                 // potion, heal and revive requests it stands before the unit.
                 m.unread = B;
             });
         },
         44,
         {a, b},
         -1},
        {"exchange item",
         [&] {
             return ReqMake<CStackExchangeItemMsg>([&](CStackExchangeItemMsg& m) {
                 m.source = A;
                 m.destination = B;
                 m.item = C;
             });
         },
         44,
         {a, b, c},
         -1},
        {"equip item",
         [&] {
             return ReqMake<CStackEquipItemMsg>([&](CStackEquipItemMsg& m) {
                 m.source = A;
                 m.stack = B;
                 m.item = C;
                 m.slot = 4;
                 m.equip = true;
             });
         },
         44,
         {a, b, c, 4},
         1},
        {"leader upgrades",
         [&] {
             return ReqMake<CStackUpgLeadersMsg>([&](CStackUpgLeadersMsg& m) {
                 // The count comes first, then the pairs in the order given, each with its two ids
                 // side by side.
                 m.upgrades = {{A, B}, {C, D}};
             });
         },
         44,
         {2, a, b, c, d},
         -1},
        {"use potion",
         [&] {
             return ReqMake<CStackUsePotionMsg>([&](CStackUsePotionMsg& m) {
                 m.unread = A;
                 m.unit = B;
                 m.holder = C;
                 m.potion = D;
             });
         },
         44,
         {a, b, c, d},
         -1},
        {"heal unit",
         [&] {
             return ReqMake<CStackHealUnitMsg>([&](CStackHealUnitMsg& m) {
                 m.unread = A;
                 m.unit = B;
             });
         },
         44,
         {a, b},
         -1},
        {"revive unit",
         [&] {
             return ReqMake<CStackReviveUnitMsg>([&](CStackReviveUnitMsg& m) {
                 m.unread = A;
                 m.unit = B;
             });
         },
         44,
         {a, b},
         -1},
        {"drop bag",
         [&] {
             return ReqMake<CDropBagMsg>([&](CDropBagMsg& m) {
                 m.stack = A;
                 m.cell = {1, 2};
             });
         },
         44,
         {a, 1, 2},
         -1},
        {"drop rod",
         [&] {
             return ReqMake<CDropRodMsg>([&](CDropRodMsg& m) {
                 m.stack = A;
                 m.cell = {1, 2};
             });
         },
         44,
         {a, 1, 2},
         -1},
        {"next scenario",
         [&] {
             return ReqMake<CNextScenarioMsg>([&](CNextScenarioMsg& m) {
                 m.leader = A;
                 // Given as D, B but expected as b, d: the message orders its objects by id. The
                 // words start at 45, because byte 44 is the leading byte that tells whether a
                 // leader follows.
                 m.objects = {D, B};
             });
         },
         45,
         {a, 2, b, d},
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReqPtr msg = c.make();
        const ReqBytes bytes = prototest::Frame(*msg);
        // The exact size rules out a field the case does not list. It also makes sure that
        // `back()` below is the byte right after the words.
        ASSERT_EQ(bytes.size(), c.from + 4 * c.words.size() + (c.lastByte >= 0 ? 1 : 0));
        EXPECT_EQ(ReqWords(bytes, c.from), c.words);
        if (c.lastByte >= 0) {
            EXPECT_EQ(bytes.back(), c.lastByte);
        }
    }

    CSaveGameMsg save;
    save.saveName = "ab";
    save.campaignPath = "c";
    save.campaignValue = 5;
    save.flag = 1;
    const ReqBytes bytes = prototest::Frame(save);
    // This body is compared byte by byte because its strings push the later fields off the 4-byte
    // steps: the second length field starts at 51, the value at 57 and the flag at 61. The lengths
    // 3 and 2 count the zeros.
    const ReqBytes expected = {3, 0, 0, 0, 'a', 'b', 0, 2, 0, 0, 0, 'c', 0, 5, 0, 0, 0, 1};
    EXPECT_EQ(ReqBytes(bytes.begin() + 44, bytes.end()), expected);
}

// The reverse of the refusals in ReadersRefuseBadLengthsAndCounts: odd but readable values that
// the readers must let through.
TEST(RequestMsgs, FieldsTheReaderTakesAsTheyCome) {
    prototest::Receiver receiver(EProtocolMsgKind::Request);
    // Battle kinds the choices never offer still read.
    CStackBattleActionMsg action;
    action.kind = kBatActionAutoBattle;
    ReqBytes bytes = prototest::Frame(action);
    ASSERT_EQ(receiver.Dispatch(bytes), 1);
    EXPECT_EQ(ReqGetI32(receiver.frames.back(), 44 + 1456), kBatActionAutoBattle);

    // A leading byte of 0 reads as no leader and the set is still read; it is written back as 1.
    CNextScenarioMsg next;
    // One id is listed twice; the set keeps it once, so the count below is 2.
    next.objects = {ReqId("S001IM0004"), ReqId("S001KC0001"), ReqId("S001IM0004")};
    bytes = prototest::Frame(next);
    ASSERT_EQ(bytes.size(), 44u + 1 + 4 + 4 + 8);
    EXPECT_EQ(ReqGetI32(bytes, 49), 2);
    // The two ids stand in rising order, although the greater or the smaller may have been listed
    // first.
    EXPECT_LT(NetMsgReadU32(&bytes[53]), NetMsgReadU32(&bytes[57]));
    bytes[44] = 0;
    // Removes the leader's four bytes, since none follow a leading 0. The count moves from 49 to
    // 45, and the size field has to be set again.
    bytes.erase(bytes.begin() + 45, bytes.begin() + 49);
    prototest::PatchSize(bytes);
    CNextScenarioMsg read;
    // Set beforehand, so that an empty leader afterwards proves the reader cleared it and did not
    // merely leave it alone.
    read.leader = ReqId("S001UN0005");
    CStreamBits in(bytes.data(), int32_t(bytes.size()), false);
    ASSERT_TRUE(StreamNetMsg(read, in));
    EXPECT_TRUE(read.leader.IsEmpty());
    EXPECT_EQ(read.objects, next.objects);

    // Any byte other than 0 reads as true.
    CAcceptAllianceMsg alliance;
    bytes = prototest::Frame(alliance);
    // The answer is the last byte of this frame, as the "accept alliance" case above shows.
    bytes.back() = 0x7F;
    CAcceptAllianceMsg accepted;
    CStreamBits allianceIn(bytes.data(), int32_t(bytes.size()), false);
    ASSERT_TRUE(StreamNetMsg(accepted, allianceIn));
    EXPECT_TRUE(accepted.accept);
}

// The frame with the string at `at` (its length field first) replaced by `text`, its zero when
// `zero`, and the length field `length` (the true length when 0).
ReqBytes ReqSpliceString(ReqBytes bytes, size_t at, const std::string& text, bool zero, int32_t length = 0) {
    // The old length comes from the frame itself and counts the old string's zero, so 4 +
    // oldLength bytes are the whole field. `bytes` is a copy, which leaves the caller's frame fit
    // for the next splice.
    const size_t oldLength = size_t(ReqGetI32(bytes, at));
    ReqBytes string(4);
    string.insert(string.end(), text.begin(), text.end());
    if (zero) string.push_back(0);
    // As 0 stands for the true length, a length field of 0 can only be had with an empty text and
    // no zero.
    prototest::PutI32(string, 0, length ? length : int32_t(string.size() - 4));
    bytes.erase(bytes.begin() + at, bytes.begin() + at + 4 + oldLength);
    bytes.insert(bytes.begin() + at, string.begin(), string.end());
    // The frame may have grown or shrunk, so its size field is set last.
    prototest::PatchSize(bytes);
    return bytes;
}

TEST(RequestMsgs, ReadersRefuseBadLengthsAndCounts) {
    CStackEnrollLeaderMsg leader;
    leader.name = "a";
    CStackChangeLeaderNameMsg rename;
    rename.name = "a";
    CStackEnrollUnitMsg unit;
    unit.name = "a";
    CSaveGameMsg save;
    save.saveName = "a";
    save.campaignPath = "b";
    const struct {
        const char* name;
        CNetMsg* msg;
        size_t at;
        int32_t limit;
    } strings[] = {
        {"leader to enrol", &leader, 52, 500}, {"leader's new name", &rename, 48, 500},
        {"unit to enrol", &unit, 56, 500},     {"save name", &save, 44, 256},
        {"campaign path", &save, 50, 256},
    };
    for (const auto& c : strings) {
        SCOPED_TRACE(c.name);
        prototest::Receiver receiver(EProtocolMsgKind::Request);
        const ReqBytes bytes = prototest::Frame(*c.msg);
        // One character less than the limit, because the zero counts: 499 characters and the zero
        // make 500.
        const std::string longest(size_t(c.limit - 1), 'x');
        ASSERT_EQ(receiver.Dispatch(ReqSpliceString(bytes, c.at, longest, true)), 1);
        EXPECT_EQ(receiver.frames[0], ReqSpliceString(bytes, c.at, longest, true));
        // One character more brings the length to the limit plus one, 501 or 257, and is refused.
        EXPECT_EQ(receiver.Dispatch(ReqSpliceString(bytes, c.at, longest + "x", true)), 0);
        // The length 2 is true here, but the last byte is 'b' and not a zero.
        EXPECT_EQ(receiver.Dispatch(ReqSpliceString(bytes, c.at, "ab", false)), 0);
        // The shortest string accepted has length 1, the zero alone; the next line shows that
        // length 0 is refused.
        EXPECT_EQ(receiver.Dispatch(ReqSpliceString(bytes, c.at, "", true, 0)), 1);
        EXPECT_EQ(receiver.Dispatch(ReqSpliceString(bytes, c.at, "", false)), 0);
        // The bytes behind the length field, so left + 1 claims one more than the frame holds. For
        // the save name the frame has 61 bytes, 13 are left, and the length says 14.
        const int32_t left = int32_t(bytes.size() - c.at - 4);
        EXPECT_EQ(receiver.Dispatch(ReqSpliceString(bytes, c.at, "a", true, left + 1)), 0);
        EXPECT_EQ(receiver.Dispatch(ReqSpliceString(bytes, c.at, "a", true, -3)), 0);
    }

    // Counts the bytes left cannot hold, or negative ones, refuse the message.
    CStackMoveMsg move;
    move.route = {{{1, 1}, 1}};
    CStackUpgLeadersMsg upgrades;
    upgrades.upgrades = {{ReqId("S001KC0001"), ReqId("G000UM0010")}};
    CNextScenarioMsg next;
    next.objects = {ReqId("S001KC0001")};
    const struct {
        const char* name;
        CNetMsg* msg;
        size_t at;
    } counts[] = {{"route", &move, 64}, {"leader upgrades", &upgrades, 44}, {"objects", &next, 49}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.name);
        prototest::Receiver receiver(EProtocolMsgKind::Request);
        ReqBytes bytes = prototest::Frame(*c.msg);
        // Confirms that `at` really points at the count before the loop overwrites it.
        ASSERT_EQ(ReqGetI32(bytes, c.at), 1);
        ASSERT_EQ(receiver.Dispatch(bytes), 1);
        // One more than the message holds, the greatest 32-bit value, whose product with an
        // entry's size no longer fits in 32 bits, and a negative one. Only the count changes, so
        // the frame's size field stays right.
        for (int32_t count : {2, 0x7FFFFFFF, -1}) {
            prototest::PutI32(bytes, c.at, count);
            EXPECT_EQ(receiver.Dispatch(bytes), 0) << count;
        }
    }

    // A battle record cut short is not read.
    CStackBattleActionMsg action;
    ReqBytes bytes = prototest::Frame(action);
    // This leaves 1000 of the record's 1456 bytes, so the frame ends inside the record, before the
    // action's kind.
    bytes.resize(44 + 1000);
    prototest::PatchSize(bytes);
    prototest::Receiver receiver(EProtocolMsgKind::Request);
    EXPECT_EQ(receiver.Dispatch(bytes), 0);
}

} // namespace
