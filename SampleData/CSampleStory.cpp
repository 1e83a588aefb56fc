/*
 * Plays a fixed series of edits on the sample scenario through the game's visitors, one edit per
 * step. The constructor looks up the players, towns, stacks and unit the story needs, and no step
 * runs when that lookup fails. RunStep then picks a step from the shared list by index. Steps hand
 * each other ids, cells, places and a slot through m_record, and most rely on what earlier ones
 * did to the map, so they must run in list order, each once. Ids, items and places that a visitor
 * is about to change are read into m_record before the visitor is applied.
 */
#include "SampleData/CSampleStory.h"

#include "SampleData/CSampleScenarioBuilder.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorInventory.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackTemplateVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/VillageVisitors.h"

namespace {
namespace sample_story {

// The unit types the story uses.
constexpr char kLeaderType[] = "G000UU0011";
// FindIds looks for a unit of this type in the human stack; without one the story isn't ready.
constexpr char kSoldierType[] = "G000UU0020";
constexpr char kSoldierUpgrade[] = "G000UU0021";
// Swap looks for this type in the capital's garrison and fails when it isn't there.
constexpr char kArcherType[] = "G000UU0023";
constexpr char kTransformType[] = "G000UU0061";
constexpr char kBannerType[] = "G000IG0005";

CNorvastID TypeId(const char* text) {
    return CNorvastID::FromString(text);
}

// Matches the fortification's own position only, so another cell of its footprint finds nothing.
// Gives an empty id when there is no match.
CNorvastID FortAt(CNorvastScenarioMap& map, const CKyPoint& cell) {
    for (iterator_omap it(&map, kIdTypeFortification); !it.IsEnd(); it.Next())
        if (const CFortification* fort = GetFortification(&map, *it.GetId());
            fort && fort->GetPosition() == cell)
            return fort->GetId();
    return CNorvastID();
}

// Takes the first match in iteration order, so with several stacks of one owner the result depends
// on that order. Empty id when none matches.
CNorvastID StackOf(CNorvastScenarioMap& map, const CNorvastID& owner, bool inside) {
    for (iterator_omap it(&map, kIdTypeStack); !it.IsEnd(); it.Next())
        if (const CNorStack* stack = GetStack(&map, *it.GetId());
            stack && stack->GetOwner() == owner && stack->IsInside() == inside)
            return stack->GetId();
    return CNorvastID();
}

} // namespace sample_story
} // namespace

CSampleStory::CSampleStory(CNorvastScenarioMap& map) : m_map(map) {
    // A failed lookup isn't reported here; it shows up as RunStep returning false for every index.
    m_ready = FindIds(map, m_ids);
}

const std::vector<CSampleStory::Step>& CSampleStory::GetSteps() {
    // Built once and shared by all stories: the lambdas capture nothing and receive the story to
    // work on as their argument.
    static const std::vector<Step> steps = {
        {"create stack", [](CSampleStory& s) { return s.CreateStack(); }},
        {"give it an owner", [](CSampleStory& s) { return s.GiveOwner(); }},
        {"move", [](CSampleStory& s) { return s.Move(); }},
        {"enter Kelsewatch", [](CSampleStory& s) { return s.Enter(); }},
        {"exit Kelsewatch", [](CSampleStory& s) { return s.Exit(); }},
        {"create item", [](CSampleStory& s) { return s.CreateItem(); }},
        {"equip item", [](CSampleStory& s) { return s.Equip(); }},
        {"unequip item", [](CSampleStory& s) { return s.UnEquip(); }},
        {"swap units", [](CSampleStory& s) { return s.Swap(); }},
        {"upgrade unit", [](CSampleStory& s) { return s.Upgrade(); }},
        {"transform unit", [](CSampleStory& s) { return s.Transform(); }},
        {"undo transform", [](CSampleStory& s) { return s.UndoTransform(); }},
        {"capture village", [](CSampleStory& s) { return s.Capture(); }},
        {"kill stack outside", [](CSampleStory& s) { return s.KillOutside(); }},
        {"record destroyed", [](CSampleStory& s) { return s.RecordDestroyed(); }},
        {"kill stack inside", [](CSampleStory& s) { return s.KillInside(); }},
    };
    return steps;
}

bool CSampleStory::RunStep(size_t index) {
    // An index equal to the list's size is already refused. The order of calls isn't checked, and
    // a refused call leaves the map's changes as they were.
    if (!m_ready || index >= GetSteps().size()) return false;
    // Comes before the step, so that changes gathered by the map afterwards belong to this step
    // and not to the one before.
    m_map.ResetChanges();
    return GetSteps()[index].run(*this);
}

bool CSampleStory::FindIds(CNorvastScenarioMap& map, Ids& ids) {
    using namespace sample_story;
    ids.scenario = map.GetId();
    ids.human = CSampleScenarioBuilder::PlayerId(ids.scenario, 1);
    ids.heretic = CSampleScenarioBuilder::PlayerId(ids.scenario, 2);
    ids.neutral = CSampleScenarioBuilder::PlayerId(ids.scenario, 3);
    // The sub-race ids are put together from the scenario's number, not searched for, so nothing
    // here confirms that the map holds them.
    ids.humanRace = CNorvastID::FromParts(kIdCategoryScenario, ids.scenario.GetNumber(), kIdTypeSubRace, 1);
    ids.neutralRace = CNorvastID::FromParts(kIdCategoryScenario, ids.scenario.GetNumber(), kIdTypeSubRace, 3);
    ids.capital = FortAt(map, CKyPoint(2, 12));
    ids.kelsewatch = FortAt(map, CKyPoint(10, 20));
    // The loop condition ends the search at the first match. That needs ids.riotingTown to be
    // empty on entry.
    for (iterator_omap it(&map, kIdTypeFortification); !it.IsEnd() && ids.riotingTown.IsEmpty(); it.Next())
        if (const CFortification* fort = GetFortification(&map, *it.GetId());
            fort && IsVillageInRiot(fort) && !fort->GetVisitingStack().IsEmpty())
            ids.riotingTown = fort->GetId();
    ids.humanStack = StackOf(map, ids.human, true);
    // Asking for a stack outside passes over the heretic stack in the rioting town, which Capture
    // needs left in place.
    ids.hereticStack = StackOf(map, ids.heretic, false);
    ids.humanSoldier = UnitOfTypeIn(map, ids.humanStack, kSoldierType);
    ids.grid = GetNorvastMapId(ids.scenario);
    ids.plan = GetNorvastPlanId(ids.scenario);
    ids.effects = GetSpellEffectsId(ids.scenario);
    ids.destroyed = GetStackDestroyedId(ids.scenario);
    const CFortification* capital = GetFortification(&map, ids.capital);
    // The human stack must be the very one visiting the capital: Swap exchanges units between the
    // two, and KillInside expects it to die there. On false, ids may still be partly filled.
    return capital && capital->GetVisitingStack() == ids.humanStack && !ids.kelsewatch.IsEmpty() &&
           !ids.riotingTown.IsEmpty() && !ids.hereticStack.IsEmpty() && !ids.humanSoldier.IsEmpty();
}

// A stack inside a fortification is passed over even if its position equals the cell.
CNorvastID CSampleStory::StackOn(CNorvastScenarioMap& map, const CKyPoint& cell) {
    for (iterator_omap it(&map, kIdTypeStack); !it.IsEnd(); it.Next())
        if (const CNorStack* stack = GetStack(&map, *it.GetId());
            stack && stack->GetPosition() == cell && !stack->IsInside())
            return stack->GetId();
    return CNorvastID();
}

// The holder may be a stack or a fortification; the story asks about both. The first unit of the
// type wins, and an empty id stands for no group or no such unit.
CNorvastID CSampleStory::UnitOfTypeIn(CNorvastScenarioMap& map, const CNorvastID& holder, const char* type) {
    const CNorUnitGroup* group = GetUnitGroupOf(&map, holder);
    if (!group) return CNorvastID();
    for (const CNorvastID& unit : group->GetUnits())
        if (const CNorUnit* object = GetUnit(&map, unit);
            object && object->GetTypeId() == sample_story::TypeId(type))
            return unit;
    return CNorvastID();
}

std::vector<CKyPoint> CSampleStory::FreeCellsAround(CNorvastScenarioMap& map,
                                                    const CNorvastID& fortification) {
    const CFortification* fort = GetFortification(&map, fortification);
    std::vector<CKyPoint> cells;
    if (!fort) return cells;
    const CKyPoint at = fort->GetPosition(), size = fort->GetSize();
    // Scans the footprint plus a border one cell wide, row by row. A 4 by 4 fortification at (10,
    // 20) would give x from 9 to 14 and y from 19 to 24. Footprint cells aren't skipped here; the
    // creation check decides on every cell, using the same leader type that CreateStack places.
    for (int32_t y = at.y - 1; y <= at.y + size.y; ++y)
        for (int32_t x = at.x - 1; x <= at.x + size.x; ++x)
            if (VisitorCreateStack(sample_story::TypeId(sample_story::kLeaderType), CKyPoint(x, y), 1, &map,
                                   kVisitorCheck))
                cells.push_back(CKyPoint(x, y));
    return cells;
}

// A neutral stack beside Kelsewatch.
bool CSampleStory::CreateStack() {
    m_record.around = FreeCellsAround(m_map, m_ids.kelsewatch);
    // Two cells are needed: one to create the stack on and later return to, the other to move to.
    if (m_record.around.size() < 2) return false;
    m_record.beside = m_record.around[0];
    m_record.further = m_record.around[1];
    // The next free ids are read just before the visitor runs, since it returns only success or
    // failure. Creating another stack or unit in between would make the recorded ids wrong.
    m_record.stack = m_map.GetNextId(kIdTypeStack);
    m_record.leader = m_map.GetNextId(kIdTypeUnit);
    return VisitorCreateStack(sample_story::TypeId(sample_story::kLeaderType), m_record.beside, 1, &m_map,
                              kVisitorApply);
}

bool CSampleStory::GiveOwner() {
    return VisitorChangeStackOwner(m_record.stack, m_ids.human, m_ids.humanRace, &m_map, kVisitorApply);
}

bool CSampleStory::Move() {
    // Leaves the cell the stack was created on, which Exit uses again.
    return VisitorMoveStack(m_record.stack, m_record.further, &m_map, kVisitorApply);
}

bool CSampleStory::Enter() {
    return VisitorEnterFortification(m_record.stack, m_ids.kelsewatch, &m_map, kVisitorApply);
}

bool CSampleStory::Exit() {
    return VisitorExitFortification(m_record.stack, m_record.beside, &m_map, kVisitorApply);
}

bool CSampleStory::CreateItem() {
    m_record.banner = m_map.GetNextId(kIdTypeItem);
    return VisitorCreateItem(m_record.stack, sample_story::TypeId(sample_story::kBannerType), &m_map,
                             kVisitorApply);
}

// The item goes to the first slot that takes it.
bool CSampleStory::Equip() {
    int32_t slot = 0;
    // Each slot is tried in check mode first and the item is equipped only once one accepts. If
    // slots 0 and 1 refuse and 2 accepts, slot 2 is recorded. When all refuse, slot ends at
    // kSlotCount and the step fails without touching the record.
    while (slot < CNorStack::kSlotCount &&
           !VisitorEquipItem(m_record.stack, m_record.banner, slot, &m_map, kVisitorCheck))
        ++slot;
    if (slot == CNorStack::kSlotCount) return false;
    m_record.slot = slot;
    return VisitorEquipItem(m_record.stack, m_record.banner, slot, &m_map, kVisitorApply);
}

bool CSampleStory::UnEquip() {
    // The item is addressed by its slot, so this depends on the slot Equip recorded.
    return VisitorUnEquipItem(m_record.stack, m_record.slot, &m_map, kVisitorApply);
}

// The human stack's soldier and the capital's archer change places.
bool CSampleStory::Swap() {
    const CNorUnitGroup* stackGroup = GetUnitGroupOf(&m_map, m_ids.humanStack);
    const CNorUnitGroup* garrison = GetUnitGroupOf(&m_map, m_ids.capital);
    m_record.archer = UnitOfTypeIn(m_map, m_ids.capital, sample_story::kArcherType);
    if (!stackGroup || !garrison || m_record.archer.IsEmpty()) return false;
    // The visitor takes places, not unit ids, so both are read while each unit is still in its old
    // group.
    m_record.soldierPlace = stackGroup->GetUnitPosition(m_ids.humanSoldier);
    m_record.archerPlace = garrison->GetUnitPosition(m_record.archer);
    return VisitorSwapUnitPosition(m_record.soldierPlace, m_ids.humanStack, m_record.archerPlace,
                                   m_ids.capital, &m_map, kVisitorApply);
}

// The soldier, in the garrison now, becomes the next of its line.
bool CSampleStory::Upgrade() {
    // The capital is passed as holder because Swap has moved the soldier there; run before Swap,
    // this would name the wrong holder.
    return VisitorUpgradeUnit(m_ids.humanSoldier, sample_story::TypeId(sample_story::kSoldierUpgrade),
                              m_ids.capital, &m_map, kVisitorApply);
}

bool CSampleStory::Transform() {
    return VisitorTransformUnit(m_ids.humanSoldier, sample_story::TypeId(sample_story::kTransformType), false,
                                &m_map, kVisitorApply);
}

bool CSampleStory::UndoTransform() {
    // Goes with Transform and names the same unit id, so it must follow that step.
    return VisitorUndoTransformUnit(m_ids.humanSoldier, &m_map, kVisitorApply);
}

// The rioting town, with a stack of its owner inside, falls to the human player.
bool CSampleStory::Capture() {
    const CFortification* town = GetFortification(&m_map, m_ids.riotingTown);
    if (!town) return false;
    // Visitor and cell are noted before the owner changes, keeping the state from before the
    // capture.
    m_record.townVisitor = town->GetVisitingStack();
    m_record.townCell = town->GetPosition();
    return VisitorChangeVillageOwner(m_ids.riotingTown, m_ids.human, m_ids.humanRace, &m_map, kVisitorApply);
}

// The heretic stack falls to the human player where it stands.
bool CSampleStory::KillOutside() {
    const CNorStack* heretic = GetStack(&m_map, m_ids.hereticStack);
    if (!heretic) return false;
    // Everything about the stack is copied before the kill, because the pointer must not be relied
    // on afterwards.
    m_record.killedCell = heretic->GetPosition();
    m_record.killedItems = heretic->GetInventory().GetItems();
    // Cleared first so that ids from an earlier run don't stay in the list.
    m_record.killedUnits.clear();
    heretic->GetGroup().AppendUnitIds(m_record.killedUnits);
    m_record.killedLeader = heretic->GetLeader();
    m_record.tomb = m_map.GetNextId(kIdTypeTomb);
    m_record.bag = m_map.GetNextId(kIdTypeBag);
    return VisitorKillStack(m_ids.hereticStack, CNorvastID(), m_ids.human, 5, 1, 1, &m_map, kVisitorApply);
}

bool CSampleStory::RecordDestroyed() {
    // Works from the id kept in m_ids, as the stack itself was killed in the step before.
    return VisitorCreateStackDestroyed(m_ids.hereticStack, m_ids.human, CNorvastID(), &m_map, kVisitorApply);
}

// The human stack dies in its capital, which takes its items. A tomb is asked for, but a city
// takes none.
bool CSampleStory::KillInside() {
    const CNorStack* human = GetStack(&m_map, m_ids.humanStack);
    const CFortification* capital = GetFortification(&m_map, m_ids.capital);
    if (!human || !capital) return false;
    m_record.humanItems = human->GetInventory().GetItems();
    m_record.humanUnits.clear();
    // After Swap this list holds the capital's former archer and not the soldier, who now stands
    // in the garrison.
    human->GetGroup().AppendUnitIds(m_record.humanUnits);
    // The capital's items are noted before the kill, so those it takes from the stack can be told
    // from those it had.
    m_record.capitalItems = capital->GetInventory().GetItems();
    return VisitorKillStack(m_ids.humanStack, CNorvastID(), m_ids.heretic, 5, 1, 1, &m_map, kVisitorApply);
}
