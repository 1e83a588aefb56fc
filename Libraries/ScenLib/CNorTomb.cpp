/*
 * Keeps the list of stacks that fell on a map cell and saves it in two linked streams, one record
 * for the tomb and one for each entry, keyed by the tomb's identifier. New entries come in through
 * AddEntry, while reading replaces the list whole; both number an entry's text by its position in
 * the list. The free functions search the map's tombs by cell or by entry, and decide from a
 * stack's leader and ground whether it may leave a tomb.
 */
#include "ScenLib/CNorTomb.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/CUnitGenerator.h"
#include "GlobalData/IUsUnit.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorScenException.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/INorvastStream.h"
#include "ScenLib/ScenStreamNames.h"
#include "ScenLib/StreamFieldHelpers.h"
#include "ScenLib/StreamOpener.h"

#include <cstring>

namespace {

// An empty identifier passes, since a single missing side is acceptable; AddEntry refuses the case
// of both missing on its own.
bool IsEmptyOrPlayerId(const CNorvastID& id) {
    return id.IsEmpty() || id.GetType() == kIdTypePlayer;
}

} // namespace

CNorTomb::CNorTomb(const CNorvastID& id) : INorScenarioObject(id), IMapElement(1, 1) {}

CNorTomb::~CNorTomb() = default;

bool CNorTomb::AddEntry(const CScenarioVisitor&, const INorvastObjectMap* map, const CNorvastID& owner,
                        const CNorvastID& killingStack, const CNorvastID& killer, const char* stackName,
                        const TurnValue& turn) {
    if (owner.IsEmpty() && killer.IsEmpty()) return false;
    if (!IsEmptyOrPlayerId(killer) || !IsEmptyOrPlayerId(owner)) return false;
    CTombEntry entry;
    entry.stackName = ScenarioText(m_id);
    // The size before the append is the new entry's position, so the third entry gets index 2.
    // Entries are only appended or replaced whole, which keeps index and position equal.
    entry.stackName.SetIndex(static_cast<int32_t>(m_entries.size()));
    entry.stackName.SetText(stackName);
    entry.turn = turn;
    // This stays the recorded killer whenever a step of the lookup below comes up empty, be it the
    // stack, its leader, the global data or the base type.
    entry.killer = killer;
    if (IsNeutralPlayer(killer, map) && killingStack.GetType() == kIdTypeStack) {
        // Neutrals are remembered by what killed: the base type of the killing leader's original type.
        const CNorStack* stack = GetStack(map, killingStack);
        const CNorUnit* leader = stack ? GetUnit(map, stack->GetLeader()) : nullptr;
        const IUsUnit* type = leader ? leader->GetOriginalType() : nullptr;
        const CGlobalData* globals = GlobalDataGet();
        const IUnitGenerator* generator = globals ? globals->GetUnitGenerator() : nullptr;
        const CNorvastID base = type && generator ? generator->GetBaseUnitType(type->GetId()) : CNorvastID();
        if (!base.IsEmpty()) entry.killer = base;
    }
    entry.stackOwner = owner;
    m_entries.push_back(entry);
    return true;
}

bool CNorTomb::PlaceAndAddEntry(const CScenarioVisitor& visitor, const INorvastObjectMap* map,
                                const CKyPoint& cell, const CNorvastID& owner, const CNorvastID& killingStack,
                                const CNorvastID& killer, const char* stackName, const TurnValue& turn) {
    // The move stands on its own: the result tells only whether the entry was added, and the
    // position is set even when it was refused.
    SetPosition(cell);
    return AddEntry(visitor, map, owner, killingStack, killer, stackName, turn);
}

bool CNorTomb::HasEntry(const CNorvastID& owner, const char* stackName) const {
    // strcmp must not get a null pointer, so a null name is looked up as the empty name.
    const char* name = stackName ? stackName : "";
    for (const CTombEntry& entry : m_entries)
        if (entry.stackOwner == owner && std::strcmp(entry.stackName.c_str(), name) == 0) return true;
    return false;
}

void CNorTomb::Stream(INorvastObjectMap*, INorvastStreamEnv* env) {
    StreamOpener opener(env, scenstream::kTomb, CStreamKeys());
    if (opener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& s = *opener;
    s.BegRecord();
    // The identifier is streamed through a copy, which leaves m_id intact for the comparison after
    // reading.
    CNorvastID tombId = m_id;
    s.StreamId("TOMB_ID", &tombId);
    // The map keys the object by its identifier: a record of another one cannot be this object.
    if (tombId != m_id) ThrowInvalidValue("TOMB_ID", tombId.ToString().c_str());
    // Position goes out to a local and back, so the same lines serve both directions; when
    // writing, the tomb gets its own value again.
    CKyPoint position = GetPosition();
    StreamPoint(s, "POS_X", "POS_Y", &position);
    SetPosition(position);
    int32_t count = static_cast<int32_t>(m_entries.size());
    s.StreamInt("QTY_EP", &count);
    if (count < 0) ThrowInvalidIntValue("QTY_EP", count);

    CStreamKeys keys;
    // The key ties the entry records to this tomb.
    keys.AddId("TOMB_ID", m_id);
    StreamOpener entryOpener(env, scenstream::kTombEntries, keys);
    if (entryOpener.HasFailed()) ThrowInvalidStream("");
    INorvastStream& e = *entryOpener;
    auto streamEntry = [&e](CTombEntry& entry) {
        e.BegRecord();
        e.StreamId("STACK_OWNR", &entry.stackOwner);
        e.StreamId("KILLER", &entry.killer);
        StreamTurn(e, "TURN", &entry.turn);
        e.StreamText("STACK_NAME", &entry.stackName);
        e.EndRecord();
    };
    if (s.IsWriting()) {
        for (CTombEntry& entry : m_entries)
            streamEntry(entry);
    } else {
        // The list grows as records come: a count from the data allocates nothing by itself.
        KyVector<CTombEntry> entries;
        for (int32_t i = 0; i < count; ++i) {
            CTombEntry entry;
            // Owner and index are set before the text is streamed, the same way AddEntry prepares
            // it.
            entry.stackName = ScenarioText(m_id);
            entry.stackName.SetIndex(i);
            streamEntry(entry);
            entries.push_back(entry);
        }
        m_entries = std::move(entries);
    }
    // The entry stream was opened while the tomb's record was still open, so it closes first and
    // the record ends after it.
    entryOpener.Close();
    s.EndRecord();
    opener.Close();
}

void CNorTomb::FillSchemaSample() {
    // A single entry makes the writing loop in Stream run once and name the entry fields.
    m_entries.assign(1, CTombEntry{CNorvastID(), ScenarioText(m_id), CNorvastID(), TurnValue(-1)});
}

bool CNorTomb::IsValid(INorvastObjectMap* map) {
    return IsElementOnPlanCell(map, m_id, *this);
}

CNorTomb* FindTombAt(const INorvastObjectMap* map, const CKyPoint& cell) {
    if (!map) return nullptr;
    // Every tomb may have to be visited, so the cost grows with their number. An object of another
    // class fails the cast and is passed over.
    for (iterator_omap it(map, kIdTypeTomb); !it.IsEnd(); it.Next()) {
        auto* tomb = dynamic_cast<CNorTomb*>(it.GetObject());
        if (tomb && tomb->GetPosition() == cell) return tomb;
    }
    return nullptr;
}

CNorTomb* FindTombWithEntry(const INorvastObjectMap* map, const CNorvastID& owner, const char* stackName) {
    if (!map) return nullptr;
    for (iterator_omap it(map, kIdTypeTomb); !it.IsEnd(); it.Next()) {
        auto* tomb = dynamic_cast<CNorTomb*>(it.GetObject());
        if (tomb && tomb->HasEntry(owner, stackName)) return tomb;
    }
    return nullptr;
}

bool CanLeaveTomb(const INorvastObjectMap* map, const CNorvastID& stack) {
    const CNorStack* found = GetStack(map, stack);
    if (!found || !found->GetInside().IsEmpty()) return false;
    const CNorUnit* leader = GetUnit(map, found->GetLeader());
    IUsUnit* type = leader ? leader->GetType() : nullptr;
    // The leader's present type decides here, whereas AddEntry looks at the original type of the
    // killing leader.
    if (!type || CastToIUsSummon(type) || CastToIUsNoble(type)) return false;
    const CNorvastMap* grid = GetNorvastMap(map);
    LGroundCategory ground;
    // GetGround fills `ground`, which means nothing until the call has succeeded; an unresolved
    // category also counts as no tomb.
    if (!grid || !grid->GetGround(ground, found->GetPosition(), map) || !ground.IsResolved()) return false;
    return !(ground == LGroundCategory::L_FOREST) && !(ground == LGroundCategory::L_WATER);
}
