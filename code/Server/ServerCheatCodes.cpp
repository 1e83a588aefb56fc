/*
 * Recognises cheat codes in a text and carries them out on the scenario map. ApplyCheatCode
 * compares the text with the whole codes first and hands the matching entry to CheatWholeCode,
 * which changes the map through visitors and tells the clients to refresh; failing that, it reads
 * the text as the prefix code followed by a number and moves the turn forward. The table's order
 * ties the parts together, since an entry's position is also its case number. IsCheatCode answers
 * only whether a text is a code and changes nothing.
 */
#include "Server/ServerCheatCodes.h"

#include "GlobalData/CCurrency.h"
#include "GlobalData/IUsUnit.h"
#include "Protocol/CCmdFieldlessMsgs.h"
#include "Rules/ExperienceRules.h"
#include "Rules/FogReveal.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "Server/CEffectRemoveSpell.h"
#include "Server/INorMsgSender.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

namespace {

// Read through a volatile so that the compiler cannot unscramble the table into plain texts.
volatile uint8_t s_cheatKey = 0x5A;

// A row's position is its meaning: row n selects case n of CheatWholeCode, and the row at
// kCheatPrefixEntry is the one followed by a number. Inserting or moving a row would shift the
// effects of those after it.
const std::vector<std::vector<uint8_t>>& ScrambledCodes() {
    static const std::vector<std::vector<uint8_t>> codes = {
        {0x3C, 0x33, 0x36, 0x36, 0x2E, 0x32, 0x3F, 0x39, 0x35, 0x3C, 0x3C, 0x3F, 0x28, 0x29, 0x7B},
        {0x36, 0x3F, 0x3D, 0x29, 0x28, 0x3F, 0x34, 0x3F, 0x2D},
        {0x29, 0x3B, 0x36, 0x2C, 0x3F},
        {0x28, 0x33, 0x29, 0x3F, 0x3B, 0x3D, 0x3B, 0x33, 0x34, 0x3C, 0x28, 0x33, 0x3F, 0x34, 0x3E},
        {0x39, 0x28, 0x35, 0x2D, 0x34, 0x37, 0x3F, 0x39, 0x35, 0x34, 0x2B, 0x2F, 0x3F, 0x28, 0x35, 0x28,
         0x7B},
        {0x31, 0x2C, 0x3E, 0x28, 0x2D},
        {0x39, 0x36, 0x3F, 0x3B, 0x28, 0x29, 0x31, 0x33, 0x3F, 0x29, 0x3B, 0x38, 0x35, 0x2C, 0x3F},
        {0x3C, 0x35, 0x3D, 0x28, 0x35, 0x36, 0x36, 0x29, 0x38, 0x3B, 0x39, 0x31},
        {0x3F, 0x23, 0x3F, 0x29, 0x33, 0x34, 0x3F, 0x2C, 0x3F, 0x28, 0x23,
         0x39, 0x35, 0x2F, 0x28, 0x2E, 0x23, 0x3B, 0x28, 0x3E, 0x7B},
        {0x37, 0x3B, 0x29, 0x35, 0x34, 0x29, 0x2D, 0x35, 0x28, 0x31, 0x3E,
         0x35, 0x2F, 0x38, 0x36, 0x3F, 0x2E, 0x33, 0x37, 0x3F, 0x7B},
        {0x3F, 0x2C, 0x3F, 0x28, 0x23, 0x35, 0x34, 0x3F, 0x29, 0x3B, 0x3C, 0x28, 0x33, 0x3F, 0x34, 0x3E},
        {0x2D, 0x3B, 0x28, 0x3C, 0x35, 0x28, 0x3B, 0x36, 0x36, 0x34, 0x35, 0x2D},
        {0x38, 0x28, 0x35, 0x2E, 0x32, 0x3F, 0x28, 0x29, 0x3B, 0x28, 0x37, 0x29},
        {0x31, 0x2C, 0x22, 0x2A},
        {0x3B, 0x29, 0x39, 0x3F, 0x34, 0x3E, 0x2E, 0x32, 0x3F, 0x36, 0x3B, 0x3E, 0x3E, 0x3F, 0x28, 0x7B},
        {0x39, 0x36, 0x35, 0x3B, 0x31, 0x35, 0x3C, 0x29, 0x32, 0x3B, 0x3E, 0x35, 0x2D, 0x29},
        {0x2E, 0x2F, 0x28, 0x34, 0x2E, 0x32, 0x3F, 0x2A, 0x3B, 0x3D, 0x3F,
         0x29, 0x3C, 0x35, 0x28, 0x2D, 0x3B, 0x28, 0x3E, 0x38, 0x23, 0x60},
    };
    return codes;
}

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts are needed since tolower is undefined for negative char values.
bool CheatSameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The text must be longer than the prefix, so the bare prefix does not match.
bool CheatHasPrefix(const std::string& text, const std::string& prefix) {
    return text.size() > prefix.size() && CheatSameText(text.substr(0, prefix.size()), prefix);
}

// The ids are gathered before anything is changed, so callers can run visitors in their loops
// without a map walk being open.
std::vector<CNorvastID> CheatOwnedStacks(const INorvastObjectMap& map, const CNorvastID& player) {
    std::vector<CNorvastID> stacks;
    for (iterator_omap walk(&map, kIdTypeStack); !walk.IsEnd(); walk.Next()) {
        const auto* stack = dynamic_cast<const CNorStack*>(walk.GetObject());
        if (stack && stack->GetOwner() == player) stacks.push_back(*walk.GetId());
    }
    return stacks;
}

// A copy of the group's ids, so a visitor that changes the group cannot disturb the caller's loop.
// A missing stack gives an empty list.
std::vector<CNorvastID> CheatUnitsOf(const INorvastObjectMap& map, const CNorvastID& stack) {
    const CNorStack* object = GetStack(&map, stack);
    return object ? std::vector<CNorvastID>(object->GetGroup().GetUnits().begin(),
                                            object->GetGroup().GetUnits().end())
                  : std::vector<CNorvastID>();
}

std::vector<CNorvastID> CheatAllPlayers(const INorvastObjectMap& map) {
    std::vector<CNorvastID> players;
    for (iterator_omap walk(&map, kIdTypePlayer); !walk.IsEnd(); walk.Next())
        players.push_back(*walk.GetId());
    return players;
}

int32_t CheatCurrentTurn(const INorvastObjectMap& map) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    return info ? info->GetCurrentTurn().Get() : 0;
}

// The units of the player's stacks whose experience the growth codes set: no nobles, no summons,
// no stack leaders at or above the scenario's highest leader level. Their experience becomes the
// threshold less `below`; the first refusal ends the walk. Stacks of creation level 1 holding such
// a unit become level 2.
void CheatGrowUnits(INorvastObjectMap& map, const CNorvastID& player, int32_t below) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    const int32_t maxLeader = info ? info->GetMaxLeader() : 0;
    for (const CNorvastID& stack : CheatOwnedStacks(map, player)) {
        for (const CNorvastID& id : CheatUnitsOf(map, stack)) {
            const CNorUnit* unit = GetUnit(&map, id);
            const IUsSoldier* soldier = unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
            if (!soldier || CastToIUsNoble(unit->GetType()) || CastToIUsSummon(unit->GetType())) continue;
            // Without scenario info the limit is 0, so stack leaders of level 0 or higher are left
            // out.
            if (QueryIUsStackLeader(unit->GetType()) && soldier->GetLevel() >= maxLeader) continue;
            // A type without a next level has no threshold to stand below.
            if (soldier->GetXpNext() <= 0) continue;
            // The change may go either way. With a threshold of 100 and `below` 1, a unit at 30
            // gets +69 and one at 150 gets -51, both ending at 99.
            const int32_t change = soldier->GetXpNext() - below - unit->GetExperience();
            if (change != 0 && !VisitorChangeUnitXP(id, change, &map, kVisitorApply)) return;
            // Reached also when the experience was already right and no change was made. Once the
            // level is 2, further units of the same stack leave it alone.
            const CNorStack* holder = GetStack(&map, stack);
            if (holder && holder->GetCreationLevel() == 1)
                VisitorChangeStackCreationLevel(stack, 2, &map, kVisitorApply);
        }
    }
}

// Every unit of the player's stacks grows where it may, as the bonus experience lets it; then a
// unit still at its threshold stops one point short of it.
void CheatUpgradeUnits(INorvastObjectMap& map, const CNorvastID& player) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    const std::vector<CNorvastID> stacks = CheatOwnedStacks(map, player);
    for (const CNorvastID& stack : stacks)
        for (const CNorvastID& id : CheatUnitsOf(map, stack)) {
            const IUsUnit* upgrade = GetReadyUpgrade(&map, id);
            const CNorUnit* unit = GetUnit(&map, id);
            if (!upgrade || !unit) continue;
            const IUsSoldier* soldier = QueryIUsSoldier(unit->GetType());
            // A leader exactly at the limit may still be upgraded: with a limit of 5, level 5
            // passes and level 6 does not. Without scenario info there is no limit.
            const bool leaderTooHigh = QueryIUsStackLeader(unit->GetType()) && soldier && info &&
                                       soldier->GetLevel() > info->GetMaxLeader();
            if (!leaderTooHigh) VisitorUpgradeUnit(id, upgrade->GetId(), stack, &map, kVisitorApply);
        }
    // A second pass after all upgrades, looking each unit up again so that its present type and
    // threshold count. A unit at 100 of 100 goes to 99.
    for (const CNorvastID& stack : stacks)
        for (const CNorvastID& id : CheatUnitsOf(map, stack)) {
            const CNorUnit* unit = GetUnit(&map, id);
            const IUsSoldier* soldier = unit ? QueryIUsSoldier(unit->GetType()) : nullptr;
            if (soldier && soldier->GetXpNext() > 0 && unit->GetExperience() == soldier->GetXpNext())
                VisitorChangeUnitXP(id, -1, &map, kVisitorApply);
        }
}

// Relations between every two players of different races of the scenario's race list.
void CheatDiplomacy(INorvastObjectMap& map, int32_t relation, bool allied) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    if (!info) return;
    KyVector<LRaceCategory> races;
    info->GetRaces(races);
    const int32_t turn = CheatCurrentTurn(map);
    // Runs parallel to `races`: players[i] is the first player found with races[i]. A race without
    // a player keeps its place with an empty id, or the indices would no longer match.
    std::vector<CNorvastID> players;
    for (const LRaceCategory& race : races) {
        CNorvastID found;
        for (const CNorvastID& id : CheatAllPlayers(map)) {
            const CNorPlayer* object = GetPlayer(&map, id);
            if (object && object->GetRaceCategory() == race) {
                found = id;
                break;
            }
        }
        players.push_back(found);
    }
    // Each pair comes up twice, as (a, b) and as (b, a), so relation, alliance and spies are
    // handled from both sides.
    for (size_t a = 0; a < players.size(); ++a)
        for (size_t b = 0; b < players.size(); ++b) {
            if (a == b || players[a].IsEmpty() || players[b].IsEmpty() || races[a] == races[b]) continue;
            VisitorDiploCurrent(players[a], players[b], CPercent(relation), &map, kVisitorApply);
            VisitorDiploAlliance(players[a], players[b], allied, turn, false, &map, kVisitorApply);
            const CNorPlayer* spying = GetPlayer(&map, players[a]);
            // Spies are taken away whenever the code leaves the players unallied, even if its
            // relation is 100.
            if (!allied && spying && spying->HasSpy(players[b]))
                VisitorPlayerDelSpy(players[a], players[b], &map, kVisitorApply);
        }
}

void CheatFog(INorvastObjectMap& map, const CNorvastID& player, bool covered) {
    const CScenarioInfo* info = GetScenarioInfo(&map);
    const int32_t size = info ? info->GetMapSize() : 0;
    SetAreaFog(&map, player, covered, CKyRect(0, 0, size, size), 0);
}

bool CheatWin(INorvastObjectMap& map, INorMsgSender& sender, const CNorvastID& firstPlayer,
              const CNorvastID& player) {
    // True without any effect: the text was a code, but it works only for the first player. No
    // refresh is sent either.
    if (player != firstPlayer) return true;
    // Needed only as an argument of Apply. The effects are applied directly, so no event reacts to
    // the triggers they may leave.
    EffectTriggerList triggers;
    for (const CNorvastID& each : CheatAllPlayers(map)) {
        CEffectRemoveSpell end(each, 9999);
        end.Apply(map, sender, triggers);
    }
    sender.SendRefresh();
    sender.ScenarioWon(player);
    sender.CheckScenarioEnd();
    return true;
}

bool CheatSkipTurns(INorvastObjectMap& map, INorMsgSender& sender, int64_t number) {
    if (number > 0) {
        // Added in 64 bits, because the typed number may be as large as 2147483647 and the sum
        // would overflow 32 bits. Zero and negative numbers leave the turn as it is, and only the
        // refresh goes out.
        const int64_t turn = std::min<int64_t>(CheatCurrentTurn(map) + number, kCheatLastTurn);
        VisitorInfoCurrentTurn(int32_t(turn), &map, kVisitorApply);
    }
    sender.SendRefresh();
    return true;
}

// Entries 0 to 15; false for an entry outside.
bool CheatWholeCode(int entry, INorvastObjectMap& map, INorMsgSender& sender, const CNorvastID& firstPlayer,
                    const CNorvastID& player) {
    // Cases that break share the refresh after the switch. Cases 4, 5 and 14 return by themselves,
    // since more has to follow their refresh or, for case 4, nothing may happen at all.
    switch (entry) {
    case 0: {
        CCurrency bank;
        for (int part = CCurrency::kGold; part <= CCurrency::kWhite; ++part)
            bank.Set(part, 9999);
        VisitorChangePlayerBank(player, bank, &map, kVisitorApply);
        break;
    }
    case 1:
        for (const CNorvastID& stack : CheatOwnedStacks(map, player))
            if (const CNorStack* object = GetStack(&map, stack))
                VisitorChangeStackMoveAllowance(stack, object->GetMove() - object->GetLeaderValue(&map), &map,
                                                kVisitorApply);
        break;
    // Both entries share one walk over the units: entry 2 changes hit points, entry 3 revives
    // those that are not alive.
    case 2:
    case 3:
        for (const CNorvastID& stack : CheatOwnedStacks(map, player))
            for (const CNorvastID& unit : CheatUnitsOf(map, stack)) {
                if (entry == 2) {
                    VisitorChangeUnitHP(unit, 9999, &map, kVisitorApply);
                } else if (const CNorUnit* object = GetUnit(&map, unit); object && !object->IsAlive()) {
                    VisitorReviveUnit(unit, &map, kVisitorApply);
                }
            }
        break;
    case 4:
        return CheatWin(map, sender, firstPlayer, player);
    case 5:
        sender.SendRefresh();
        sender.ScenarioWon(CNorvastID());
        sender.CheckScenarioEnd();
        return true;
    case 6:
    case 7:
        CheatFog(map, player, entry == 7);
        break;
    // The player is looked up again for every other player, so HasSpy answers for the state after
    // the spies already added, and no spy is added twice.
    case 8:
        for (const CNorvastID& other : CheatAllPlayers(map)) {
            const CNorPlayer* spying = GetPlayer(&map, player);
            if (other != player && spying && !spying->HasSpy(other))
                VisitorPlayerAddSpy(player, other, &map, kVisitorApply);
        }
        break;
    case 9:
        VisitorPlayerChangeBuildingConstruction(player, 0, &map, kVisitorApply);
        break;
    case 10:
    case 11:
    case 12:
        // Entry 10 gives relation 100 without an alliance, entry 11 relation 0 without one, and
        // entry 12 relation 100 with one.
        CheatDiplomacy(map, entry == 11 ? 0 : 100, entry == 12);
        break;
    case 13:
        CheatGrowUnits(map, player, 1);
        break;
    case 14: {
        // The order matters: growing with `below` 0 puts the units right on their threshold, where
        // CheatUpgradeUnits can then upgrade them. Entry 13 stops one point short instead.
        CheatGrowUnits(map, player, 0);
        CheatUpgradeUnits(map, player);
        sender.SendRefresh();
        KyVector<CNorvastID> leaders;
        // Collected after the upgrades, so only leaders still waiting count; the message goes to
        // this player alone, and only when there is such a leader.
        CollectPendingLeaderUpgrades(&map, player, leaders);
        if (!leaders.empty()) {
            CCmdUpgradeLeadersMsg upgrade;
            sender.SendTo(upgrade, player, false);
        }
        return true;
    }
    case 15:
        for (const CNorvastID& stack : CheatOwnedStacks(map, player))
            if (const CNorStack* object = GetStack(&map, stack); object && !object->IsInvisible())
                VisitorInvisibleStack(stack, true, &map, kVisitorApply);
        break;
    default:
        return false;
    }
    sender.SendRefresh();
    return true;
}

} // namespace

// The same XOR that hid a byte restores it, so changing the key means rewriting the whole table.
// An entry outside the table gives an empty text.
std::string CheatCodeText(int entry) {
    const std::vector<std::vector<uint8_t>>& codes = ScrambledCodes();
    if (entry < 0 || entry >= int(codes.size())) return std::string();
    const uint8_t key = s_cheatKey;
    std::string text;
    for (uint8_t byte : codes[size_t(entry)])
        text.push_back(char(byte ^ key));
    return text;
}

bool IsCheatCode(const std::string& text) {
    for (int entry = 0; entry < kCheatCodeCount; ++entry)
        if (CheatSameText(text, CheatCodeText(entry))) return true;
    return CheatHasPrefix(text, CheatCodeText(kCheatPrefixEntry));
}

// Reads optional spaces, one optional sign and then digits, and ignores what follows: after the
// prefix, " 12abc" gives 12 and "-5" gives -5. Text without digits gives 0, not nullopt, which is
// kept for a text that lacks the prefix.
std::optional<int64_t> CheatPrefixNumber(const std::string& text) {
    const std::string prefix = CheatCodeText(kCheatPrefixEntry);
    if (!CheatHasPrefix(text, prefix)) return std::nullopt;
    size_t at = prefix.size();
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    int64_t number = 0;
    // Capped at every digit, so number * 10 stays far inside 64 bits however many digits are
    // typed. The cap is one above the 32-bit maximum so that -2147483648 can still be reached; a
    // positive number is cut to 2147483647 at the end.
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
        number = std::min(number * 10 + (text[at] - '0'), kLimit + 1);
    if (negative) return std::max(-number, int64_t{std::numeric_limits<int32_t>::min()});
    return std::min(number, kLimit);
}

// The answer tells whether the text was a code, not whether the map changed. `firstPlayer` matters
// only to entry 4.
bool ApplyCheatCode(INorvastObjectMap& map, INorMsgSender& sender, const CNorvastID& firstPlayer,
                    const std::string& text, const CNorvastID& player) {
    for (int entry = 0; entry < kCheatPrefixEntry; ++entry)
        if (CheatSameText(text, CheatCodeText(entry)))
            return CheatWholeCode(entry, map, sender, firstPlayer, player);
    // Tests whether there is a number, not its value: a 0 still goes to CheatSkipTurns and answers
    // true.
    const std::optional<int64_t> number = CheatPrefixNumber(text);
    return number && CheatSkipTurns(map, sender, *number);
}
