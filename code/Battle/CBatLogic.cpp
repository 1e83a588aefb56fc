/*
 * Drives a turn-based battle over a shared object map and battle state, with the turn queue in the
 * state deciding who acts. A caller runs StartBattle, then repeats BeginUnitTurn,
 * GetCurrentChoices and ProcessAction until IsBattleOver, and ends with FinishBattle. Both
 * BeginUnitTurn, when a turn is lost, and ProcessAction consume queue slots, run the end-of-turn
 * check, which may open a new round or a healing round, and hand over to the next queued unit. The
 * turn-start-pending flag links them: the hand-over sets it when the unit changes, and
 * BeginUnitTurn clears it so that turn-start effects run once. Results go out through the sender
 * as they arise.
 */
#include "Battle/CBatLogic.h"

#include "Battle/BatAttackFactory.h"
#include "BattleRecord/BatActionCodes.h"
#include "BattleRecord/IBatAttack.h"
#include "BattleRecord/CBatPositionId.h"
#include "BattleRecord/BatAttackLists.h"
#include "BattleRecord/BattleRandom.h"
#include "BattleRecord/CBatActionResult.h"
#include "BattleRecord/CBattleState.h"
#include "GlobalData/AttackClassTraits.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalVariables.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IItem.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/CChangeBatch.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"

#include <algorithm>
#include <memory>

namespace {

// Null while no global data is loaded, so callers go through LogicVar, which copes with that.
const GlobalVariables* LogicVars() {
    const CGlobalData* globals = GlobalDataGet();
    return globals ? globals->GetGlobalVariables() : nullptr;
}

// A missing variable table reads as 0, and callers must stand that: a BAT_ROUND of 0 means no
// round limit, and a zero threshold in LogicEffectEnds ends a lasting effect at once.
int LogicVar(GlobalVariables::Var var) {
    const GlobalVariables* vars = LogicVars();
    return vars ? vars->Get(var) : 0;
}

bool LogicAttacksTwice(const INorvastObjectMap* map, const CNorvastID& unit) {
    const IUsSoldier* soldier = GetUnitSoldier(map, unit);
    return soldier && soldier->AttacksTwice();
}

// Gives an empty id when the unit is not on the map. ProcessAction compares this value before and
// between attacks to notice that the acting unit has changed shape.
CNorvastID LogicTypeId(const INorvastObjectMap* map, const CNorvastID& unit) {
    const CNorUnit* object = GetUnit(map, unit);
    return object ? object->GetTypeId() : CNorvastID();
}

// A null attack belongs to no class, so callers may pass the result of a lookup unchecked.
bool LogicIsClass(const IAttack* attack, const LAttackClass& attackClass) {
    return attack && attack->GetAttackClass() == attackClass;
}

// The class sent with results that concern the unit itself: the class of its first attack.
const LAttackClass& LogicUnitClass(const INorvastObjectMap* map, const CNorvastID& unit) {
    // A unit without a first attack is reported as plain damage, so a result can be sent for it
    // too.
    const IAttack* attack = GetOwnerAttack(map, unit, 1);
    return attack ? attack->GetAttackClass() : LAttackClass::L_DAMAGE;
}

// No attack counts as friendly. This matters for items that carry none: their first entry then
// sets the friendly side in ProcessAction, and a later hostile attack is skipped.
bool LogicIsFriendly(const IAttack* attack) {
    return !attack || IsFriendlyAttackClass(attack->GetAttackClass());
}

// A side without an owning player is treated as not human, which matters for the difficulty change
// and the round limit.
bool LogicSideHuman(const INorvastObjectMap* map, const CBattleState& state, bool attacker) {
    const CNorvastID& player = attacker ? state.GetAttackerPlayerId() : state.GetDefenderPlayerId();
    return !player.IsEmpty() && IsHumanPlayer(player, map);
}

// Paralysed and petrified units still count as able to fight, so disabling a whole side does not
// by itself end the battle.
bool LogicAbleToFight(const CBattleUnitEntry& entry) {
    const uint64_t out = (1ull << kStatusDead) | (1ull << kStatusRetreated) | (1ull << kStatusKeptOut);
    return (entry.hidden & CBattleUnitEntry::kHiddenBit) == 0 && (entry.status & out) == 0;
}

bool LogicIsAttackerEntry(const CBattleUnitEntry& entry) {
    return (entry.flags & CBattleUnitEntry::kAttackerBit) != 0;
}

// Returns a copy, so callers may change the state while they loop. The status bits in an entry are
// those of the moment of the call; loops that change units as they go ask state.HasStatus again
// instead of trusting the entry.
KyVector<CBattleUnitEntry> LogicEntries(const CBattleState& state) {
    KyVector<CBattleUnitEntry> entries;
    state.CollectUnits(entries, true);
    return entries;
}

bool LogicSideCanFight(const CBattleState& state, bool attacker) {
    for (const CBattleUnitEntry& entry : LogicEntries(state))
        if (LogicIsAttackerEntry(entry) == attacker && LogicAbleToFight(entry)) return true;
    return false;
}

bool LogicBothSidesFight(const CBattleState& state) {
    return LogicSideCanFight(state, true) && LogicSideCanFight(state, false);
}

// The chance that a lasting effect begun in round `since` ends now. The round byte wraps, so the
// rounds between are taken modulo 256.
bool LogicEffectEnds(const CBattleState& state, uint8_t since) {
    // The cast back to a byte makes the wrap harmless: round 2 with an effect begun in round 254
    // gives 4, not -252.
    const int rounds = static_cast<uint8_t>(state.GetRound() - since);
    // The threshold drops with each round, so the effect grows likelier to end. If BAT_BREAK were
    // 100 and BAT_BMODIF 10, three rounds would give a threshold of 70, and rolls of 70 to 100
    // would end it, 31 chances in 100.
    const int threshold =
        LogicVar(GlobalVariables::BAT_BREAK) - LogicVar(GlobalVariables::BAT_BMODIF) * rounds;
    return static_cast<int>(BattleRandomUniform(100)) + 1 >= threshold;
}

// Queue check: drops every slot of each queued unit that is dead; whether the queue held a unit.
bool LogicQueueCheck(CBattleState& state) {
    // The answer describes the queue as it was on entry: a queue holding nothing but dead units
    // still returns true, although it is empty afterwards. Callers that need the state after the
    // purge have to call it again.
    KyVector<CNorvastID> queued;
    state.GetQueuedUnits(queued);
    for (const CNorvastID& unit : queued)
        if (state.HasStatus(unit, kStatusDead))
            while (state.QueueConsume(unit)) {
            }
    return !queued.empty();
}

// Takes one action off the unit, then purges the dead at once, so that the check in
// LogicEndOfTurnCheck no longer finds a queue filled by corpses and starts the next round in time.
void LogicConsumeTurn(CBattleState& state, const CNorvastID& unit) {
    state.QueueConsume(unit);
    LogicQueueCheck(state);
}

// One unit's place in a round; `actions` is 2 for a unit that attacks twice, otherwise 1, and
// becomes the size of its queue slot.
struct LogicTurn {
    CNorvastID unit;
    int initiative;
    int actions;
};

// Initiative for every unit that gets a turn, sorted highest first (stable: entry order breaks ties).
KyVector<LogicTurn> LogicRollInitiative(const INorvastObjectMap* map, CBattleState& state) {
    // This is more than a calculation: it uses up the skip flag and the short initiative penalty,
    // so it must run once per round built. Healing rounds use them up as well.
    KyVector<LogicTurn> turns;
    const uint64_t noTurn = (1ull << kStatusKeptOut) | (1ull << kStatusDead) | (1ull << kStatusRetreated) |
                            (1ull << kStatusUnsummoned);
    for (const CBattleUnitEntry& entry : LogicEntries(state)) {
        const CNorvastID& unit = entry.unitId;
        // The flag costs a unit exactly one round: it is left out here and the flag is cleared, so
        // the next roll includes it again.
        if (entry.flags & CBattleUnitEntry::kSkipInitiativeBit) {
            state.SetSkipNextInitiative(unit, false);
            continue;
        }
        if (entry.status & noTurn) continue;
        const IAttack* attack = GetOwnerAttack(map, unit, 1);
        int initiative = attack ? attack->GetInitiative() : 0;
        // The clamp to 0 keeps a negative BAT_INIT from turning into a huge unsigned range.
        initiative += static_cast<int>(
            BattleRandomUniform(static_cast<uint32_t>(std::max(0, LogicVar(GlobalVariables::BAT_INIT)))));
        if (state.HasStatus(unit, kStatusLowerInitiative)) {
            // The penalty is a percentage of the value with the random part already added. With
            // BATLOWERI1 at 50, an initiative of 55 loses 27 (27.5 cut down) and becomes 28.
            // Unless the effect is lasting, it is dropped after this one roll.
            initiative -= initiative * LogicVar(GlobalVariables::BATLOWERI1) / 100;
            if (!state.HasStatus(unit, kStatusLowerInitiativeLasting))
                state.SetStatus(unit, kStatusLowerInitiative, false);
        }
        turns.push_back(LogicTurn{unit, initiative, LogicAttacksTwice(map, unit) ? 2 : 1});
    }
    std::stable_sort(turns.begin(), turns.end(),
                     [](const LogicTurn& a, const LogicTurn& b) { return a.initiative > b.initiative; });
    return turns;
}

// Appends to the queue without clearing it, so it is meant for an empty queue or, as in
// StartBattle, for one that is rebuilt afterwards. Pending second actions are reset, since one
// left from the last round would block defend and wait on the unit's first action.
void LogicBuildRound(const INorvastObjectMap* map, CBattleState& state) {
    state.NewRound();
    state.SetTurnStartPending(true);
    for (const LogicTurn& turn : LogicRollInitiative(map, state)) {
        state.QueueAppend(turn.unit, static_cast<uint8_t>(turn.actions));
        state.SetSecondActionPending(turn.unit, false);
    }
}

} // namespace

namespace {

using LogicSender = CBatLogic::IResultSender;

void LogicSend(LogicSender* sender, INorvastObjectMap* map, CBattleState& state,
               const CBatActionResult& result, const LAttackClass& attackClass) {
    if (sender) sender->Send(map, &state, result, attackClass);
}

// A result about the unit itself: attack number 1 and no item, hence the empty id at the end.
CBatActionResult LogicUnitResult(const CBattleState& state, const CNorvastID& unit, int code) {
    return CBatActionResult(unit, state.IsAttackerUnit(unit), code, 1, CNorvastID());
}

// Gives 100 for a missing attack and for classes that do not roll. Otherwise it starts from the
// attack's power and shifts it by difficulty when the acting side is not human.
int LogicHitChance(const INorvastObjectMap* map, const CBattleState& state, const IAttack* attack,
                   const CNorvastID& actor) {
    if (!attack) return 100;
    const LAttackClass& c = attack->GetAttackClass();
    if (!AttackClassRollsToHit(c)) return 100;
    CPercent power;
    int chance = attack->GetPower(power).Get();
    if (!LogicSideHuman(map, state, state.IsAttackerUnit(actor))) {
        const CScenarioInfo* info = GetScenarioInfo(map);
        int change = 0;
        // On very hard a power of 90 becomes 100, but 95 would reach 105 and therefore stays 95.
        // Without scenario information the change is 0.
        if (info) {
            const LDifficultyLevel& level = info->GetGameDifficulty();
            if (level == LDifficultyLevel::L_EASY)
                change = -15;
            else if (level == LDifficultyLevel::L_HARD)
                change = 5;
            else if (level == LDifficultyLevel::L_VERY_HARD)
                change = 10;
        }
        // Kept as the rules have it: the change applies only while the result stays a percent.
        if (chance + change >= -100 && chance + change <= 100) chance += change;
    }
    // Applied last, so no difficulty bonus can lift the chance again from round 41 on.
    if (AttackClassHitsOnlyEarly(c) && state.GetRound() >= 41) chance = 0;
    return chance;
}

// Averages two rolls of 0 to 99, which pulls results toward the middle: high chances miss less
// often than they read, low ones more often. With a chance of 80 a miss needs a sum of 162 or
// more, which is 703 of the 10000 pairs, about 7 percent. A chance of 99 or more cannot miss.
bool LogicMisses(int chance) {
    const int r =
        (static_cast<int>(BattleRandomUniform(100)) + static_cast<int>(BattleRandomUniform(100))) / 2;
    return r > chance;
}

// Experience share-out of a side (see LogicShareExperience).
int LogicShare(const INorvastObjectMap* map, const KyVector<CBattleUnitEntry>& entries, bool attacker) {
    // n counts the side's units that share, including those that died since the last share-out; m
    // counts those of them still alive; sum is the experience for enemies that died since then.
    // With four units, one of them newly dead, and fallen enemies worth 100 and 50, each share is
    // 150 / 4 = 37, and the dead unit's part is lost.
    int n = 0, m = 0, sum = 0;
    const uint64_t notCounted = (1ull << kStatusDeathCounted) | (1ull << kStatusRetreated) |
                                (1ull << kStatusKeptOut) | (1ull << kStatusSummoned);
    for (const CBattleUnitEntry& entry : entries) {
        if (LogicIsAttackerEntry(entry) == attacker) {
            // Deaths already settled, units that left and summoned units do not enlarge the
            // divisor, so they do not thin out the others' shares.
            if (entry.status & notCounted) continue;
            ++n;
            if (!(entry.status & (1ull << kStatusDead))) ++m;
        } else if ((entry.status & (1ull << kStatusDead)) &&
                   !(entry.status & (1ull << kStatusDeathCounted))) {
            const CNorUnit* unit = GetUnit(map, entry.unitId);
            // Uses the original type, so an enemy that died in another shape is worth what its own
            // shape is worth.
            const IUsSoldier* soldier = unit ? QueryIUsSoldier(unit->GetOriginalType()) : nullptr;
            if (soldier) sum += soldier->GetXpKilled();
        }
    }
    // With nobody to share among, or nobody left alive, there is no share; this also guards the
    // division.
    return n == 0 || m == 0 ? 0 : sum / n;
}

// Pays out the experience for deaths not yet counted and then marks them counted, which is why it
// can be called after every action and at round ends without paying twice for the same death.
void LogicShareExperience(const INorvastObjectMap* map, CBattleState& state) {
    const KyVector<CBattleUnitEntry> entries = LogicEntries(state);
    // Index 0 is the defender's share and index 1 the attacker's. Both are worked out before
    // anything is marked, since one side's dead are the other side's gain.
    const int shares[2] = {LogicShare(map, entries, false), LogicShare(map, entries, true)};
    for (const CBattleUnitEntry& entry : entries) {
        const CNorvastID& unit = entry.unitId;
        if (entry.status & (1ull << kStatusDead))
            state.SetUnitXp(unit, 0);
        else if (!(entry.status & ((1ull << kStatusRetreated) | (1ull << kStatusKeptOut))))
            state.SetUnitXp(unit, state.GetUnitXp(unit) + shares[LogicIsAttackerEntry(entry) ? 1 : 0]);
    }
    // Kept as a separate last pass over the same snapshot, after the payments are done. From here
    // on a dead unit counts neither in its own side's divisor nor as a new kill.
    for (const CBattleUnitEntry& entry : entries)
        if (entry.status & (1ull << kStatusDead)) state.SetStatus(entry.unitId, kStatusDeathCounted, true);
}

// Returns a unit to its own shape through the untransform effect. With `send` false the change is
// made silently; that is used when a transformed unit dies while the result of the blow itself is
// still to be sent.
void LogicUntransform(INorvastObjectMap* map, CBattleState& state, LogicSender* sender,
                      const CNorvastID& unit, bool send) {
    // Read before the effect runs, because the effect ends the shape change and the result code
    // depends on what kind it was.
    const bool drained = state.HasStatus(unit, kStatusLevelDrained);
    CBatActionResult result =
        LogicUnitResult(state, unit, drained ? kBatResultLevelRestored : kBatResultUntransform);
    if (auto effect = CreateBatEffect(kBatEffectUntransform, unit)) effect->OnHit(map, state, unit, result);
    if (send) LogicSend(sender, map, state, result, LogicUnitClass(map, unit));
}

// Takes the class before the effects run, while the summoned unit still has its attack to look up.
void LogicUnsummon(INorvastObjectMap* map, CBattleState& state, LogicSender* sender, const CNorvastID& unit) {
    const LAttackClass& attackClass = LogicUnitClass(map, unit);
    CBatActionResult result = LogicUnitResult(state, unit, kBatResultUnsummon);
    if (auto effect = CreateBatEffect(kBatEffectUnsummon, unit)) effect->OnHit(map, state, unit, result);
    // The second effect writes into a result of its own that is not sent, so the receiver sees one
    // unsummon result.
    CBatActionResult queued = LogicUnitResult(state, unit, kBatResultUnsummon);
    if (auto effect = CreateBatEffect(kBatEffectUnsummonQueued, unit))
        effect->OnHit(map, state, unit, queued);
    LogicSend(sender, map, state, result, attackClass);
}

void LogicEndDisable(INorvastObjectMap* map, CBattleState& state, LogicSender* sender,
                     const CNorvastID& unit) {
    // Must be read before the flags are cleared, because it chooses the code. A unit that is both
    // paralysed and petrified is reported as released from paralysis.
    const bool paralysed = state.HasStatus(unit, kStatusParalyzed);
    state.SetDisableRound(unit, 0);
    state.SetStatus(unit, kStatusParalyzed, false);
    state.SetStatus(unit, kStatusPetrified, false);
    state.SetStatus(unit, kStatusDisableLasting, false);
    LogicSend(sender, map, state,
              LogicUnitResult(state, unit, paralysed ? kBatResultParalysisEnded : kBatResultPetrifyEnded),
              LogicUnitClass(map, unit));
}

// Ends the disabling effects that are due; `current` empty ends all. Whether one ended for `current`.
bool LogicEndDisabling(INorvastObjectMap* map, CBattleState& state, LogicSender* sender,
                       const CNorvastID& current) {
    bool endedForCurrent = false;
    for (const CBattleUnitEntry& entry : LogicEntries(state)) {
        const CNorvastID& unit = entry.unitId;
        const bool disabled =
            state.HasStatus(unit, kStatusParalyzed) || state.HasStatus(unit, kStatusPetrified);
        if (!disabled) continue;
        bool ends = true;
        // With a current unit given, a dead unit is released at once. A short disable ends at the
        // turn of whoever caused it or at the unit's own turn, whichever comes first. A lasting
        // one is tested only on the unit's own turn, by the chance in LogicEffectEnds, and stays
        // when the test fails.
        if (!current.IsEmpty() && !state.HasStatus(unit, kStatusDead)) {
            const bool byDisabler = state.GetDisablerId(unit) == current;
            const bool own = unit == current;
            if (!byDisabler && !own)
                ends = false;
            else if (state.HasStatus(unit, kStatusDisableLasting))
                ends = own && LogicEffectEnds(state, state.GetDisableRound(unit));
        }
        if (!ends) continue;
        LogicEndDisable(map, state, sender, unit);
        if (unit == current) endedForCurrent = true;
    }
    return endedForCurrent;
}

// Runs for the unit that has just handed over its turn. A unit that waited keeps its boosts and
// penalties, because its real action is still to come this round. The loops rely on the numbered
// status bits following each other without gaps.
void LogicShortEffectsExpire(CBattleState& state, const CNorvastID& unit) {
    if (!state.HasUnit(unit) || state.HasWaited(unit)) return;
    if (!state.HasStatus(unit, kStatusBoostDamageLasting))
        for (int bit = kStatusBoostDamage1; bit <= kStatusBoostDamage4; ++bit)
            state.SetStatus(unit, bit, false);
    if (!state.HasStatus(unit, kStatusLowerDamageLasting))
        for (int bit = kStatusLowerDamage1; bit <= kStatusLowerDamage2; ++bit)
            state.SetStatus(unit, bit, false);
}

// Returns which attack heals, 1 or 2, so that the caller can build that attack; 0 means neither
// does. The first attack wins when both heal.
int LogicHealingAttack(const INorvastObjectMap* map, const CNorvastID& unit) {
    const IUsSoldier* soldier = GetUnitSoldier(map, unit);
    if (!soldier) return 0;
    if (LogicIsClass(soldier->GetAttack(), LAttackClass::L_HEAL)) return 1;
    if (LogicIsClass(soldier->GetAttack2(), LAttackClass::L_HEAL)) return 2;
    return 0;
}

// Gives healers a last round once one side can no longer fight. The old queue is thrown away,
// initiative is rolled as usual, and a unit enters only if its healing attack has a target. False
// means nobody was queued, and the queue is then empty.
bool LogicBuildHealingRound(INorvastObjectMap* map, CBattleState& state) {
    state.QueueClear();
    state.NewRound();
    state.SetTurnStartPending(true);
    bool queued = false;
    for (const LogicTurn& turn : LogicRollInitiative(map, state)) {
        const int number = LogicHealingAttack(map, turn.unit);
        if (number == 0) continue;
        auto action = CreateBatAttack(map, kBatActionAttack, state, turn.unit, turn.unit, number, false);
        if (!action) continue;
        CBatTargetList targets;
        action->FillTargets(map, state, targets);
        if (targets.empty()) continue;
        state.QueueAppend(turn.unit, static_cast<uint8_t>(turn.actions));
        queued = true;
    }
    return queued;
}

bool LogicRoundLimitReached(const INorvastObjectMap* map, const CBattleState& state) {
    // Judged only between rounds, so LogicEndOfTurnCheck has to ask before it builds the next
    // queue.
    if (state.GetFirstQueuedUnit().IsEmpty() == false) return false;
    // A battle with a human side has no limit unless it is being resolved automatically.
    if (!state.IsResolve() && (LogicSideHuman(map, state, true) || LogicSideHuman(map, state, false)))
        return false;
    // The limit holds from its round on: a battle carried past it (a resolve asked for late) still
    // ends instead of running on until the round byte wraps.
    const int limit = LogicVar(GlobalVariables::BAT_ROUND);
    return limit > 0 && state.GetRound() >= limit;
}

// Decides what follows a finished turn. An empty queue opens a new round; with units queued and
// both sides able to fight nothing changes; with one side out, a healing round is tried, or a
// running one is closed when its queue runs dry.
void LogicEndOfTurnCheck(INorvastObjectMap* map, CBattleState& state) {
    if (!LogicQueueCheck(state)) {
        state.SetHealingRound(false);
        LogicShareExperience(map, state);
        // Must be asked before LogicBuildRound, which refills the queue and moves the round on;
        // afterwards the answer would be false whenever a unit was queued.
        const bool limit = LogicRoundLimitReached(map, state);
        LogicBuildRound(map, state);
        if (state.GetFirstQueuedUnit().IsEmpty() == false && limit)
            for (const CBattleUnitEntry& entry : LogicEntries(state)) {
                if (!LogicIsAttackerEntry(entry) || !LogicAbleToFight(entry)) continue;
                // At the limit it is the attacker who must leave. Disabling effects are lifted as
                // well, because BeginUnitTurn lets a retreating unit go only on a turn on which it
                // is neither disabled nor just released.
                state.SetStatus(entry.unitId, kStatusRetreating, true);
                for (int bit = kStatusParalyzed; bit <= kStatusDisableLasting; ++bit)
                    state.SetStatus(entry.unitId, bit, false);
            }
        return;
    }
    if (LogicBothSidesFight(state)) return;
    if (state.IsHealingRound()) {
        // The check at the top may have removed dead units after forming its answer, so the queue
        // is asked again. If nothing is left, the healing round ends here and its experience is
        // paid out.
        if (LogicQueueCheck(state)) return;
        state.SetHealingRound(false);
        LogicShareExperience(map, state);
        return;
    }
    // Experience is held back when a healing round begins and paid when it ends; without healers
    // it is paid right away.
    if (LogicBuildHealingRound(map, state)) {
        KyVector<CBattleUnitEntry> all;
        state.CollectUnits(all, false);
        for (const CBattleUnitEntry& entry : all) {
            // Poison and frostbite end for everyone, hidden units included. Otherwise
            // LogicLastingDamage would go on hurting units at the start of their healing turns.
            for (int bit = kStatusPoisoned; bit <= kStatusFrostbiteLasting; ++bit)
                state.SetStatus(entry.unitId, bit, false);
            state.SetPoisonRound(entry.unitId, 0);
            state.SetFrostbiteRound(entry.unitId, 0);
        }
        state.SetHealingRound(true);
        LogicQueueCheck(state);
    } else {
        LogicShareExperience(map, state);
    }
}

// Last step of each turn; it has to follow LogicEndOfTurnCheck, which may have replaced the queue
// that is read here.
void LogicHandOver(INorvastObjectMap* map, CBattleState& state, LogicSender* sender,
                   const CNorvastID& current) {
    // The empty id releases every disabled unit listed. This is needed for the battle to end,
    // since IsBattleOver answers false while a unit is paralysed or petrified.
    if (state.IsHealingRound() || !LogicBothSidesFight(state))
        LogicEndDisabling(map, state, sender, CNorvastID());
    const CNorvastID next = state.GetFirstQueuedUnit();
    // When the same unit goes on with its second action, its turn-start effects must not run again
    // and its short boosts must last, so neither step is taken. If the same unit opens a new
    // round, LogicBuildRound has already set the flag.
    if (next != current) {
        state.SetTurnStartPending(true);
        LogicShortEffectsExpire(state, current);
    }
    // Defending protects a unit until its own next turn, so the stance is dropped as that turn
    // comes up.
    if (next.IsEmpty() == false) state.SetStatus(next, kStatusDefending, false);
}

} // namespace

namespace {

CNorvastID LogicPositionId(int position) {
    return CBatPositionId(position);
}

bool LogicIsPositionId(const CNorvastID& id) {
    return CBatPositionId::IsPositionId(id);
}

bool LogicIsItem(const CNorvastID& id) {
    return id.GetType() == kIdTypeItem;
}

const IItem* LogicItemType(const INorvastObjectMap* map, const CNorvastID& item) {
    const CNorItem* object = GetItem(map, item);
    return object ? FindItemType(object->GetItemType()) : nullptr;
}

// Replaces the group and the codes but leaves ownerId alone; the caller sets that itself.
void LogicWriteTargets(INorvastObjectMap* map, CBattleState& state, IBatAttack& action,
                       CBatActionChoices::Targets& out) {
    action.GetTargetGroupId(state, out.groupId);
    CBatTargetList targets;
    action.FillTargets(map, state, targets);
    out.codes.clear();
    for (int32_t code : targets)
        out.codes.insert(code);
}

// Whether `target` is one of the offered codes of the choice: a code n >= 0 is position n of the
// target group, ~n position n of the other group; either names the unit there or the empty cell.
bool LogicOffers(const INorvastObjectMap* map, const CBattleState& state,
                 const CBatActionChoices::Targets& offered, const CNorvastID& target) {
    if (target.IsEmpty() || offered.groupId.IsEmpty()) return false;
    const CNorvastID other = offered.groupId == state.GetAttackerGroupId() ? state.GetDefenderGroupId()
                                                                           : state.GetAttackerGroupId();
    // Code 3 is position 3 of the target group, and code -4 is ~3, so position 3 of the other
    // group. A position id is made from the number alone and does not tell the groups apart, so
    // the id for cell 3 matches either code.
    for (int32_t code : offered.codes) {
        const bool own = code >= 0;
        const int position = own ? code : ~code;
        if (position < 0 || position >= CBattleState::kPositionCount) continue;
        if (target == LogicPositionId(position)) return true;
        const CNorUnitGroup* group = GetUnitGroupOf(map, own ? offered.groupId : other);
        if (group && group->GetUnitIdByPosition(position) == target) return true;
    }
    return false;
}

// The request names an attack, wait or item use the current unit is not offered.
bool LogicRefused(INorvastObjectMap* map, CBattleState& state, const CNorvastID& current, int kind,
                  const CNorvastID& target, const CNorvastID& owner) {
    // Other kinds are not compared with the choices here and are answered with false.
    if (kind != kBatActionAttack && kind != kBatActionWait && kind != kBatActionUseItem) return false;
    CBatActionChoices choices;
    GetBattleActionChoices(map, &state, current, choices);
    if (!choices.IsAllowed(kind)) return true;
    if (kind == kBatActionWait) return false;
    if (kind == kBatActionAttack)
        return owner != current || !LogicOffers(map, state, choices.Attack(), target);
    // An item may sit in either battle slot, so the request passes if its owner is one of the two
    // items and the target is offered for that same item.
    for (int which = 1; which <= 2; ++which) {
        const CBatActionChoices::Targets& item = choices.GetTargets(which);
        if (!item.ownerId.IsEmpty() && item.ownerId == owner && LogicOffers(map, state, item, target))
            return false;
    }
    return true;
}

// The target list of attack 1 (see ProcessAction).
KyVector<CNorvastID> LogicBuildTargets(INorvastObjectMap* map, CBattleState& state, IBatAttack& action,
                                       int kind, const IAttack* attack, const CNorvastID& first) {
    // An attack that does not reach all gets just the named target. One that does gets the whole
    // target group, provided the named target is a member of it or a cell.
    KyVector<CNorvastID> list;
    const bool all = attack && attack->GetAttackReach() == LAttackReach::L_ALL;
    if ((kind == kBatActionAttack || kind == kBatActionUseItem) && all) {
        CNorvastID groupId;
        action.GetTargetGroupId(state, groupId);
        const CNorUnitGroup* group = GetUnitGroupOf(map, groupId);
        if (group && (group->GetUnitPosition(first) != -1 || LogicIsPositionId(first))) {
            // A summon needs room, so its targets are the empty cells and the units that lie dead,
            // not the living.
            if (attack->GetAttackClass() == LAttackClass::L_SUMMON) {
                for (int position = 0; position < CBattleState::kPositionCount; ++position) {
                    const CNorvastID unit = group->GetUnitIdByPosition(position);
                    if (unit.IsEmpty()) {
                        list.push_back(LogicPositionId(position));
                        continue;
                    }
                    const CNorUnit* object = GetUnit(map, unit);
                    if (object && !object->IsAlive()) list.push_back(unit);
                    const IUsSoldier* type = object ? QueryIUsSoldier(object->GetType()) : nullptr;
                    // A large unit takes two cells. Stepping once more skips its second one: a
                    // large unit met at position 2 makes the loop go on at 4.
                    if (type && !type->IsSizeSmall()) ++position;
                }
            } else {
                for (const CNorvastID& unit : group->GetUnits())
                    list.push_back(unit);
            }
        }
    }
    // The named target is put in if the group did not supply it, so the list is not empty on
    // return and does not hold that target twice.
    if (std::find(list.begin(), list.end(), first) == list.end()) list.push_back(first);
    return list;
}

// Position and item ids are not units and give false. ProcessAction relies on this to drop cells
// between two attacks.
bool LogicIsLivingUnit(const INorvastObjectMap* map, const CNorvastID& id) {
    if (id.GetType() != kIdTypeUnit) return false;
    const CNorUnit* unit = GetUnit(map, id);
    return unit && unit->IsAlive();
}

} // namespace

// Borrows both pointers; the destructor clears them without deleting, so the map and the state
// must outlive this object.
CBatLogic::CBatLogic(INorvastObjectMap* map, CBattleState* state) : m_map(map), m_state(state) {}

CBatLogic::~CBatLogic() {
    m_map = nullptr;
    m_state = nullptr;
}

// Sets up an opening phase in which units with a doppelganger attack may act before round 1.
// Returns false, with the queue empty, when no such unit has a target; the next GetCurrentUnit
// then builds an ordinary round.
bool CBatLogic::StartBattle() {
    CBattleState& state = *m_state;
    if (state.GetRound() != 0 || state.IsOpeningPhase()) return false;
    LogicBuildRound(m_map, state);
    // The round was built only for its initiative order. Setting it back to 0 also narrows the
    // choices: waiting, items and retreat all require a round above 0.
    state.SetRound(0);
    KyVector<CNorvastID> queued, kept;
    state.GetQueuedUnits(queued);
    for (const CNorvastID& unit : queued) {
        const IUsSoldier* soldier = GetUnitSoldier(m_map, unit);
        if (!soldier || !LogicIsClass(soldier->GetAttack(), LAttackClass::L_DOPPELGANGER)) continue;
        auto action = CreateBatAttack(m_map, kBatActionAttack, state, unit, unit, 1, true);
        if (!action || !action->IsDoppelganger(state)) continue;
        CBatTargetList targets;
        action->FillTargets(m_map, state, targets);
        if (!targets.empty()) kept.push_back(unit);
    }
    state.QueueClear();
    if (kept.empty()) return false;
    // Refills the queue in the same initiative order, with one action each, even for units that
    // attack twice.
    for (const CNorvastID& unit : kept) {
        CBatActionChoices choices;
        GetBattleActionChoices(m_map, &state, unit, choices);
        if (choices.IsAllowed(kBatActionAttack)) state.QueueAppend(unit, 1);
    }
    return true;
}

// Not a plain getter: when the queue is empty it builds a new round, with all the effects that has
// on the state. The id can still be empty if no unit gets a turn.
CNorvastID CBatLogic::GetCurrentUnit() {
    if (!m_state->GetFirstQueuedUnit().IsEmpty()) return m_state->GetFirstQueuedUnit();
    LogicBuildRound(m_map, *m_state);
    return m_state->GetFirstQueuedUnit();
}

void CBatLogic::GetCurrentChoices(CBatActionChoices& choices) {
    GetBattleActionChoices(m_map, m_state, GetCurrentUnit(), choices);
}

// Works out what a unit may do now. ProcessAction checks requests against the same function
// through LogicRefused, so what is offered and what is accepted stay in step.
void GetBattleActionChoices(INorvastObjectMap* map, CBattleState* statePtr, const CNorvastID& unit,
                            CBatActionChoices& choices) {
    choices.Clear();
    if (!statePtr || !statePtr->HasUnit(unit)) return;
    CBattleState& state = *statePtr;
    // On the second of two actions, defend, wait and retreat are closed; attack and item use
    // remain open.
    const bool second = state.IsSecondActionPending(unit);
    const bool started = state.GetRound() > 0;
    const CNorvastID own =
        state.IsAttackerUnit(unit) ? state.GetAttackerGroupId() : state.GetDefenderGroupId();
    // Stays null for a group that is not a stack, which rules out both items and retreat.
    const CNorStack* stack = own.GetType() == kIdTypeStack ? GetStack(map, own) : nullptr;
    if (!second) choices.Allow(kBatActionDefend);
    if (!state.HasWaited(unit) && !second && started) choices.Allow(kBatActionWait);
    const CNorUnit* object = GetUnit(map, unit);
    // Battle items belong to the stack's leader, and only in the leader's own shape.
    if (stack && started && stack->GetLeader() == unit && object && !object->IsTransformed()) {
        const int32_t slots[2] = {CNorStack::kSlotBattle1, CNorStack::kSlotBattle2};
        bool any = false;
        for (int which = 1; which <= 2; ++which) {
            const CNorvastID item = stack->GetEquippedItem(slots[which - 1]);
            if (item.IsEmpty() || state.IsItemUsed(item)) continue;
            CBatActionChoices::Targets& targets = choices.GetTargets(which);
            targets.ownerId = item;
            if (auto action = CreateBatAttack(map, kBatActionUseItem, state, unit, item, 1, false))
                LogicWriteTargets(map, state, *action, targets);
            // Item use is allowed as soon as one of the two slots has a target. An item without
            // targets keeps its ownerId but offers no codes, so LogicOffers turns it down.
            any = any || !targets.codes.empty();
        }
        if (any) choices.Allow(kBatActionUseItem);
    }
    if (stack && CanGroupRetreat(map, own, state.IsAttackerUnit(unit)) && !second && started)
        choices.Allow(kBatActionRetreat);
    CBatActionChoices::Targets& attack = choices.Attack();
    attack.ownerId = unit;
    if (auto action = CreateBatAttack(map, kBatActionAttack, state, unit, unit, 1, false))
        LogicWriteTargets(map, state, *action, attack);
    if (!attack.codes.empty()) choices.Allow(kBatActionAttack);
}

// Carries out one action of the current unit. Each attack of the owner runs in turn on a target
// list that shrinks to those hit by the one before; afterwards experience is paid, queue slots are
// used up and the turn is handed over. An unknown kind, a missing unit or a choice not offered
// returns before any attack runs.
void CBatLogic::ProcessAction(IResultSender& sender, int kind, const CNorvastID& target,
                              const CNorvastID& owner) {
    CBattleState& state = *m_state;
    INorvastObjectMap* map = m_map;
    const CChangeBatch batch(map, CChangeBatch::End::kKeep);
    // The result code of each action kind.
    static const int kCodes[kBatActionKindCount] = {kBatResultAttack,  kBatResultSkip,   kBatResultRetreat,
                                                    kBatResultWait,    kBatResultDefend, kBatResultAutoBattle,
                                                    kBatResultUseItem, kBatResultResolve};
    // Checked before the kind is used as an index into the code table.
    if (kind < 0 || kind >= kBatActionKindCount) return;
    const int code = kCodes[kind];
    const CNorvastID current = GetCurrentUnit();
    if (current.IsEmpty() || !state.HasUnit(current)) return;
    if (LogicRefused(map, state, current, kind, target, owner)) return;
    const bool attackKind = kind == kBatActionAttack || kind == kBatActionUseItem;
    // A choice that is no attack acts on the unit itself, whatever target the request names.
    const CNorvastID first = attackKind ? target : current;
    const CNorvastID attackOwner = attackKind ? owner : current;

    // An automatic battle, once asked for, lasts to the battle's end: the actions chosen on it, for
    // either side, do not switch it off. The request itself leaves the unit its turn.
    if (code == kBatResultResolve)
        state.SetResolve(true);
    else if (code == kBatResultAutoBattle)
        state.SetAutoBattle(true);
    // Adds an action to make up for the one LogicConsumeTurn takes below; that is how the unit
    // keeps its turn after such a request.
    if (code == kBatResultResolve || code == kBatResultAutoBattle) state.QueueAddAction(current);

    const CNorvastID typeBefore = LogicTypeId(map, current);
    const int count = CountOwnerAttacks(map, attackOwner, kind);
    const bool ownerIsItem = LogicIsItem(attackOwner);
    KyVector<CNorvastID> list;
    bool friendly = false, guaranteed = false;
    size_t limit = 0;
    for (int i = 1; i <= count; ++i) {
        // An attack can change the acting unit's own shape. The remaining attacks were counted for
        // the old type, so the chain stops.
        if (LogicTypeId(map, current) != typeBefore) break;
        const IAttack* attack = GetOwnerAttack(map, attackOwner, i);
        // The first attack fixes whether the chain is friendly or hostile. A later one of the
        // other sort is skipped, since the list holds targets picked for the first.
        if (i == 1)
            friendly = LogicIsFriendly(attack);
        else if (LogicIsFriendly(attack) != friendly)
            continue;
        auto action = CreateBatAttack(map, kind, state, current, attackOwner, i, false);
        if (!action) continue;
        if (i == 1) {
            list = LogicBuildTargets(map, state, *action, kind, attack, first);
            // An attack on all with more than three targets is promised at least one hit, unless
            // its class has stopped hitting by round 41. The promise goes to the first living
            // target that is not immune, and is used up there even if the roll had hit anyway.
            guaranteed = attack && attack->GetAttackReach() == LAttackReach::L_ALL && list.size() > 3 &&
                         (!AttackClassHitsOnlyEarly(attack->GetAttackClass()) || state.GetRound() < 41);
            limit = list.size();
            // Transforming a whole group may succeed on at most half of the targets, rounded up: 5
            // targets give (5 + 1) / 2 = 3, and 4 give 2. For other attacks the limit equals the
            // list and does not bite.
            if (LogicIsClass(attack, LAttackClass::L_TRANSFORM_OTHER) &&
                attack->GetAttackReach() == LAttackReach::L_ALL)
                limit = (list.size() + list.size() % 2) / 2;
        }
        // Nobody was left for this attack, so the later ones have no targets either.
        if (list.empty()) break;
        CBatActionResult result(current, state.IsAttackerUnit(current), code, i,
                                ownerIsItem ? attackOwner : CNorvastID());
        LAttackClass sendClass;
        // When the action names no class, one is chosen for the receiver: damage for a unit,
        // otherwise by the potion's category, with healing as the fallback.
        if (!action->GetAttackClass(first, state, sendClass)) {
            const IItem* item = ownerIsItem ? LogicItemType(map, attackOwner) : nullptr;
            if (!ownerIsItem)
                sendClass = LAttackClass::L_DAMAGE;
            else if (item && item->GetCategory() == LItemCategory::L_POTION_BOOST)
                sendClass = LAttackClass::L_BOOST_DAMAGE;
            else if (item && item->GetCategory() == LItemCategory::L_POTION_REVIVE)
                sendClass = LAttackClass::L_REVIVE;
            else
                sendClass = LAttackClass::L_HEAL;
        }
        KyVector<CNorvastID> hit;
        for (const CNorvastID& t : list) {
            if (!CanTargetUnit(map, state, *action, t)) continue;
            const bool isUnit = t.GetType() == kIdTypeUnit;
            // Remembered so that LogicEndDisabling can release the target when this unit's next
            // turn begins.
            if (action->DisablesTarget(map, state, t)) state.SetDisablerId(t, current);
            bool missed = false;
            if (action->UsesHitRoll(state, t)) {
                int chance = LogicHitChance(map, state, attack, current);
                // An artifact's chance is split over its targets: 80 on a list of 4 leaves 20 for
                // each.
                if (GetOwnerAttackKind(map, attackOwner, i) == kBatAttackEntryArtifact && !list.empty())
                    chance /= static_cast<int>(list.size());
                missed = LogicMisses(chance);
            }
            const bool immune = action->IsImmune(map, state, t);
            if (guaranteed && !immune && LogicIsLivingUnit(map, t)) {
                missed = false;
                guaranteed = false;
            }
            // The limit counts real hits of the first attack. Once it is used up, the remaining
            // targets miss whatever their roll said, so this has to follow the roll and the
            // promised hit.
            if (i == 1) {
                if (limit == 0) missed = true;
                if (!missed && !immune) --limit;
            }
            if (immune) {
                if (isUnit) {
                    const IUsSoldier* soldier = GetUnitSoldier(map, t);
                    bool always = false;
                    if (soldier && attack) {
                        const LImmuneCat& bySource = soldier->GetImmunityBySource(attack->GetAttackSource());
                        const LImmuneCat& byClass = soldier->GetImmunityByClass(attack->GetAttackClass());
                        always = bySource == LImmuneCat::L_ALWAYS || byClass == LImmuneCat::L_ALWAYS;
                        result.AddImmuneTarget(t, LogicTypeId(map, t), missed, always);
                        // A one-time protection is spent by this attack, while an L_ALWAYS one
                        // stays. Source and class are judged separately, so one attack can use up
                        // both. This happens whether or not the roll missed.
                        if (bySource == LImmuneCat::L_ONCE)
                            state.MarkSourceWardUsed(t, attack->GetAttackSource());
                        if (byClass == LImmuneCat::L_ONCE)
                            state.MarkClassWardUsed(t, attack->GetAttackClass());
                    } else {
                        result.AddImmuneTarget(t, LogicTypeId(map, t), missed, always);
                    }
                }
            } else if (missed) {
                if (isUnit) {
                    action->OnMiss(map, state, t, result);
                    result.AddMissedTarget(t, LogicTypeId(map, t));
                }
            } else {
                const CNorUnit* before = isUnit ? GetUnit(map, t) : nullptr;
                // Noted before the hit, because afterwards it could no longer be told whether the
                // unit died now or was dead already. Only a transformed unit killed by this very
                // hit is turned back, silently, within the same result.
                const bool wasTransformed = before && before->IsAlive() && before->IsTransformed();
                action->OnHit(map, state, t, result);
                hit.push_back(t);
                const CNorUnit* after = isUnit ? GetUnit(map, t) : nullptr;
                if (wasTransformed && after && !after->IsAlive())
                    LogicUntransform(map, state, &sender, t, false);
            }
        }
        sender.Send(map, &state, result, sendClass);
        KyVector<CNorvastID> kept;
        // The next attack gets the targets that were hit and still live. If it revives, the dead
        // ones are kept too, and so are cells, which otherwise fall out here.
        const IAttack* next = i < count ? GetOwnerAttack(map, attackOwner, i + 1) : nullptr;
        const bool keepDead = LogicIsClass(next, LAttackClass::L_REVIVE);
        for (const CNorvastID& t : list)
            if (std::find(hit.begin(), hit.end(), t) != hit.end() && (keepDead || LogicIsLivingUnit(map, t)))
                kept.push_back(t);
        list = kept;
    }
    LogicShareExperience(map, state);
    // For a unit that attacks twice the flag flips: set after the first action, cleared after the
    // second.
    if (LogicAttacksTwice(map, current))
        state.SetSecondActionPending(current, !state.IsSecondActionPending(current));
    else
        state.SetSecondActionPending(current, false);
    LogicConsumeTurn(state, current);
    // Defending gives up the second action as well, so a second slot is taken here on top of the
    // one already consumed.
    if (code == kBatResultDefend && LogicAttacksTwice(map, current)) {
        state.QueueConsume(current);
        state.SetSecondActionPending(current, false);
    } else if (code == kBatResultRetreat) {
        // A unit that retreats has no use for further actions this round, so its remaining slots
        // go.
        while (state.QueueConsume(current)) {
        }
    } else if (code == kBatResultWait) {
        // Counts the actions still queued by consuming them, then appends them as one slot at the
        // end. Two left become a single slot of 2 behind all the others.
        uint8_t n = 0;
        while (state.QueueConsume(current))
            ++n;
        // Never a slot of 0 actions (it would wrap at its next consumption).
        if (n > 0) state.QueueAppend(current, n);
        state.SetSecondActionPending(current, false);
    }
    // The order matters: this may build the next round or a healing round, and LogicHandOver then
    // reads the first unit of whatever queue results.
    LogicEndOfTurnCheck(map, state);
    LogicHandOver(map, state, &sender, current);
}

namespace {

// Poison or frostbite at the start of the unit's turn.
void LogicLastingDamage(INorvastObjectMap* map, CBattleState& state, LogicSender& sender,
                        const CNorvastID& unit, int status, int lasting, int code, int effect) {
    // A unit that waited already took this damage when its turn first came up this round.
    if (!state.HasStatus(unit, status) || state.HasWaited(unit)) return;
    CBatActionResult result = LogicUnitResult(state, unit, code);
    const CNorUnit* before = GetUnit(map, unit);
    const bool wasTransformed = before && before->IsAlive() && before->IsTransformed();
    if (auto action = CreateBatEffect(effect, unit)) action->OnHit(map, state, unit, result);
    // As after a hit: a transformed unit that dies is itself again at once, before anything (a summon
    // on its cell) can hide it from the end of the battle.
    const CNorUnit* after = GetUnit(map, unit);
    if (wasTransformed && after && !after->IsAlive()) LogicUntransform(map, state, &sender, unit, false);
    sender.Send(map, &state, result,
                status == kStatusPoisoned ? LAttackClass::L_POISON : LAttackClass::L_FROSTBITE);
    const uint8_t since =
        status == kStatusPoisoned ? state.GetPoisonRound(unit) : state.GetFrostbiteRound(unit);
    // A short effect ends after this one strike. A lasting one stays until LogicEffectEnds says
    // otherwise, judged by the rounds since it began; then both flags and the start round are
    // cleared.
    if (state.HasStatus(unit, lasting) && !LogicEffectEnds(state, since)) return;
    state.SetStatus(unit, status, false);
    state.SetStatus(unit, lasting, false);
    if (status == kStatusPoisoned)
        state.SetPoisonRound(unit, 0);
    else
        state.SetFrostbiteRound(unit, 0);
}

} // namespace

// Two sweeps, for pending cures and for orphaned summons, run on every call. The rest runs once
// per turn and decides whether the current unit loses it. After a lost turn the flag is normally
// set again for the next unit, so call this again before asking for choices.
void CBatLogic::BeginUnitTurn(IResultSender& sender) {
    CBattleState& state = *m_state;
    INorvastObjectMap* map = m_map;
    const CChangeBatch batch(map, CChangeBatch::End::kKeep);
    for (const CBattleUnitEntry& entry : LogicEntries(state)) {
        const CNorvastID& unit = entry.unitId;
        if (!state.HasStatus(unit, kStatusCurePending)) continue;
        state.SetStatus(unit, kStatusCurePending, false);
        if (state.HasStatus(unit, kStatusParalyzed) || state.HasStatus(unit, kStatusPetrified))
            LogicEndDisable(map, state, &sender, unit);
        if (state.HasStatus(unit, kStatusTransformedByOther))
            LogicUntransform(map, state, &sender, unit, true);
    }
    // Takes a fresh list because the cures above may have changed units. A summoned unit goes when
    // it is dead itself or when its summoner is missing, dead or has retreated.
    for (const CBattleUnitEntry& entry : LogicEntries(state)) {
        const CNorvastID& unit = entry.unitId;
        if (!state.HasStatus(unit, kStatusSummoned)) continue;
        const CNorvastID summoner = state.GetSummonerId(unit);
        const CNorUnit* object = GetUnit(map, summoner);
        if (state.HasStatus(unit, kStatusDead) || !object || !object->IsAlive() ||
            state.HasStatus(summoner, kStatusRetreated))
            LogicUnsummon(map, state, &sender, unit);
    }
    if (!state.IsTurnStartPending()) return;
    state.SetTurnStartPending(false);
    const CNorvastID current = GetCurrentUnit();
    if (current.IsEmpty()) return;
    // Being released on its own turn still costs the unit that turn. A unit released earlier, at
    // its disabler's turn, acts normally.
    const bool released = LogicEndDisabling(map, state, &sender, current);
    bool lost = released;
    LogicLastingDamage(map, state, sender, current, kStatusPoisoned, kStatusPoisonLasting, kBatResultPoison,
                       kBatEffectPoison);
    LogicLastingDamage(map, state, sender, current, kStatusFrostbitten, kStatusFrostbiteLasting,
                       kBatResultFrostbite, kBatEffectFrostbite);
    if (state.HasStatus(current, kStatusTransformOtherLasting) &&
        state.HasStatus(current, kStatusTransformedByOther) &&
        LogicEffectEnds(state, state.GetTransformRound(current)))
        LogicUntransform(map, state, &sender, current, true);
    // Read after the release step, so these are true only for a disable that goes on. The receiver
    // is told of a skip for paralysis and of a defend for petrification; either way the turn is
    // lost.
    const bool paralysed = state.HasStatus(current, kStatusParalyzed);
    const bool petrified = state.HasStatus(current, kStatusPetrified);
    if (paralysed) {
        sender.Send(map, &state, LogicUnitResult(state, current, kBatResultSkip),
                    LogicUnitClass(map, current));
        lost = true;
    } else if (petrified) {
        sender.Send(map, &state, LogicUnitResult(state, current, kBatResultDefend),
                    LogicUnitClass(map, current));
        lost = true;
    }
    if (state.HasStatus(current, kStatusRetreating)) {
        lost = true;
        // A retreating unit that is or was disabled this turn stays put and loses the turn. The
        // flag is kept, so it leaves on a later one. A summoned unit vanishes instead of
        // retreating.
        if (!released && !paralysed && !petrified) {
            if (state.HasStatus(current, kStatusSummoned)) {
                LogicUnsummon(map, state, &sender, current);
            } else {
                sender.Send(map, &state, LogicUnitResult(state, current, kBatResultLeft),
                            LogicUnitClass(map, current));
                state.SetStatus(current, kStatusRetreating, false);
                state.SetStatus(current, kStatusRetreated, true);
            }
        }
    }
    // Catches a unit killed by poison or frostbite just above, as well as one that has just left.
    if (state.HasStatus(current, kStatusRetreated) || state.HasStatus(current, kStatusDead) ||
        state.HasStatus(current, kStatusDeathCounted))
        lost = true;
    if (!lost) return;
    // A lost turn costs all actions, so both slots of a unit that attacks twice are removed before
    // the usual end-of-turn steps.
    LogicConsumeTurn(state, current);
    while (state.QueueConsume(current)) {
    }
    LogicEndOfTurnCheck(map, state);
    LogicHandOver(map, state, &sender, current);
}

bool CBatLogic::IsBattleOver() const {
    const CBattleState& state = *m_state;
    // A disabled unit keeps the battle open until its release has been reported; LogicHandOver
    // releases them all once one side is out.
    for (const CBattleUnitEntry& entry : LogicEntries(state))
        if (entry.status & ((1ull << kStatusParalyzed) | (1ull << kStatusPetrified))) return false;
    if (state.IsHealingRound()) return false;
    return !LogicBothSidesFight(state);
}

// Meaningful once the battle is over. If neither side can fight, the defender wins.
CNorvastID CBatLogic::GetWinnerGroupId() const {
    return LogicSideCanFight(*m_state, true) ? m_state->GetAttackerGroupId() : m_state->GetDefenderGroupId();
}

namespace {

// Removes what the battle used up from the two battle slots of a stack; other kinds of group are
// left alone. Used items of a category not listed here stay equipped.
void LogicSpendUsedItems(INorvastObjectMap* map, const CBattleState& state, const CNorvastID& group) {
    const CNorStack* stack = group.GetType() == kIdTypeStack ? GetStack(map, group) : nullptr;
    if (!stack) return;
    const CNorvastID stackId = group;
    for (int32_t slot : {int32_t(CNorStack::kSlotBattle1), int32_t(CNorStack::kSlotBattle2)}) {
        // Looked up again for each slot, since the visitors below change the stack.
        const CNorStack* now = GetStack(map, stackId);
        const CNorvastID item = now ? now->GetEquippedItem(slot) : CNorvastID();
        if (item.IsEmpty() || !state.IsItemUsed(item)) continue;
        const IItem* type = LogicItemType(map, item);
        if (!type) continue;
        const LItemCategory& category = type->GetCategory();
        bool destroy = category == LItemCategory::L_ORB || category == LItemCategory::L_POTION_BOOST ||
                       category == LItemCategory::L_POTION_HEAL ||
                       category == LItemCategory::L_POTION_REVIVE ||
                       category == LItemCategory::L_POTION_PERMANENT;
        // A talisman loses one charge and is destroyed only when none is left, or when the map
        // keeps no charges at all.
        if (category == LItemCategory::L_TALISMAN) {
            VisitorRmvTalismanCharge(item, map, kVisitorApply);
            const CNorTalismanCharges* charges = GetTalismanCharges(map);
            destroy = !charges || charges->GetTalismanCharge(item) < 1;
        }
        if (!destroy) continue;
        // Taken out of its slot first, so that the stack does not go on naming an item that no
        // longer exists.
        VisitorUnEquipItem(stackId, slot, map, kVisitorApply);
        VisitorDestroyItem(stackId, item, map, kVisitorApply);
    }
}

// The unit that stands for the winning group in the winner's result.
CNorvastID LogicRepresentative(const INorvastObjectMap* map, const CNorvastID& group) {
    const CNorUnitGroup* units = GetUnitGroupOf(map, group);
    if (!units) return CNorvastID();
    if (const CNorStack* stack = group.GetType() == kIdTypeStack ? GetStack(map, group) : nullptr) {
        const CNorUnit* leader = GetUnit(map, stack->GetLeader());
        // A dead leader stands for the group only if nobody in it is alive; otherwise the first
        // living unit does.
        if ((leader && leader->IsAlive()) || CountLivingUnits(map, units) == 0) return stack->GetLeader();
    }
    for (const CNorvastID& unit : units->GetUnits())
        if (LogicIsLivingUnit(map, unit)) return unit;
    return units->GetUnitCount() > 0 ? units->GetUnitIdByIndex(0) : CNorvastID();
}

} // namespace

// Does nothing while the battle is still running. Items are settled first, then summons and shapes
// end, and only then is the winner reported and upgraded.
void CBatLogic::FinishBattle(IResultSender& sender) {
    if (!IsBattleOver()) return;
    CBattleState& state = *m_state;
    INorvastObjectMap* map = m_map;
    const CChangeBatch batch(map, CChangeBatch::End::kKeep);
    LogicSpendUsedItems(map, state, state.GetAttackerGroupId());
    LogicSpendUsedItems(map, state, state.GetDefenderGroupId());
    // Fixes the order in which results go out: the attacker's cells first, then the defender's,
    // each in this sequence.
    static const int kOrder[6] = {1, 0, 3, 2, 5, 4};
    // Hidden entries too: a unit a summon displaced comes back with the unsummon, and a shape it
    // still has must end like every other unit's.
    KyVector<CBattleUnitEntry> entries;
    state.CollectUnits(entries, false);
    for (bool attacker : {true, false})
        for (int position : kOrder)
            for (const CBattleUnitEntry& entry : entries) {
                if (LogicIsAttackerEntry(entry) != attacker ||
                    (entry.flags & CBattleUnitEntry::kPositionMask) != position)
                    continue;
                const CNorUnit* unit = GetUnit(map, entry.unitId);
                // Asks the state rather than the entry, because an earlier unsummon in this loop
                // may have changed the unit since the list was taken.
                if (state.HasStatus(entry.unitId, kStatusSummoned))
                    LogicUnsummon(map, state, &sender, entry.unitId);
                else if (unit && unit->IsTransformed())
                    LogicUntransform(map, state, &sender, entry.unitId, true);
            }
    const CNorvastID winner = GetWinnerGroupId();
    const CNorvastID representative = LogicRepresentative(map, winner);
    CBatActionResult result(representative, winner == state.GetAttackerGroupId(), kBatResultWin, 1,
                            CNorvastID());
    // Runs before the send, because the upgrade writes its outcome into the winner's result.
    if (auto action = CreateBatGroupAction(kBatGroupUpgrade, winner))
        action->OnHit(map, state, winner, result);
    sender.Send(map, &state, result, LogicUnitClass(map, representative));
    // The battle count is applied with a result of its own, which is not sent.
    CBatActionResult count;
    if (auto action = CreateBatGroupAction(kBatGroupBattleCount, winner))
        action->OnHit(map, state, winner, count);
    if (state.IsDuel()) {
        for (bool attacker : {true, false}) {
            // In a duel the leader fights from position 2 and is swapped back here: an old
            // position of 4 exchanges cells 2 and 4. An old position of 2 or one out of range
            // needs no swap. Clearing the flag afterwards keeps a repeated call from swapping
            // again.
            const int old = state.GetLeaderOldPosition(attacker);
            const CNorvastID group = attacker ? state.GetAttackerGroupId() : state.GetDefenderGroupId();
            if (old != 2 && old >= 0 && old < CBattleState::kPositionCount)
                VisitorSwapUnitPosition(2, group, old, group, map, kVisitorApply);
        }
        state.SetDuel(false);
    }
}
