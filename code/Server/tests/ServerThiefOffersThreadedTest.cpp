// The sample's human thieves, each a step from a kind of target: walking onto the target over the
// server, the thief's player gets a noble action offer naming the thief, the target and the
// categories that kind of target allows (the sample's humans are no diplomats, so a stack or a town
// offers its plain actions only).
#include "KyBase/KyRandom.h"
#include "Protocol/CmdStackMsgs.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/IMapElement.h"
#include "ScenLib/ScenIdTypes.h"
#include "ServerTestKit.h"

#include <algorithm>

namespace {

using ServerThiefOffers = ServerWorldSuite;

// The object of the type whose position is the cell (a stack standing in the open).
CNorvastID ObjectAt(CNorvastScenarioMap* map, int type, const CKyPoint& cell) {
    for (iterator_omap it(map, type); !it.IsEnd(); it.Next()) {
        const auto* element = dynamic_cast<const IMapElement*>(it.GetObject());
        const CNorStack* stack = GetStack(map, *it.GetId());
        if (stack ? !stack->IsInside() && stack->GetPosition() == cell
                  : element && element->GetPosition() == cell)
            return *it.GetId();
    }
    return CNorvastID();
}

// The offers received since `mark`, each as its stack, target and sorted category texts.
struct Offer {
    CNorvastID stack, owner, target;
    std::vector<std::string> actions;
};
std::vector<Offer> OffersSince(const CScriptedClient& client, size_t mark) {
    std::vector<Offer> offers;
    const auto& received = client.GetReceived();
    for (size_t i = mark; i < received.size(); ++i) {
        if (received[i].className != CCmdNobleActionMsg::kWireName) continue;
        CCmdNobleActionMsg msg;
        CStreamBits stream(received[i].frame.data(), int32_t(received[i].frame.size()), false);
        if (!StreamNetMsg(msg, stream)) continue;
        Offer offer{msg.stack, msg.owner, msg.target, {}};
        for (const LNobleActionCat& action : msg.actions)
            offer.actions.push_back(action.GetText());
        std::sort(offer.actions.begin(), offer.actions.end());
        offers.push_back(offer);
    }
    return offers;
}

TEST_F(ServerThiefOffers, EachThiefReachingItsTargetIsOfferedThatKindsActions) {
    struct Case {
        const char* what;
        CKyPoint thief;
        int targetType;
        CKyPoint target;
        std::vector<std::string> actions;
    };
    const Case cases[] = {
        {"the heretic rod breaker",
         CKyPoint(17, 16),
         kIdTypeStack,
         CKyPoint(16, 16),
         {"L_DUEL", "L_POISON_STACK", "L_SPY"}},
        {"the town Greyhaven",
         CKyPoint(46, 46),
         kIdTypeFortification,
         CKyPoint(42, 42),
         {"L_POISON_CITY", "L_SPY"}},
        {"the heretic capital",
         CKyPoint(45, 35),
         kIdTypeFortification,
         CKyPoint(40, 30),
         {"L_POISON_CITY", "L_SPY"}},
        {"the ruin", CKyPoint(19, 41), kIdTypeRuin, CKyPoint(16, 38), {"L_SPY_RUIN"}},
        {"the merchant", CKyPoint(5, 47), kIdTypeSite, CKyPoint(2, 44), {"L_STEAL_MERCHANT"}},
        {"the mage tower", CKyPoint(17, 47), kIdTypeSite, CKyPoint(14, 44), {"L_STEAL_MAGE"}},
    };

    // The game's draws start as in a fresh process, whatever the tests before drew.
    ASSERT_TRUE(SetRandomState(0, R250StartWords()));
    SeedRandomModulo(0);
    ServerRig rig;
    CScriptedClient host, guest;
    ASSERT_TRUE(rig.Start(ServerTablesBuilder(GameDir())));
    ASSERT_TRUE(ServerStartTwoPlayers(rig, host, guest));
    CNorvastID human;
    rig.WithLogic([&](CNorServerLogic& logic) { human = logic.FindEntryByNetId(host.GetId())->player; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNorvastID thief, target;
        rig.WithLogic([&](CNorServerLogic& logic) {
            thief = ObjectAt(logic.GetObjectMap(), kIdTypeStack, c.thief);
            target = ObjectAt(logic.GetObjectMap(), c.targetType, c.target);
        });
        ASSERT_FALSE(thief.IsEmpty() || target.IsEmpty());
        const size_t mark = host.GetReceived().size();
        // Beside its target, the thief's route is its own cell; the move ends on the target.
        ASSERT_TRUE(ServerWalk(rig, host, thief, c.target, 1));
        const std::vector<Offer> offers = OffersSince(host, mark);
        ASSERT_EQ(offers.size(), 1u);
        EXPECT_EQ(offers[0].stack, thief);
        EXPECT_EQ(offers[0].owner, human);
        EXPECT_EQ(offers[0].target, target);
        EXPECT_EQ(offers[0].actions, c.actions);
    }
}

} // namespace
