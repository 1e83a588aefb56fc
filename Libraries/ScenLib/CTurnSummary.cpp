/*
 * Records what happened to players during a turn as a list of entries in one object of the
 * scenario, and streams that list. The Add functions look up the objects involved, copy their
 * position, owner and name into a new entry, and pass it to AppendSummaryEntry, which fetches the
 * map's summary for change and appends to it. Since names are copied, an entry can still be read
 * when its stack is gone. Stream handles saving and loading with the same code for an entry, the
 * direction coming from the stream.
 */
#include "ScenLib/CTurnSummary.h"

#include "ScenLib/CFortification.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CStreamCountTypes.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <algorithm>

namespace {

// A text longer than a stream may carry would make every later save fail: names are cut to it.
constexpr int32_t kSummaryNameLength = kStreamStringBuffer - 1;

void StreamSummaryPair(INorvastStream& s, const char* idName, CNorvastID* id, const char* textName,
                       b_s* text) {
    s.StreamId(idName, id);
    StreamString(s, textName, text);
}

// The type goes through before the switch, so a load branches on the value it has just read.
// ID_STK_D and STR_STK_D serve several kinds of entry, and TYPE alone tells whether they mean a
// target, a defender, or a killed, created or changed stack. Fields of other kinds are not
// streamed.
void StreamSummaryEntry(INorvastStream& s, CTurnSummaryEntry& e) {
    s.BegRecord();
    s.StreamId("ID_PLAYER", &e.player);
    s.StreamInt("TYPE", &e.type);
    StreamPoint(s, "POS_X", "POS_Y", &e.position);
    switch (e.type) {
    case CTurnSummaryEntry::kSpell:
        s.StreamId("ID_PLAYER2", &e.spellOtherPlayer);
        s.StreamId("ID_SPELL", &e.spell);
        StreamSummaryPair(s, "ID_STK_D", &e.spellTargetStack, "STR_STK_D", &e.spellTargetStackName);
        break;
    case CTurnSummaryEntry::kBattle:
        s.StreamId("ID_PLAYER2", &e.battleOtherPlayer);
        StreamSummaryPair(s, "ID_STK_A", &e.attacker, "STR_STK_A", &e.attackerName);
        StreamSummaryPair(s, "ID_STK_D", &e.defender, "STR_STK_D", &e.defenderName);
        break;
    case CTurnSummaryEntry::kKilledStack:
        StreamSummaryPair(s, "ID_STK_D", &e.killedStack, "STR_STK_D", &e.killedStackName);
        break;
    case CTurnSummaryEntry::kCapture:
        s.StreamId("ID_CITY", &e.capturedCity);
        break;
    case CTurnSummaryEntry::kRod:
        break;
    case CTurnSummaryEntry::kCreatedStack:
        StreamSummaryPair(s, "ID_STK_D", &e.createdStack, "STR_STK_D", &e.createdStackName);
        break;
    case CTurnSummaryEntry::kOwnerChange:
        StreamSummaryPair(s, "ID_STK_D", &e.changedStack, "STR_STK_D", &e.changedStackName);
        s.StreamBool("ACQUIRE", &e.acquired);
        break;
    // Without a known type there is no telling which fields belong to the record.
    default:
        ThrowInvalidStream("");
    }
    s.EndRecord();
}

// What an entry tells of an object.
struct SummaryObject {
    CKyPoint position;
    b_s name;
    CNorvastID owner;
};

// A null text becomes an empty name, so callers can pass on what an object returns without a test.
b_s SummaryName(const char* text) {
    b_s name = text ? text : "";
    if (static_cast<int64_t>(name.length()) > kSummaryNameLength) name = name.substr(0, kSummaryNameLength);
    return name;
}

// A stack goes by its leader's name; when the leader is not found the name is empty and the entry
// is still made.
b_s LeaderNameOf(const INorvastObjectMap* map, const CNorStack& stack) {
    const CNorUnit* leader = GetUnit(map, stack.GetLeader());
    return SummaryName(leader ? leader->GetName() : "");
}

// False for a missing object and for one that is neither stack, fortification nor ruin.
bool DescribeSummaryObject(const INorvastObjectMap* map, const CNorvastID& id, SummaryObject& out) {
    if (const CNorStack* stack = GetStack(map, id)) {
        out.position = GetStackPosition(map, id);
        out.name = LeaderNameOf(map, *stack);
        out.owner = stack->GetOwner();
        return true;
    }
    if (const CFortification* fortification = GetFortification(map, id)) {
        // A fortification's position is its entrance. On failure out may be partly filled, so
        // callers drop it when they get false.
        if (!GetFortificationEntrance(id, map, out.position)) return false;
        out.name = SummaryName(fortification->GetName().c_str());
        out.owner = fortification->GetOwner();
        return true;
    }
    if (const CNorRuin* ruin = GetRuin(map, id)) {
        if (!GetRuinEntrance(map, id, out.position)) return false;
        out.name = SummaryName(ruin->GetTitle());
        // A ruin has no owner. The empty id makes AddBattleEntry skip the entry and the killed and
        // created entries fail.
        out.owner = CNorvastID();
        return true;
    }
    return false;
}

bool AppendSummaryEntry(INorvastObjectMap* map, const CTurnSummaryEntry& entry) {
    CTurnSummary* summary = GetTurnSummaryForChange(map);
    if (!summary) return false;
    summary->AddEntry(entry);
    return true;
}

} // namespace

CTurnSummary::CTurnSummary(const CNorvastID& id) : INorScenarioObject(id) {}

CTurnSummary::~CTurnSummary() = default;

// Replaces what result held. The copies keep the order in which the entries were added.
void CTurnSummary::GetEntriesOfPlayer(const CNorvastID& player, Entries& result) const {
    result.clear();
    for (const CTurnSummaryEntry& entry : m_entries)
        if (entry.player == player) result.push_back(entry);
}

// remove_if moves the kept entries forward in their order, and erase cuts off the leftover tail;
// without it the list would keep its old length.
void CTurnSummary::RemoveEntriesOfPlayer(const CNorvastID& player) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&player](const CTurnSummaryEntry& e) { return e.player == player; }),
                    m_entries.end());
}

void CTurnSummary::AddEntry(const CTurnSummaryEntry& entry) {
    m_entries.push_back(entry);
}

void CTurnSummary::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    // A database environment gets no summary at all: the list is neither written nor changed.
    if (env && env->GetEnvType() == kStreamEnvDatabase) return;
    StreamOpener opener(env, scenstream::kTurnSummary, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    // Taken before the list is emptied. On a save it carries the size out; on a load it comes back
    // as the number of entries to read.
    int32_t count = static_cast<int32_t>(m_entries.size());
    if (s.IsReading()) m_entries.clear();
    StreamListLength(env, kCountTurnSummaryEntries, m_id, &count);
    if (s.IsWriting()) {
        for (CTurnSummaryEntry& entry : m_entries)
            StreamSummaryEntry(s, entry);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            // A fresh entry each time, so that fields of another kind do not carry over from the
            // one before. It joins the list only once it has been read whole.
            CTurnSummaryEntry entry;
            StreamSummaryEntry(s, entry);
            m_entries.push_back(entry);
        }
    }
    // Reached only when the entries all went through; an exception on the way skips it.
    opener.Close();
}

// The id follows from the scenario's own category and number with a fixed type and index 0, so a
// scenario has one summary and it is found without a search.
CNorvastID GetTurnSummaryId(const CNorvastID& scenarioId) {
    return CNorvastID::FromParts(scenarioId.GetCategory(), scenarioId.GetNumber(), kIdTypeTurnSummary, 0);
}

CTurnSummary* GetTurnSummary(const INorvastObjectMap* map) {
    return map ? ScenarioObjectCast<CTurnSummary>(map->FindObject(GetTurnSummaryId(map->GetId()))) : nullptr;
}

CTurnSummary* GetTurnSummaryForChange(INorvastObjectMap* map) {
    // The plain look-up comes first: it covers a null map and a missing summary, and its checked
    // cast is what the static_cast below relies on.
    if (!GetTurnSummary(map)) return nullptr;
    return static_cast<CTurnSummary*>(map->FindObjectForChange(GetTurnSummaryId(map->GetId())));
}

bool AddSpellEntry(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& otherPlayer,
                   const CNorvastID& spell, const CKyPoint& position, const CNorvastID& stack) {
    CTurnSummaryEntry entry;
    entry.type = CTurnSummaryEntry::kSpell;
    entry.player = player;
    entry.position = position;
    entry.spellOtherPlayer = otherPlayer;
    entry.spell = spell;
    entry.spellTargetStack = stack;
    // An empty id means the spell had no target stack, and the name stays empty. An id that names
    // no stack in the map fails, and nothing is added.
    if (!stack.IsEmpty()) {
        const CNorStack* target = GetStack(map, stack);
        if (!target) return false;
        entry.spellTargetStackName = LeaderNameOf(map, *target);
    }
    return AppendSummaryEntry(map, entry);
}

// The entry is for the defender's owner, at the defender's position; the attacker's side gets none
// from this call.
bool AddBattleEntry(INorvastObjectMap* map, const CNorvastID& attacker, const CNorvastID& defender) {
    SummaryObject a;
    SummaryObject d;
    if (!DescribeSummaryObject(map, attacker, a) || !DescribeSummaryObject(map, defender, d)) return false;
    // With nobody to tell, the battle counts as handled: true, though no entry was added.
    if (d.owner.IsEmpty()) return true;
    CTurnSummaryEntry entry;
    entry.type = CTurnSummaryEntry::kBattle;
    entry.player = d.owner;
    entry.position = d.position;
    entry.battleOtherPlayer = a.owner;
    entry.attacker = attacker;
    entry.attackerName = a.name;
    entry.defender = defender;
    entry.defenderName = d.name;
    return AppendSummaryEntry(map, entry);
}

// Call this while the object is still in the map, because its owner, name and position are read
// from it. Unlike a battle, an object without an owner gives false here.
bool AddKilledStackEntry(INorvastObjectMap* map, const CNorvastID& object) {
    SummaryObject o;
    if (!DescribeSummaryObject(map, object, o) || o.owner.IsEmpty()) return false;
    CTurnSummaryEntry entry;
    entry.type = CTurnSummaryEntry::kKilledStack;
    entry.player = o.owner;
    entry.position = o.position;
    entry.killedStack = object;
    entry.killedStackName = o.name;
    return AppendSummaryEntry(map, entry);
}

// The city is not looked up, so an unknown id is not refused, and the position keeps its default.
bool AddCaptureEntry(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& city) {
    CTurnSummaryEntry entry;
    entry.type = CTurnSummaryEntry::kCapture;
    entry.player = player;
    entry.capturedCity = city;
    return AppendSummaryEntry(map, entry);
}

bool AddRodEntry(INorvastObjectMap* map, const CNorvastID& player, const CKyPoint& position) {
    CTurnSummaryEntry entry;
    entry.type = CTurnSummaryEntry::kRod;
    entry.player = player;
    entry.position = position;
    return AppendSummaryEntry(map, entry);
}

// The new stack must be in the map and have its owner before this call, since the entry goes to
// that owner.
bool AddCreatedStackEntry(INorvastObjectMap* map, const CNorvastID& object) {
    SummaryObject o;
    if (!DescribeSummaryObject(map, object, o) || o.owner.IsEmpty()) return false;
    CTurnSummaryEntry entry;
    entry.type = CTurnSummaryEntry::kCreatedStack;
    entry.player = o.owner;
    entry.position = o.position;
    entry.createdStack = object;
    entry.createdStackName = o.name;
    return AppendSummaryEntry(map, entry);
}

// The entry goes to the player passed in, not to the object's owner, so the loser and the winner
// can each be told by a call of their own, with acquired false and true. An object without an
// owner is accepted.
bool AddOwnerChangeEntry(INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& object,
                         bool acquired) {
    SummaryObject o;
    if (!DescribeSummaryObject(map, object, o)) return false;
    CTurnSummaryEntry entry;
    entry.type = CTurnSummaryEntry::kOwnerChange;
    entry.player = player;
    entry.position = o.position;
    entry.changedStack = object;
    entry.changedStackName = o.name;
    entry.acquired = acquired;
    return AppendSummaryEntry(map, entry);
}
