// The order of the seats: the human races a loaded game's header records come first, and the host's
// start puts his race in front of the others in the race order, rotated by the header's offset.
#include "Server/CNorServerLogicCore.h"
#include "TestSupport/KyTestWorld/KyWorldSuite.h"

#include <gtest/gtest.h>

namespace {

using ServerTurnOrder = kytest::WorldSuite;
using Races = std::vector<LRaceCategory>;

TEST_F(ServerTurnOrder, TheHostLeadsAndTheOthersFollowTheRaceOrderRotated) {
    const LRaceCategory human = LRaceCategory::L_HUMAN;
    const LRaceCategory dwarf = LRaceCategory::L_DWARF;
    const LRaceCategory heretic = LRaceCategory::L_HERETIC;
    const LRaceCategory undead = LRaceCategory::L_UNDEAD;
    const LRaceCategory neutral = LRaceCategory::L_NEUTRAL;
    struct Case {
        const char* what;
        Races races;
        LRaceCategory host;
        int32_t offset;
        Races expected;
    };
    const Case cases[] = {
        {"no offset: heretic before dwarf",
         {undead, dwarf, human, heretic},
         human,
         0,
         {human, heretic, dwarf, undead}},
        {"offset 2", {undead, dwarf, human, heretic}, human, 2, {human, undead, heretic, dwarf}},
        {"an offset beyond the count wraps",
         {undead, dwarf, human, heretic},
         human,
         4,
         {human, dwarf, undead, heretic}},
        {"a negative offset rotates nothing",
         {undead, dwarf, human, heretic},
         dwarf,
         -1,
         {dwarf, human, heretic, undead}},
        {"the neutral race sorts after the four",
         {neutral, heretic, human},
         heretic,
         1,
         {heretic, neutral, human}},
        {"a single race", {dwarf}, dwarf, 2, {dwarf}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNorServerLogicCore::TurnOrderOfRaces(c.races, c.host, c.offset), c.expected) << c.what;

    // A header recording the undead then the human player: those first, then the others in the
    // scenario's order.
    EXPECT_EQ(CNorServerLogicCore::HumanRacesFirst({human, dwarf, heretic, undead}, {undead, human}),
              (Races{undead, human, dwarf, heretic}));
    EXPECT_EQ(CNorServerLogicCore::HumanRacesFirst({human, heretic}, {}), (Races{human, heretic}));
}

} // namespace
