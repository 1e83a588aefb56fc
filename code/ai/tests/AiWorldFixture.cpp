/*
 * Stands in for the game's action interface in the AI tests: an action is not carried out but
 * written down as a line of text, its name followed by ids and numbers separated by spaces. Values
 * that do not fit such a line go to lists beside it, such as banks, experience records, answers
 * and the last route. One group of actions returns tacticalAnswer, so the AI's reaction to a
 * refusal can be tested; the rest return true. The suite's SetUp gives each test the sample map,
 * its three players and an empty recorder, and Count then searches the recorded lines.
 */
#include "ai/tests/AiWorldFixture.h"

#include "SampleData/CSampleScenarioBuilder.h"

#include <algorithm>

namespace aiworld {

// The ids in these tests are ten characters long, as in S001KC0001, so they fit in the buffer with
// their end mark.
std::string IdText(const CNorvastID& id) {
    char text[16] = {};
    id.ToString(text);
    return text;
}

// The line holds the stack, the stopping cell and the number of route points: a route of five
// points that stops at (12, 8) ends in "12 8 5". The player and the other cell are not recorded,
// so a test cannot check them here.
bool RecordingAiActions::StackMove(const CNorvastID&, const KyVector<CRoutePoint>& route,
                                   const CNorvastID& stack, const CKyPoint&, const CKyPoint& stop) {
    calls.push_back("StackMove " + IdText(stack) + " " + std::to_string(stop.x) + " " + std::to_string(stop.y) +
                    " " + std::to_string(route.size()));
    // The points are copied because the route belongs to the caller. Each move replaces the
    // previous route, so a test that needs an earlier one must read it before the next move.
    lastRoute.assign(route.begin(), route.end());
    return tacticalAnswer;
}

bool RecordingAiActions::StackEmptyMoveAllowance(const CNorvastID& stack) {
    calls.push_back("StackEmptyMoveAllowance " + IdText(stack));
    return tacticalAnswer;
}

bool RecordingAiActions::StackReorderGarrison(const CNorvastID& player, const CNorvastID& stack,
                                              const CNorvastID& fortification) {
    calls.push_back("StackReorderGarrison " + IdText(player) + " " + IdText(stack) + " " +
                    IdText(fortification));
    return tacticalAnswer;
}

bool RecordingAiActions::StackExchangeItem(const CNorvastID& player, const CNorvastID& from,
                                           const CNorvastID& to, const KyVector<CNorvastID>& items) {
    // The line grows with the items, in the order given; with no items it ends after the
    // receiver's id.
    std::string call = "StackExchangeItem " + IdText(player) + " " + IdText(from) + " " + IdText(to);
    for (const CNorvastID& item : items)
        call += " " + IdText(item);
    calls.push_back(call);
    return tacticalAnswer;
}

bool RecordingAiActions::StackEquipItem(const CNorvastID& player, const CNorvastID& source,
                                        const CNorvastID& stack, const CNorvastID& item, int32_t slot,
                                        bool equip) {
    calls.push_back("StackEquipItem " + IdText(player) + " " + IdText(source) + " " + IdText(stack) + " " +
                    IdText(item) + " " + std::to_string(slot) + " " + (equip ? "1" : "0"));
    return tacticalAnswer;
}

bool RecordingAiActions::StackUsePotion(const CNorvastID& player, const CNorvastID& unit,
                                        const CNorvastID& holder, const CNorvastID& potion) {
    calls.push_back("StackUsePotion " + IdText(player) + " " + IdText(unit) + " " + IdText(holder) + " " +
                    IdText(potion));
    return tacticalAnswer;
}

bool RecordingAiActions::StackDismissUnit(const CNorvastID& player, const CNorvastID& unit,
                                          const CNorvastID& holder) {
    calls.push_back("StackDismissUnit " + IdText(player) + " " + IdText(unit) + " " + IdText(holder));
    return tacticalAnswer;
}

bool RecordingAiActions::SiteBuyUnit(const CNorvastID& player, const CNorvastID& site,
                                     const CNorvastID& stack, const CNorvastID& unitType, int32_t place) {
    calls.push_back("SiteBuyUnit " + IdText(player) + " " + IdText(site) + " " + IdText(stack) + " " +
                    IdText(unitType) + " " + std::to_string(place));
    return tacticalAnswer;
}

// The flag is written as 1 or 0 and the order as its number, so an expected line has to be built
// from the category's value and not from its text.
bool RecordingAiActions::StackChangeOrder(const CNorvastID& stack, bool aiOrder, const LOrderCategory& order,
                                          const CNorvastID& target) {
    calls.push_back("StackChangeOrder " + IdText(stack) + " " + std::to_string(aiOrder ? 1 : 0) + " " +
                    std::to_string(order.GetValue()) + " " + IdText(target));
    return tacticalAnswer;
}

// The player and the last id are left out of the line; two actions that differ in those alone look
// the same in `calls`.
bool RecordingAiActions::NobleAction(const CNorvastID&, const LNobleActionCat& action, const CNorvastID& stack,
                                     const CNorvastID& target, const CNorvastID&) {
    calls.push_back("NobleAction " + IdText(stack) + " " + std::to_string(action.GetValue()) + " " +
                    IdText(target));
    return tacticalAnswer;
}

bool RecordingAiActions::NobleActionCancel(const CNorvastID&, const CNorvastID& stack) {
    calls.push_back("NobleActionCancel " + IdText(stack));
    return tacticalAnswer;
}

// The order's number is written just for a summon with an order; otherwise -1 takes its place. The
// order's target is written in both cases, so the number of fields stays the same.
bool RecordingAiActions::SpellCast(const CNorvastID&, const CNorvastID& spell, const CKyPoint& cell, bool,
                                   bool summonOrder, const LOrderCategory& order, const CNorvastID& orderTarget) {
    calls.push_back("SpellCast " + IdText(spell) + " " + std::to_string(cell.x) + " " + std::to_string(cell.y) +
                    " " + std::to_string(summonOrder ? order.GetValue() : -1) + " " + IdText(orderTarget));
    return tacticalAnswer;
}

bool RecordingAiActions::SiteBuySpell(const CNorvastID&, const CNorvastID& site, const CNorvastID& spell) {
    calls.push_back("SiteBuySpell " + IdText(site) + " " + IdText(spell));
    return tacticalAnswer;
}

bool RecordingAiActions::SiteBuyItem(const CNorvastID&, const CNorvastID& site, const CNorvastID& stack,
                                     const CNorvastID& itemType, int32_t slot) {
    calls.push_back("SiteBuyItem " + IdText(site) + " " + IdText(stack) + " " + IdText(itemType) + " " +
                    std::to_string(slot));
    return tacticalAnswer;
}

bool RecordingAiActions::SiteTrainUnit(const CNorvastID&, const CNorvastID& site, const CNorvastID& unit) {
    calls.push_back("SiteTrainUnit " + IdText(site) + " " + IdText(unit));
    return tacticalAnswer;
}

bool RecordingAiActions::LeaderDropRod(const CNorvastID&, const CNorvastID& stack, const CKyPoint& cell) {
    calls.push_back("LeaderDropRod " + IdText(stack) + " " + std::to_string(cell.x) + " " + std::to_string(cell.y));
    return tacticalAnswer;
}

// From here on the recorded actions succeed whatever tacticalAnswer holds, so a test that refuses
// tactical actions can still let the turn come to its end.
bool RecordingAiActions::EndTurn(const CNorvastID& player) {
    calls.push_back("EndTurn " + IdText(player));
    return true;
}

bool RecordingAiActions::AiCheatResource(const CNorvastID& player, const CCurrency& bank) {
    calls.push_back("AiCheatResource " + IdText(player));
    // The amount is missing from the text line and kept here instead. Entry n of `banks` belongs
    // to the n-th AiCheatResource line.
    banks.push_back(bank);
    return true;
}

bool RecordingAiActions::AiCheatUnitXP(const KyVector<AiXpRecord>& records) {
    calls.push_back("AiCheatUnitXP");
    // One entry is added per call, even for an empty list. That lets a test tell "sent with no
    // units" from "not sent at all".
    xp.emplace_back(records.begin(), records.end());
    return true;
}

bool RecordingAiActions::AcceptTrade(const CNorvastID& player, const CNorvastID& proposer,
                                     const CNorvastID& offered, const CNorvastID&, int32_t gold,
                                     bool accept) {
    calls.push_back("AcceptTrade " + IdText(player) + " " + IdText(proposer) + " " + IdText(offered) + " " +
                    std::to_string(gold));
    // The decision is not part of the line, so a test has to read it here. Trades and alliances
    // share this list in the order they were answered; with both in one test, the order of their
    // lines in `calls` tells which answer is whose.
    answers.push_back(accept);
    return true;
}

bool RecordingAiActions::AcceptAlliance(const CNorvastID& player, const CNorvastID& proposer, bool accept) {
    calls.push_back("AcceptAlliance " + IdText(player) + " " + IdText(proposer));
    answers.push_back(accept);
    return true;
}

// The message comes last because it may contain spaces, which would otherwise blur the fields
// after it. It is appended as a C string and must not be null.
bool RecordingAiActions::Chat(const CNorvastID& player, const CNorvastID& to, const char* text) {
    calls.push_back("Chat " + IdText(player) + " " + IdText(to) + " " + text);
    return true;
}

bool RecordingAiActions::StackReorder(const CNorvastID& player, const CNorvastID& fortification) {
    calls.push_back("StackReorder " + IdText(player) + " " + IdText(fortification));
    return true;
}

bool RecordingAiActions::StackReviveUnit(const CNorvastID& player, const CNorvastID& holder,
                                         const CNorvastID& unit) {
    calls.push_back("StackReviveUnit " + IdText(player) + " " + IdText(holder) + " " + IdText(unit));
    return true;
}

bool RecordingAiActions::StackHealUnit(const CNorvastID& player, const CNorvastID& holder,
                                       const CNorvastID& unit) {
    calls.push_back("StackHealUnit " + IdText(player) + " " + IdText(holder) + " " + IdText(unit));
    return true;
}

// The choices follow the player as pairs of stack and modifier, so two upgrades add four ids.
bool RecordingAiActions::StackUpgLeaders(const CNorvastID& player,
                                         const KyVector<CLeaderUpgradeChoice>& upgrades) {
    std::string call = "StackUpgLeaders " + IdText(player);
    for (const CLeaderUpgradeChoice& choice : upgrades)
        call += " " + IdText(choice.stack) + " " + IdText(choice.modifier);
    calls.push_back(call);
    return true;
}

bool RecordingAiActions::StackEnrollUnit(const CNorvastID& player, const CNorvastID& unitType,
                                         const CNorvastID& stack, const CNorvastID& fortification,
                                         int32_t place) {
    calls.push_back("StackEnrollUnit " + IdText(player) + " " + IdText(unitType) + " " + IdText(stack) + " " +
                    IdText(fortification) + " " + std::to_string(place));
    return true;
}

bool RecordingAiActions::CapitalBuildStruct(const CNorvastID& player, const CNorvastID& building, bool free) {
    // The word "free" is added for a free building and nothing for a paid one. Count with the line
    // of a paid building therefore also counts the free one of the same player and building, as
    // that line begins with the same text.
    calls.push_back("CapitalBuildStruct " + IdText(player) + " " + IdText(building) + (free ? " free" : ""));
    return true;
}

bool RecordingAiActions::SpellResearch(const CNorvastID& player, const CNorvastID& spell) {
    calls.push_back("SpellResearch " + IdText(player) + " " + IdText(spell));
    return true;
}

bool RecordingAiActions::StackEnrollLeader(const CNorvastID& player, const CNorvastID& leaderType,
                                           const char* name, const CNorvastID& fortification,
                                           const LOrderCategory& order) {
    // The order is written as its text here, unlike in StackChangeOrder. The leader's name is
    // moved to the end of the line, behind the order, since a name can contain spaces.
    calls.push_back("StackEnrollLeader " + IdText(player) + " " + IdText(leaderType) + " " +
                    IdText(fortification) + " " + order.GetText() + " " + name);
    return true;
}

bool RecordingAiActions::BreakAlliance(const CNorvastID& player, const CNorvastID& other) {
    calls.push_back("BreakAlliance " + IdText(player) + " " + IdText(other));
    return true;
}

bool RecordingAiActions::ProposeAlliance(const CNorvastID& player, const CNorvastID& other) {
    calls.push_back("ProposeAlliance " + IdText(player) + " " + IdText(other));
    return true;
}

bool RecordingAiActions::ProposeTrade(const CNorvastID& player, const CNorvastID& other,
                                      const CNorvastID& offered, const CNorvastID& holder, int32_t price) {
    calls.push_back("ProposeTrade " + IdText(player) + " " + IdText(other) + " " + IdText(offered) + " " +
                    IdText(holder) + " " + std::to_string(price));
    return true;
}

bool RecordingAiActions::GiveResource(const CNorvastID& player, const CNorvastID& other, int32_t gold) {
    calls.push_back("GiveResource " + IdText(player) + " " + IdText(other) + " " + std::to_string(gold));
    return true;
}

bool RecordingAiActions::VillageGrow(const CNorvastID& player, const CNorvastID& village) {
    calls.push_back("VillageGrow " + IdText(player) + " " + IdText(village));
    return true;
}

// These reports go to `acts` and not to `calls`, so Count does not see them and they do not
// disturb a comparison of the recorded actions. The player and the last flag are dropped.
void RecordingAiActions::OnStrategicAct(const CNorvastID&, int kind, const CNorvastID& target,
                                        const CNorvastID& subject, const char* what, bool answer, bool) {
    acts.push_back(std::to_string(kind) + " " + IdText(target) + " " + IdText(subject) + " " + what + " " +
                   (answer ? "true" : "false"));
}

// A line matches when it equals the name or continues it after a space. "StackReorder" therefore
// does not count StackReorderGarrison, nor "NobleAction" a NobleActionCancel. The name may include
// leading arguments, as in "EndTurn S001PL0001", to count the calls of one player.
size_t RecordingAiActions::Count(const std::string& name) const {
    return size_t(std::count_if(calls.begin(), calls.end(), [&](const std::string& call) {
        return call == name || call.rfind(name + " ", 0) == 0;
    }));
}

void AiWorldSuite::SetUp() {
    // The base class has to finish first, and a fatal failure there must end this function too,
    // before s_world is used.
    ASSERT_NO_FATAL_FAILURE(WorldSuite::SetUp());
    m_map = s_world->SampleScenario();
    // The scenario's id is read from the map on the next line, so a map that was not built has to
    // stop the test here.
    ASSERT_NE(m_map, nullptr);
    const CNorvastID scenario = m_map->GetId();
    // The player ids are derived from the scenario's id and the player's number in the sample: 1
    // for the humans, 2 for the heretics, 3 for the neutral wild folk.
    m_human = CSampleScenarioBuilder::PlayerId(scenario, 1);
    m_heretic = CSampleScenarioBuilder::PlayerId(scenario, 2);
    m_neutral = CSampleScenarioBuilder::PlayerId(scenario, 3);
    // Assigning a new recorder empties all its lists together and puts tacticalAnswer back to its
    // initial value, so a refusal set up earlier does not linger.
    m_actions = RecordingAiActions();
}

} // namespace aiworld
