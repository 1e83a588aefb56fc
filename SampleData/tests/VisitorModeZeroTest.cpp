// Every visitor on the sample scenario: a check (mode 0) changes nothing, whatever it answers; an
// application whose check fails (mode 1) changes nothing either; and a target that is missing or of
// another class is refused in both modes. "Nothing" is the scenario file's bytes, every identifier
// counter and the map's change sets, which stay empty: no check fetches an object for change.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyRandom.h"
#include "SampleData/CSampleScenarioBuilder.h"
#include "SampleData/SampleScenarioFile.h"
#include "ScenLib/CFortification.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorUnitGroup.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/EventVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/InfoVisitors.h"
#include "ScenLib/LeaderUpgradeChoices.h"
#include "ScenLib/ItemVisitors.h"
#include "ScenLib/MapVisitors.h"
#include "ScenLib/MountainVisitors.h"
#include "ScenLib/PlayerVisitors.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/StackPlaceVisitors.h"
#include "ScenLib/StackTemplateVisitors.h"
#include "ScenLib/StackVisitors.h"
#include "ScenLib/UnitGroupHolders.h"
#include "ScenLib/UnitGroupVisitors.h"
#include "ScenLib/UnitVisitors.h"
#include "ScenLib/VillageVisitors.h"
#include "GlobalData/CLordLeaderUpg.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"
#include "ScenLib/Common/iterator_omap.h"
#include "TestSupport/KyTestSupport.h"
#include "SampleFileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
// Named inside the anonymous one, so that the short names the one-line rows use stay here.
namespace modezero {

// The objects of the sample the rows name, found in the loaded scenario by what they are rather than
// by counter, so that the sample may grow.
struct SampleIds {
    // Identifiers are kept here and not pointers, because the ids are found once, on one loaded
    // map, and then used on a freshly loaded map for each row. They stay valid because every load
    // reads the same saved file. Take an object from the map the row is given, as the OverlayUnit
    // row does with GetUnit(m, s.hereticLeader).
    CNorvastID human, heretic, neutral;                // players 1, 2 and 3
    // The three are told apart by owner plus one more trait: the human stack must be inside the
    // capital, the heretic one must carry a talisman, and the neutral one must be outside. Rows
    // rely on those traits, for instance when they move the heretic stack but expect the human one
    // to be refused while it is inside.
    CNorvastID humanStack, hereticStack, neutralStack; // a stack of each
    CNorvastID humanLeader, humanSoldier, humanBig;    // the human stack's units
    CNorvastID hereticLeader;
    // Found by its cell (2, 12). Several rows write that cell out directly as a place where
    // nothing may be put, so if the capital moves in the sample, both the search and those rows
    // have to follow.
    CNorvastID capital; // the human capital, with its guardian and archer
    CNorvastID capitalGuardian, capitalArcher;
    CNorvastID capitalPotion;   // an item the capital holds
    // The first fortification in the walk whose group has no units. The rows ask more of it than
    // the search does: they also expect it to accept a new visiting stack, a size change and a
    // riot, so a new ungarrisoned town placed earlier in the walk could change their answers.
    CNorvastID emptyTown;       // a town with no garrison
    CNorvastID ruin, ruinGuard; // the ruin and a unit guarding it
    CNorvastID bag, bagItem;    // the bag and an item in it
    CNorvastID armour;          // equipped by the human stack's leader
    // Stays -1 unless the armour was found and is worn in some slot. A value of 0 or more
    // therefore proves both, and FindSampleIds tests the slot alone.
    int32_t armourSlot = -1;
    CNorvastID hereticTalisman; // carried, not equipped
    CNorvastID humanTalisman;   // carried, not equipped
    CNorvastID humanSubRace, hereticSubRace;
    // Found by its cell (34, 14). Its riot makes the size change and the new riot in the village
    // rows fail, and is what lets RemoveCityRiot pass.
    CNorvastID hereticTown;     // a heretic town with a garrison, in riot, a heretic stack inside
    CNorvastID rioter;          // that stack
    CNorvastID hereticCapital;  // no stack inside
    CNorvastID muster, raiders; // the human and the heretic stack templates
    CNorvastID taken;           // the town with previous owners
    CNorvastID landmark;
    // A negative x in these three cells means that the search found no place. FreeCellNear gives
    // (-1, -1) in that case, and the found table tests x >= 0.
    CKyPoint freeCell{-1, -1};                 // a cell where a stack or a bag may stand
    CKyPoint besideHeretic{-1, -1};            // a cell beside the heretic stack it may move to
    CKyPoint besideCapital{-1, -1};            // a cell beside the capital the human stack may leave to
    // The modifier of the first choice collected for the human leader, so it follows the lord and
    // the upgrades the leader already has instead of being written out as a fixed record.
    CNorvastID humanUpgrade;                   // an upgrade the human leader's lord offers
    CNorvastID grid, plan, info;               // the map, the element plan, the scenario information
    // The number may be 0, so -1 is what marks a missing piece.
    int32_t mountain = -1;                     // the number of a mountain piece
    CNorvastID merchant, camp, tower, trainer; // a site of each kind
    CNorvastID lootedRuin;                     // the ruin the heretics looted
    CNorvastID rod;
    CNorvastID wand; // the wand the heretic stack carries and used
    CNorvastID enabledEvent, disabledEvent;
    // One existing object of every type the scenario holds, in map order: the targets of another
    // class for the wrong-target table.
    std::vector<CNorvastID> oneOfEachType;
};

// Lets a row write a global record as its text, such as "G000UU0011". The same call also gives
// GlobalType the type part it needs for the target table.
CNorvastID ModeZeroGid(const char* text) {
    return CNorvastID::FromString(text);
}

// The text is built in a buffer on the stack and handed back as a std::string, so the caller holds
// its own copy and no pointer into the buffer leaves the function.
std::string ModeZeroIdText(const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    return id.ToString(text);
}

// The first unit of the group whose type is `type`.
CNorvastID UnitOfType(const INorvastObjectMap* map, const CNorUnitGroup& group, const char* type) {
    // Compares the unit's type and not its own identifier, so the caller need not know the counter
    // the sample gave the unit. With two soldiers of one type the first in the group's list is
    // taken. A unit the map cannot resolve is passed over, and no match gives the empty
    // identifier, which the found table in FindSampleIds later reports.
    for (const CNorvastID& unit : group.GetUnits()) {
        const CNorUnit* object = GetUnit(map, unit);
        if (object && object->GetTypeId() == ModeZeroGid(type)) return unit;
    }
    return CNorvastID();
}

// Works like UnitOfType, but on an inventory and its item types. FindSampleIds also uses it as a
// plain test: a stack counts as carrying a talisman when the result is not empty. The item may be
// worn or just carried, since the list alone is searched and no slot is looked at.
CNorvastID ItemOfType(const INorvastObjectMap* map, const CNorInventory& inventory, const char* type) {
    for (const CNorvastID& item : inventory.GetItems()) {
        const CNorItem* object = GetItem(map, item);
        if (object && object->GetItemType() == ModeZeroGid(type)) return item;
    }
    return CNorvastID();
}

// The first cell of the squares around `centre`, growing outwards, where the stack (or a new one)
// may stand; (-1, -1) if none within 5 cells.
CKyPoint FreeCellNear(const INorvastObjectMap* map, const CKyPoint& centre, const CNorvastID& stack) {
    // Each square includes the cells of the smaller ones, which have already failed, so the result
    // is the first fitting cell in row order of the smallest square that has one. Around (5, 5)
    // the first square runs from (4, 4), (5, 4) and (6, 4) down to (6, 6). Near an edge the search
    // can leave the map: around (2, 12) the third square starts at x = -1, and StackMayStandOn is
    // then asked about that cell.
    for (int32_t radius = 1; radius <= 5; ++radius)
        for (int32_t y = centre.y - radius; y <= centre.y + radius; ++y)
            for (int32_t x = centre.x - radius; x <= centre.x + radius; ++x)
                if (StackMayStandOn(map, CKyPoint(x, y), stack)) return CKyPoint(x, y);
    // Callers see the failure by the negative x, which no cell inside the map has.
    return CKyPoint(-1, -1);
}

// Fills `ids` from the sample; false with the first thing missing in `missing`.
bool FindSampleIds(CNorvastScenarioMap& map, SampleIds& ids, std::string& missing) {
    // The order of the searches matters. The capital has to be known before the stacks, because
    // the human stack is recognised by being inside it, and both main stacks have to be known
    // before their units, items and neighbouring cells can be looked up. Nothing on the map is
    // changed, so the same map can be saved as the baseline afterwards.
    const CNorvastID scenario = map.GetId();
    ids.human = CSampleScenarioBuilder::PlayerId(scenario, 1);
    ids.heretic = CSampleScenarioBuilder::PlayerId(scenario, 2);
    ids.neutral = CSampleScenarioBuilder::PlayerId(scenario, 3);
    // Goes over the fortifications once and sorts them by cell or by garrison. A cell that no
    // longer matches leaves its field empty, and the found table then names the town instead of
    // letting dozens of rows fail.
    for (iterator_omap it(&map, kIdTypeFortification); !it.IsEnd(); it.Next()) {
        const CFortification* fortification = GetFortification(&map, *it.GetId());
        if (!fortification) continue;
        if (fortification->GetPosition() == CKyPoint(2, 12)) ids.capital = fortification->GetId();
        if (fortification->GetPosition() == CKyPoint(34, 14)) {
            ids.hereticTown = fortification->GetId();
            // Taken from the town itself and not from the stack loop, so it is whichever stack
            // visits the town. It is empty if nobody does, which the found table reports.
            ids.rioter = fortification->GetVisitingStack();
        }
        if (fortification->GetPosition() == CKyPoint(40, 30)) ids.hereticCapital = fortification->GetId();
        if (fortification->GetPosition() == CKyPoint(42, 42)) ids.taken = fortification->GetId();
        // The IsEmpty test keeps the first match; without it the last ungarrisoned fortification
        // of the walk would win. Only the group is looked at here, so a visiting stack would not
        // rule a town out.
        if (ids.emptyTown.IsEmpty() && fortification->GetGroup().GetUnits().empty())
            ids.emptyTown = fortification->GetId();
    }
    // The human stack waits in the capital; the heretic one is the first to carry a talisman; the
    // neutral one stands in the field.
    for (iterator_omap it(&map, kIdTypeStack); !it.IsEnd(); it.Next()) {
        // The human and neutral searches keep the last match, the heretic one the first. Adding a
        // second heretic stack with a talisman therefore changes nothing if it comes later in the
        // walk, but takes over the rows if it comes earlier.
        const CNorStack* stack = GetStack(&map, *it.GetId());
        if (!stack) continue;
        if (stack->GetOwner() == ids.human && stack->GetInside() == ids.capital)
            ids.humanStack = stack->GetId();
        if (stack->GetOwner() == ids.heretic && ids.hereticStack.IsEmpty() &&
            !ItemOfType(&map, stack->GetInventory(), "G000IG0008").IsEmpty())
            ids.hereticStack = stack->GetId();
        if (stack->GetOwner() == ids.neutral && !stack->IsInside()) ids.neutralStack = stack->GetId();
    }
    // These two are checked at once and not in the found table, because the lines below
    // dereference them. The comma expression stores the text in `missing` and then gives false as
    // the function's result.
    const CNorStack* human = GetStack(&map, ids.humanStack);
    const CNorStack* heretic = GetStack(&map, ids.hereticStack);
    if (!human || !heretic) return missing = "the human or the heretic stack", false;
    ids.humanLeader = human->GetLeader();
    // Several group rows need a unit that is not the leader, and they need the soldier to be of
    // G000UU0020, since the upgrade row turns it into G000UU0021.
    ids.humanSoldier = UnitOfType(&map, human->GetGroup(), "G000UU0020");
    ids.humanBig = UnitOfType(&map, human->GetGroup(), "G000UU0028");
    ids.hereticLeader = heretic->GetLeader();
    ids.armour = ItemOfType(&map, human->GetInventory(), "G000IG0001");
    // Scans the slots until the armour turns up, and the loop condition stops it at the first hit.
    // The IsEmpty test matters when the armour was not found: an empty identifier could otherwise
    // equal what an unused slot gives, and slot 0 would look like a success.
    for (int32_t slot = 0; slot < CNorStack::kSlotCount && ids.armourSlot < 0; ++slot)
        if (!ids.armour.IsEmpty() && human->GetEquippedItem(slot) == ids.armour) ids.armourSlot = slot;
    ids.hereticTalisman = ItemOfType(&map, heretic->GetInventory(), "G000IG0008");
    ids.humanTalisman = ItemOfType(&map, human->GetInventory(), "G000IG0008");
    ids.humanSubRace = human->GetSubRace();
    ids.hereticSubRace = heretic->GetSubRace();
    // The empty identifier asks for a place for a stack that does not exist yet, as CreateStack
    // needs. The CreateBag row uses the same cell, so it has to suit a bag as well.
    ids.freeCell = FreeCellNear(&map, CKyPoint(5, 5), CNorvastID());
    // Passes the heretic stack's own identifier, because the MoveStack row asks whether this very
    // stack may go there. The cell is searched outwards from where the stack stands now.
    ids.besideHeretic = FreeCellNear(&map, heretic->GetPosition(), ids.hereticStack);
    // The choices are pointers, and the modifier is copied out of the first one, so nothing refers
    // to the list after this block. If the call fails, the list is empty or its first entry is
    // null, the upgrade stays empty and the found table reports it.
    KyVector<const LeaderUpgrade*> choices;
    if (CollectLeaderUpgradeChoices(&map, choices, ids.humanLeader, ids.human) && !choices.empty() &&
        choices.front())
        ids.humanUpgrade = choices.front()->modifier;
    // An `if` that declares the iterator takes just the first object of the type, where the loops
    // around it look at all of them. On an empty walk IsEnd holds at once and the field stays
    // empty.
    if (iterator_omap it(&map, kIdTypeLandmark); !it.IsEnd()) ids.landmark = *it.GetId();
    // The conditional picks which field is assigned: a template owned by the human player becomes
    // `muster`, a template of anyone else becomes `raiders`. The last one of each kind stays, so a
    // template added for a third player could replace the heretic one.
    for (iterator_omap it(&map, kIdTypeStackTemplate); !it.IsEnd(); it.Next())
        if (const CNorStackTemplate* found = GetStackTemplate(&map, *it.GetId()))
            (found->GetOwner() == ids.human ? ids.muster : ids.raiders) = found->GetId();

    // The cell is sought for the human stack, which waits inside, because ExitFortification puts
    // it there. The guardian, the archer and the potion come from the city's own group and
    // inventory, not from those of the visiting stack.
    if (const CFortification* capital = GetFortification(&map, ids.capital)) {
        ids.besideCapital = FreeCellNear(&map, capital->GetPosition(), ids.humanStack);
        ids.capitalGuardian = UnitOfType(&map, capital->GetGroup(), "G000UU0017");
        ids.capitalArcher = UnitOfType(&map, capital->GetGroup(), "G000UU0023");
        ids.capitalPotion = ItemOfType(&map, capital->GetInventory(), "G000IG000d");
    }
    // Takes the first ruin of the walk, which must be the one guarded by a unit of type
    // G000UU0064. If another ruin came first, ruinGuard would stay empty and the found table would
    // stop the suite. The looted ruin is found separately below.
    if (iterator_omap it(&map, kIdTypeRuin); !it.IsEnd()) {
        ids.ruin = *it.GetId();
        if (const CNorRuin* ruin = GetRuin(&map, ids.ruin))
            ids.ruinGuard = UnitOfType(&map, ruin->GetGroup(), "G000UU0064");
    }
    // Takes the first bag of the walk, which must hold something: the first item in it is the one
    // DestroyItem is asked to remove.
    if (iterator_omap it(&map, kIdTypeBag); !it.IsEnd()) {
        ids.bag = *it.GetId();
        if (const CNorBag* bag = GetBag(&map, ids.bag))
            if (!bag->GetInventory().GetItems().empty()) ids.bagItem = bag->GetInventory().GetItems().front();
    }
    // The test on the looter keeps unlooted ruins out, and the last looted one of the walk stays.
    // The rows give it a second looter and clear the one it has.
    for (iterator_omap it(&map, kIdTypeRuin); !it.IsEnd(); it.Next())
        if (const CNorRuin* ruin = GetRuin(&map, *it.GetId()); ruin && !ruin->GetLooter().IsEmpty())
            ids.lootedRuin = ruin->GetId();
    // All sites share one identifier type, so the walk cannot tell them apart and the C++ class of
    // the object has to. A dynamic_cast gives null for another class, and for a null object as
    // well, so each site falls into the matching branch. If there are several of a kind, the last
    // one is kept.
    for (iterator_omap it(&map, kIdTypeSite); !it.IsEnd(); it.Next()) {
        const INorScenarioObject* site = map.FindObject(*it.GetId());
        // The merchant with goods (the other one is empty).
        if (const auto* merchant = dynamic_cast<const CNorSiteMerchant*>(site);
            merchant && merchant->SiteGoodsCount() > 0)
            ids.merchant = *it.GetId();
        if (dynamic_cast<const CNorSiteMercs*>(site)) ids.camp = *it.GetId();
        if (dynamic_cast<const CNorSiteMage*>(site)) ids.tower = *it.GetId();
        if (dynamic_cast<const CNorSiteTrainer*>(site)) ids.trainer = *it.GetId();
    }
    if (iterator_omap it(&map, kIdTypeRod); !it.IsEnd()) ids.rod = *it.GetId();
    if (heretic) ids.wand = ItemOfType(&map, heretic->GetInventory(), "G000IG000a");
    // Sorts the events by their present state, so that one row can switch an enabled event off and
    // another can switch a disabled one on. The last event of each state is kept.
    for (iterator_omap it(&map, kIdTypeEvent); !it.IsEnd(); it.Next())
        if (const CNorEvent* event = GetEvent(&map, *it.GetId()))
            (event->IsEnabled() ? ids.enabledEvent : ids.disabledEvent) = event->GetId();
    ids.grid = GetNorvastMapId(scenario);
    ids.plan = GetNorvastPlanId(scenario);
    ids.info = CScenarioInfo::MakeId(scenario);
    // The piece is named by its key in the collection, which is the number DestroyMountain takes.
    // With no mountains object or no pieces the field stays -1.
    if (const CNorMountains* mountains = GetMountains(&map))
        if (!mountains->GetPieces().empty()) ids.mountain = mountains->GetPieces().begin()->first;

    // Walks the table node by node over all types and keeps the first identifier of each type it
    // meets. The list is searched again for each node, which is cheap because it never holds more
    // than one entry per type. A new type of object in the sample joins the wrong-target table by
    // itself.
    for (const CScenarioObjectTable::Node* node = map.GetTable().First(); node;
         node = map.GetTable().Next(node)) {
        const int type = node->id.GetType();
        if (std::none_of(ids.oneOfEachType.begin(), ids.oneOfEachType.end(),
                         [type](const CNorvastID& id) { return id.GetType() == type; }))
            ids.oneOfEachType.push_back(node->id);
    }

    // A new field of SampleIds needs a line here; without one, a missing object would show up as a
    // wrong answer in some row, far from its cause. One test may cover several fields: a bag item
    // can only be found through the bag, so testing the item proves the bag too, and the guard
    // does the same for the ruin.
    const std::pair<const char*, bool> found[] = {
        {"the neutral stack", !ids.neutralStack.IsEmpty()},
        {"the human stack's soldier and big unit", !ids.humanSoldier.IsEmpty() && !ids.humanBig.IsEmpty()},
        {"the human stack's armour", ids.armourSlot >= 0},
        {"the heretic stack's talisman", !ids.hereticTalisman.IsEmpty()},
        {"the human capital with its units and potion",
         !ids.capitalGuardian.IsEmpty() && !ids.capitalArcher.IsEmpty() && !ids.capitalPotion.IsEmpty()},
        {"a town without garrison", !ids.emptyTown.IsEmpty()},
        {"the ruin and its guard", !ids.ruinGuard.IsEmpty()},
        {"the bag and its item", !ids.bagItem.IsEmpty()},
        {"a mountain piece", ids.mountain >= 0},
        {"the human stack's talisman", !ids.humanTalisman.IsEmpty()},
        {"the sub-races of the human and heretic stacks",
         !ids.humanSubRace.IsEmpty() && !ids.hereticSubRace.IsEmpty()},
        {"the heretic town and the town with previous owners",
         !ids.hereticTown.IsEmpty() && !ids.taken.IsEmpty()},
        {"the stack in the rioting town and the heretic capital",
         !ids.rioter.IsEmpty() && !ids.hereticCapital.IsEmpty()},
        {"the human and the heretic stack templates", !ids.muster.IsEmpty() && !ids.raiders.IsEmpty()},
        {"the landmark", !ids.landmark.IsEmpty()},
        {"free cells", ids.freeCell.x >= 0 && ids.besideHeretic.x >= 0 && ids.besideCapital.x >= 0},
        {"an upgrade for the human leader", !ids.humanUpgrade.IsEmpty()},
        {"a site of each kind",
         !ids.merchant.IsEmpty() && !ids.camp.IsEmpty() && !ids.tower.IsEmpty() && !ids.trainer.IsEmpty()},
        {"the looted ruin, the rod and the wand",
         !ids.lootedRuin.IsEmpty() && !ids.rod.IsEmpty() && !ids.wand.IsEmpty()},
        {"an enabled and a disabled event", !ids.enabledEvent.IsEmpty() && !ids.disabledEvent.IsEmpty()},
    };
    // All the conditions are already worked out when this loop starts; it reports the first false
    // one in the order of the table.
    for (const auto& [what, ok] : found)
        if (!ok) return missing = what, false;
    return true;
}

// The six places of a holder's group as they stand.
bool ModeZeroPlaces(const INorvastObjectMap* map, const CNorvastID& holder,
                    CNorvastID (&places)[CVisitorReOrderGroup::kPlaceCount]) {
    // The parameter is a reference to an array of exactly kPlaceCount identifiers, so a shorter
    // array does not compile. False means the holder has no unit group, and `places` is then left
    // as it was. Giving the result back to ReOrderGroup unchanged is an order its check accepts.
    const CNorUnitGroup* group = GetUnitGroupOf(map, holder);
    if (!group) return false;
    for (int32_t place = 0; place < CVisitorReOrderGroup::kPlaceCount; ++place)
        places[place] = group->GetUnitIdByPosition(place);
    return true;
}

int32_t PlaceOf(const INorvastObjectMap* map, const CNorvastID& holder, const CNorvastID& unit) {
    // Without a group the answer is -1, a place the swap visitor refuses, as the row
    // "SwapUnitPosition place -1" shows. A holder that cannot be found therefore appears as a
    // wrong answer in its row and does not crash the run.
    const CNorUnitGroup* group = GetUnitGroupOf(map, holder);
    return group ? group->GetUnitPosition(unit) : -1;
}

using Ids = const SampleIds&;
using Map = INorvastObjectMap*;

// One wrapper run with its arguments on the sample.
struct ModeZeroRow {
    // Put into the trace while the row runs, so every failure reported inside the shared checks
    // carries it. Keep the names distinct, or two rows cannot be told apart in the output.
    const char* name;
    // What the check answers on the sample. A row answered false runs in mode 1 as well.
    bool answer;
    // A plain function pointer, which a lambda converts to only when it captures nothing.
    // Everything a row needs has to come from `s`, from the map or from constants, so no row can
    // carry state from one run to the next.
    bool (*run)(Ids s, Map map, int mode);
};

// Adding a row: one line in the group of its wrappers (a new group is a function below and a line in
// ModeZeroRows): {"<what it runs>", <the check's answer>, [](Ids s, Map m, int mode) { return
// Visitor...(<arguments from s>, m, mode); }}.
// Give it arguments whose check passes wherever the sample allows one, and a second row with
// arguments its check refuses; name new objects in SampleIds and find them in FindSampleIds.
CCurrency ModeZeroGold() {
    // A valid amount in the text form CCurrency reads; the row with "Gxx" is its refused
    // counterpart. The bank rows of both tables use this one amount, so in the target table a
    // refusal cannot be put down to the money.
    return CCurrency("G0100:R0000:Y0000:E0000:W0000");
}

// Players.
std::vector<ModeZeroRow> PlayerModeZeroRows() {
    // Pairs of rows mostly differ in a single argument, so the refused one shows which rule the
    // check applies: the same spy call passes for the heretic player and fails for the player
    // itself and for the neutral one.
    return {
        {"ChangePlayerBank", true,
         [](Ids s, Map m, int mode) { return VisitorChangePlayerBank(s.human, ModeZeroGold(), m, mode); }},
        {"ChangePlayerBank invalid amount", false,
         [](Ids s, Map m, int mode) { return VisitorChangePlayerBank(s.human, CCurrency("Gxx"), m, mode); }},
        {"ChangePlayerSpellBank", true,
         [](Ids s, Map m, int mode) {
             return VisitorChangePlayerSpellBank(s.human, ModeZeroGold(), m, mode);
         }},
        {"ChangePlayerType", true,
         [](Ids s, Map m, int mode) { return VisitorChangePlayerType(s.human, false, m, mode); }},
        {"PlayerAddSpy", true,
         [](Ids s, Map m, int mode) { return VisitorPlayerAddSpy(s.human, s.heretic, m, mode); }},
        {"PlayerAddSpy of itself", false,
         [](Ids s, Map m, int mode) { return VisitorPlayerAddSpy(s.human, s.human, m, mode); }},
        {"PlayerAddSpy of the neutral player", false,
         [](Ids s, Map m, int mode) { return VisitorPlayerAddSpy(s.human, s.neutral, m, mode); }},
        {"PlayerDelSpy", true,
         [](Ids s, Map m, int mode) { return VisitorPlayerDelSpy(s.human, s.heretic, m, mode); }},
        {"PlayerAddKnownSpell", true,
         [](Ids s, Map m, int mode) {
             // Depends on what the human player knows in the sample: G000SS0002 must still be
             // unknown, while G000SS0001 in the next row must be known already. Teaching the
             // player another spell in the sample can turn this answer round.
             return VisitorPlayerAddKnownSpell(s.human, ModeZeroGid("G000SS0002"), 3, m, mode);
         }},
        {"PlayerAddKnownSpell known", false,
         [](Ids s, Map m, int mode) {
             return VisitorPlayerAddKnownSpell(s.human, ModeZeroGid("G000SS0001"), 3, m, mode);
         }},
        {"PlayerAddKnownSpell no spell", false,
         [](Ids s, Map m, int mode) { return VisitorPlayerAddKnownSpell(s.human, s.heretic, 3, m, mode); }},
        {"PlayerChangeLord", true,
         [](Ids s, Map m, int mode) {
             // Passes a lord category taken from the global data. The next row gives a
             // default-constructed one, which refers to no record and has to be refused.
             return VisitorPlayerChangeLord(s.human, LLordCategory::L_WARRIOR, m, mode);
         }},
        {"PlayerChangeLord unresolved", false,
         [](Ids s, Map m, int mode) { return VisitorPlayerChangeLord(s.human, LLordCategory(), m, mode); }},
        {"PlayerChangeBuildingConstruction", true,
         [](Ids s, Map m, int mode) { return VisitorPlayerChangeBuildingConstruction(s.human, 2, m, mode); }},
        {"PlayerAddCapitalBuilding", true,
         [](Ids s, Map m, int mode) {
             // The building rows use three records. G000BB0002 is not built and may be added;
             // G000BB0004 is built, so adding it is refused and deleting it passes; G000BB0011 is
             // not built, so deleting it is refused. A change to the sample capital's buildings
             // has to keep all three this way.
             return VisitorPlayerAddCapitalBuilding(s.human, ModeZeroGid("G000BB0002"), 2, false, m, mode);
         }},
        {"PlayerAddCapitalBuilding built", false,
         [](Ids s, Map m, int mode) {
             return VisitorPlayerAddCapitalBuilding(s.human, ModeZeroGid("G000BB0004"), 2, false, m, mode);
         }},
        {"PlayerDelCapitalBuilding", true,
         [](Ids s, Map m, int mode) {
             return VisitorPlayerDelCapitalBuilding(s.human, ModeZeroGid("G000BB0004"), m, mode);
         }},
        {"PlayerDelCapitalBuilding not built", false,
         [](Ids s, Map m, int mode) {
             return VisitorPlayerDelCapitalBuilding(s.human, ModeZeroGid("G000BB0011"), m, mode);
         }},
        {"PlayerChangeName", true,
         [](Ids s, Map m, int mode) { return VisitorPlayerChangeName(s.human, "Aldren", m, mode); }},
        {"PlayerChangeDescription", true,
         [](Ids s, Map m, int mode) {
             return VisitorPlayerChangeDescription(s.human, "Of the west", m, mode);
         }},
        {"PlayerChangeFace", true,
         [](Ids s, Map m, int mode) { return VisitorPlayerChangeFace(s.human, 2, m, mode); }},
        {"PlayerChangeFace 5", false,
         [](Ids s, Map m, int mode) { return VisitorPlayerChangeFace(s.human, 5, m, mode); }},
        {"PlayerBrAlliance", true,
         [](Ids s, Map m, int mode) { return VisitorPlayerBrAlliance(s.human, 1, m, mode); }},
        {"PlayerBrAlliance -1", false,
         [](Ids s, Map m, int mode) { return VisitorPlayerBrAlliance(s.human, -1, m, mode); }},
        {"PlayerCapturedBy", true,
         [](Ids s, Map m, int mode) { return VisitorPlayerCapturedBy(s.heretic, s.human, m, mode); }},
        {"PlayerCapturedBy a stack", false,
         [](Ids s, Map m, int mode) { return VisitorPlayerCapturedBy(s.heretic, s.humanStack, m, mode); }},
    };
}

// The scenario information.
std::vector<ModeZeroRow> InfoModeZeroRows() {
    // None of these rows names an object: the visitors are given just the value and the map. The
    // overlong objective is a temporary string of 5000 characters that lives until the call has
    // returned, so the pointer from c_str stays valid for the visitor.
    return {
        {"InfoObjective", true,
         [](Ids, Map m, int mode) { return VisitorInfoObjective("Hold the fords", m, mode); }},
        {"InfoObjective too long", false,
         [](Ids, Map m, int mode) { return VisitorInfoObjective(std::string(5000, 'a').c_str(), m, mode); }},
        {"InfoCurrentTurn", true, [](Ids, Map m, int mode) { return VisitorInfoCurrentTurn(5, m, mode); }},
        {"InfoCurrentTurn 1000", false,
         [](Ids, Map m, int mode) { return VisitorInfoCurrentTurn(1000, m, mode); }},
        {"InfoCampaign", true,
         [](Ids, Map m, int mode) { return VisitorInfoCampaign(ModeZeroGid("C001CC0001"), m, mode); }},
        {"InfoDifficulty", true,
         [](Ids, Map m, int mode) { return VisitorInfoDifficulty(LDifficultyLevel::L_HARD, m, mode); }},
        {"_cvsgm", true, [](Ids, Map m, int mode) { return Visitor_cvsgm(true, m, mode); }},
    };
}

// The map's cells and mountains.
std::vector<ModeZeroRow> MapModeZeroRows() {
    // The visitors for ground, terrain and mountains also report through an out parameter. The
    // rows fold that into their answer, so a check that leaves the map alone but writes to the
    // caller's variable still fails.
    return {
        {"MapGround", true,
         [](Ids, Map m, int mode) {
             // For an accepted row the two conditions are joined with &&: the check must pass and
             // the set must still be empty. Had the check listed the two cells as changed, the row
             // would give false where true is expected.
             MapPointSet changed;
             return VisitorMapGround(LGroundCategory::L_FOREST, {CKyPoint(1, 1), CKyPoint(2, 1)}, &changed, m,
                                     mode) &&
                    changed.empty();
         }},
        {"MapGround water on the capital", false,
         [](Ids, Map m, int mode) {
             // For a refused row the conditions are joined with ||, the other way round from the
             // row above. The expected answer is false, so either an acceptance or a cell left in
             // the set makes the result true and the row fails. This holds for the run in mode 1
             // as well.
             MapPointSet changed;
             return VisitorMapGround(LGroundCategory::L_WATER, {CKyPoint(2, 12)}, &changed, m, mode) ||
                    !changed.empty();
         }},
        {"MapTerrain", true,
         [](Ids, Map m, int mode) {
             MapPointSet changed;
             return VisitorMapTerrain(LTerrainCategory::L_HE, {CKyPoint(1, 1)}, &changed, m, mode) &&
                    changed.empty();
         }},
        {"MapTerrain outside", false,
         [](Ids, Map m, int mode) {
             // (1, 1) alone passes in the row above, so the refusal here comes from (48, 3). One
             // bad cell has to refuse the whole list, and the set must not hold the good cell
             // either.
             MapPointSet changed;
             return VisitorMapTerrain(LTerrainCategory::L_HE, {CKyPoint(1, 1), CKyPoint(48, 3)}, &changed, m,
                                      mode) ||
                    !changed.empty();
         }},
        {"CreateMountain on plain", false,
         [](Ids, Map m, int mode) {
             // -7 is a marker put there before the call. If the visitor writes any other number
             // despite refusing, the second condition becomes true and the row no longer gives the
             // expected false.
             int32_t number = -7;
             return VisitorCreateMountain(CKyPoint(1, 1), CScenSize{2, 2}, 0, LRaceCategory::L_NEUTRAL,
                                          &number, m, mode) ||
                    number != -7;
         }},
        {"DestroyMountain", true,
         [](Ids s, Map m, int mode) { return VisitorDestroyMountain(s.mountain, m, mode); }},
        {"DestroyMountain unknown", false,
         [](Ids, Map m, int mode) { return VisitorDestroyMountain(9999, m, mode); }},
    };
}

// Items.
std::vector<ModeZeroRow> ItemModeZeroRows() {
    // The item is named together with its holder, and the check has to find it there. The four
    // accepted rows cover a worn item, a carried one, one in a bag and one in a city; the refused
    // one asks the heretic stack for armour that the human stack holds.
    return {
        {"DestroyItem equipped", true,
         [](Ids s, Map m, int mode) { return VisitorDestroyItem(s.humanStack, s.armour, m, mode); }},
        {"DestroyItem talisman", true,
         [](Ids s, Map m, int mode) {
             return VisitorDestroyItem(s.hereticStack, s.hereticTalisman, m, mode);
         }},
        {"DestroyItem in a bag", true,
         [](Ids s, Map m, int mode) { return VisitorDestroyItem(s.bag, s.bagItem, m, mode); }},
        {"DestroyItem in a city", true,
         [](Ids s, Map m, int mode) { return VisitorDestroyItem(s.capital, s.capitalPotion, m, mode); }},
        {"DestroyItem of another holder", false,
         [](Ids s, Map m, int mode) { return VisitorDestroyItem(s.hereticStack, s.armour, m, mode); }},
        {"UnEquipItem", true,
         [](Ids s, Map m, int mode) { return VisitorUnEquipItem(s.humanStack, s.armourSlot, m, mode); }},
        {"UnEquipItem slot 7", false,
         [](Ids s, Map m, int mode) { return VisitorUnEquipItem(s.humanStack, 7, m, mode); }},
    };
}

// Units.
std::vector<ModeZeroRow> UnitModeZeroRows() {
    // The leader and the soldier are used side by side because the rules differ for them:
    // ForceDynLevel passes for the soldier and is refused for the leader. Taking 10000 hit points
    // from the leader is an accepted check, not an error, so too large a loss is no reason to
    // refuse.
    return {
        {"ChangeUnitHP", true,
         [](Ids s, Map m, int mode) { return VisitorChangeUnitHP(s.humanSoldier, -5, m, mode); }},
        {"ChangeUnitHP kills the leader", true,
         [](Ids s, Map m, int mode) { return VisitorChangeUnitHP(s.humanLeader, -10000, m, mode); }},
        {"ChangeUnitXP", true,
         [](Ids s, Map m, int mode) { return VisitorChangeUnitXP(s.humanSoldier, 5, m, mode); }},
        {"ChangeUnitName", true,
         [](Ids s, Map m, int mode) { return VisitorChangeUnitName(s.humanLeader, "Ser Aldric", m, mode); }},
        {"ChangeUnitName empty", false,
         [](Ids s, Map m, int mode) { return VisitorChangeUnitName(s.humanLeader, "", m, mode); }},
        {"OverlayUnit", true,
         [](Ids s, Map m, int mode) {
             // The source is passed as a pointer, so it has to be looked up in the map this row
             // runs on. A pointer kept from the map that filled SampleIds would outlive its
             // object. The next row passes nullptr and expects a refusal instead of a crash.
             return VisitorOverlayUnit(s.humanSoldier, GetUnit(m, s.hereticLeader), m, mode);
         }},
        {"OverlayUnit no source", false,
         [](Ids s, Map m, int mode) { return VisitorOverlayUnit(s.humanSoldier, nullptr, m, mode); }},
        {"TransformUnit", true,
         [](Ids s, Map m, int mode) {
             return VisitorTransformUnit(s.humanSoldier, ModeZeroGid("G000UU0043"), false, m, mode);
         }},
        {"TransformUnit into no type", false,
         [](Ids s, Map m, int mode) {
             // The type argument here is the identifier of a real unit on the map, not of a unit
             // type. The check has to notice the difference although the identifier itself refers
             // to something that exists.
             return VisitorTransformUnit(s.humanSoldier, s.hereticLeader, true, m, mode);
         }},
        {"UndoTransformUnit", true,
         [](Ids s, Map m, int mode) { return VisitorUndoTransformUnit(s.humanSoldier, m, mode); }},
        {"ReviveUnit living", false,
         [](Ids s, Map m, int mode) { return VisitorReviveUnit(s.humanSoldier, m, mode); }},
        {"ForceDynLevel", true,
         [](Ids s, Map m, int mode) { return VisitorForceDynLevel(s.humanSoldier, m, mode); }},
        {"ForceDynLevel leader", false,
         [](Ids s, Map m, int mode) { return VisitorForceDynLevel(s.humanLeader, m, mode); }},
    };
}

// Unit groups.
std::vector<ModeZeroRow> GroupModeZeroRows() {
    // The holder is passed as an identifier and may be a stack, a fortification or a ruin, so the
    // rows take groups from all three. Places in a group are numbered from 0 to 5.
    return {
        {"RmvUnitFromGroup", true,
         [](Ids s, Map m, int mode) {
             return VisitorRmvUnitFromGroup(s.humanSoldier, s.humanStack, false, false, m, mode);
         }},
        {"RmvUnitFromGroup from a ruin", true,
         [](Ids s, Map m, int mode) {
             return VisitorRmvUnitFromGroup(s.ruinGuard, s.ruin, false, false, m, mode);
         }},
        {"RmvUnitFromGroup not its group", false,
         [](Ids s, Map m, int mode) {
             return VisitorRmvUnitFromGroup(s.humanSoldier, s.hereticStack, false, false, m, mode);
         }},
        {"ReOrderGroup", true,
         [](Ids s, Map m, int mode) {
             // Reads the present order and proposes the same one, which is a valid order whatever
             // units the stack has. If the places cannot be read, the && gives false without
             // calling the visitor, and the row fails because it expects true.
             CNorvastID places[CVisitorReOrderGroup::kPlaceCount];
             return ModeZeroPlaces(m, s.humanStack, places) &&
                    VisitorReOrderGroup(s.humanStack, places, m, mode);
         }},
        {"AddUnitToGroup", true,
         [](Ids s, Map m, int mode) {
             // The next row differs in one number, 1000 instead of 1, so its refusal comes from
             // the turn and not from the unit type, the town or the place.
             return VisitorAddUnitToGroup(ModeZeroGid("G000UU0020"), s.emptyTown, 0, 1, false, m, mode);
         }},
        {"AddUnitToGroup turn 1000", false,
         [](Ids s, Map m, int mode) {
             return VisitorAddUnitToGroup(ModeZeroGid("G000UU0020"), s.emptyTown, 0, 1000, false, m, mode);
         }},
        {"ExtractUnitFromGroup", true,
         [](Ids s, Map m, int mode) {
             return VisitorExtractUnitFromGroup(s.humanStack, s.humanSoldier, m, mode);
         }},
        {"ExtractUnitFromGroup not listed", false,
         [](Ids s, Map m, int mode) {
             return VisitorExtractUnitFromGroup(s.hereticStack, s.humanSoldier, m, mode);
         }},
        {"ReinsertUnitIntoGroup", true,
         [](Ids s, Map m, int mode) {
             // Asks for the place the unit has now, which the check accepts while the unit is
             // still listed in the group. Looking the place up keeps the row right if the sample
             // arranges the stack differently.
             return VisitorReinsertUnitIntoGroup(s.humanStack, s.humanSoldier,
                                                 PlaceOf(m, s.humanStack, s.humanSoldier), m, mode);
         }},
        {"ReinsertUnitIntoGroup place 6", false,
         [](Ids s, Map m, int mode) {
             // The first place past the end: with six places the last valid one is 5.
             return VisitorReinsertUnitIntoGroup(s.humanStack, s.humanSoldier, 6, m, mode);
         }},
        {"SwapUnitPosition in a group", true,
         [](Ids s, Map m, int mode) {
             // Both holders are the same stack, so this is a swap within one group, and one of the
             // two units is the big one. The next row swaps the same soldier with an archer of the
             // city the stack is visiting, which takes the path with two different holders.
             return VisitorSwapUnitPosition(PlaceOf(m, s.humanStack, s.humanSoldier), s.humanStack,
                                            PlaceOf(m, s.humanStack, s.humanBig), s.humanStack, m, mode);
         }},
        {"SwapUnitPosition with the garrison", true,
         [](Ids s, Map m, int mode) {
             return VisitorSwapUnitPosition(PlaceOf(m, s.humanStack, s.humanSoldier), s.humanStack,
                                            PlaceOf(m, s.capital, s.capitalArcher), s.capital, m, mode);
         }},
        {"SwapUnitPosition place -1", false,
         [](Ids s, Map m, int mode) {
             return VisitorSwapUnitPosition(-1, s.humanStack, 0, s.capital, m, mode);
         }},
        {"UpgradeUnit", true,
         [](Ids s, Map m, int mode) {
             // The three upgrade rows use two target types. The soldier may become G000UU0021 and
             // the leader G000UU0012, but the soldier may not become G000UU0012. That type is a
             // proper upgrade in the row before, so the refusal is about the unit's own line of
             // upgrades.
             return VisitorUpgradeUnit(s.humanSoldier, ModeZeroGid("G000UU0021"), s.humanStack, m, mode);
         }},
        {"UpgradeUnit leader", true,
         [](Ids s, Map m, int mode) {
             return VisitorUpgradeUnit(s.humanLeader, ModeZeroGid("G000UU0012"), s.humanStack, m, mode);
         }},
        {"UpgradeUnit into another chain", false,
         [](Ids s, Map m, int mode) {
             return VisitorUpgradeUnit(s.humanSoldier, ModeZeroGid("G000UU0012"), s.humanStack, m, mode);
         }},
        {"ForceUnitMax", true,
         [](Ids s, Map m, int mode) { return VisitorForceUnitMax(s.humanStack, 4, m, mode); }},
        {"ForceUnitMax 7", false,
         [](Ids s, Map m, int mode) { return VisitorForceUnitMax(s.capital, 7, m, mode); }},
    };
}

// The human stack's upgrade points as they stand.
int32_t UpgradeCountOf(const INorvastObjectMap* map, const CNorvastID& stack) {
    // Read when the row runs, so the rows can ask for "one more" and "the same" without knowing
    // the sample's number. With 2 points, for instance, they ask for 3, which passes, and for 2,
    // which is refused. A missing stack gives -1.
    const CNorStack* object = GetStack(map, stack);
    return object ? object->GetUpgradeCount() : -1;
}

// The scenario's current turn.
int32_t ModeZeroTurn(const INorvastObjectMap* map) {
    // The riot rows build their end turns from this, so they hold on whatever turn the sample is
    // set to. Without the information object it gives -1.
    const CScenarioInfo* info = GetScenarioInfo(map);
    return info ? info->GetCurrentTurn().Get() : -1;
}

// Stacks: their own fields.
std::vector<ModeZeroRow> StackModeZeroRows() {
    // Rows named "of a unit" pass a leader's identifier where a stack is expected. The object
    // exists but has another class, so a check that only looked for existence would wrongly accept
    // it.
    return {
        {"ChangeStackMoveAllowance", true,
         [](Ids s, Map m, int mode) { return VisitorChangeStackMoveAllowance(s.humanStack, 3, m, mode); }},
        {"ChangeStackMoveAllowance of a unit", false,
         [](Ids s, Map m, int mode) { return VisitorChangeStackMoveAllowance(s.humanLeader, 3, m, mode); }},
        {"ChangeStackOwner", true,
         [](Ids s, Map m, int mode) {
             // The sub-race goes with the new owner: the human player's own passes, and the next
             // row changes only that argument to the heretic one and is refused. The stack being
             // handed over is the same in both.
             return VisitorChangeStackOwner(s.hereticStack, s.human, s.humanSubRace, m, mode);
         }},
        {"ChangeStackOwner sub-race of another player", false,
         [](Ids s, Map m, int mode) {
             return VisitorChangeStackOwner(s.hereticStack, s.human, s.hereticSubRace, m, mode);
         }},
        {"ChangeStackOrder", true,
         [](Ids s, Map m, int mode) {
             // The stand order needs no target, so the empty identifier is given. The attack order
             // below needs one: the heretic stack passes, the stack itself is refused. The normal
             // order is refused for the neutral stack with no target involved.
             return VisitorChangeStackOrder(s.humanStack, LOrderCategory::L_STAND, CNorvastID(), false, m,
                                            mode);
         }},
        {"ChangeStackOrder attack", true,
         [](Ids s, Map m, int mode) {
             return VisitorChangeStackOrder(s.humanStack, LOrderCategory::L_ATTACK_STACK, s.hereticStack,
                                            false, m, mode);
         }},
        {"ChangeStackOrder normal for the neutral stack", false,
         [](Ids s, Map m, int mode) {
             return VisitorChangeStackOrder(s.neutralStack, LOrderCategory::L_NORMAL, CNorvastID(), false, m,
                                            mode);
         }},
        {"ChangeStackOrder attack itself", false,
         [](Ids s, Map m, int mode) {
             return VisitorChangeStackOrder(s.humanStack, LOrderCategory::L_ATTACK_STACK, s.humanStack, false,
                                            m, mode);
         }},
        {"InvisibleStack", true,
         [](Ids s, Map m, int mode) { return VisitorInvisibleStack(s.hereticStack, true, m, mode); }},
        {"InvisibleStack of a city", false,
         [](Ids s, Map m, int mode) { return VisitorInvisibleStack(s.capital, true, m, mode); }},
        {"LeaderUpgrade free", true,
         [](Ids s, Map m, int mode) {
             // The same modifier is refused for the neutral stack two rows below, so the check
             // looks at who the stack is and not just at whether the modifier exists. The empty
             // identifier is refused here, although in other visitors it may mean "none".
             return VisitorLeaderUpgrade(s.humanStack, s.humanUpgrade, true, m, mode);
         }},
        {"LeaderUpgrade no modifier", false,
         [](Ids s, Map m, int mode) {
             return VisitorLeaderUpgrade(s.humanStack, CNorvastID(), true, m, mode);
         }},
        {"LeaderUpgrade of the neutral stack", false,
         [](Ids s, Map m, int mode) {
             return VisitorLeaderUpgrade(s.neutralStack, s.humanUpgrade, true, m, mode);
         }},
        {"LeaderUpgradeCount", true,
         [](Ids s, Map m, int mode) {
             // Asks for one point more than the stack has, because setting the count to its
             // present value is refused, as the next row shows.
             return VisitorLeaderUpgradeCount(s.humanStack, UpgradeCountOf(m, s.humanStack) + 1, m, mode);
         }},
        {"LeaderUpgradeCount as it is", false,
         [](Ids s, Map m, int mode) {
             return VisitorLeaderUpgradeCount(s.humanStack, UpgradeCountOf(m, s.humanStack), m, mode);
         }},
        {"ChangeStackCreationLevel", true,
         [](Ids s, Map m, int mode) { return VisitorChangeStackCreationLevel(s.hereticStack, 5, m, mode); }},
        {"ChangeStackCreationLevel 0", false,
         [](Ids s, Map m, int mode) { return VisitorChangeStackCreationLevel(s.hereticStack, 0, m, mode); }},
        {"ChangeStackCreationLevel 100", false,
         [](Ids s, Map m, int mode) {
             // Creation level 5 passes, while 0 and 100 are refused, so the rows touch both ends
             // of the range.
             return VisitorChangeStackCreationLevel(s.hereticStack, 100, m, mode);
         }},
        {"IncrementStackBattleNumber", true,
         [](Ids s, Map m, int mode) { return VisitorIncrementStackBattleNumber(s.hereticStack, m, mode); }},
        {"IncrementStackBattleNumber of a unit", false,
         [](Ids s, Map m, int mode) { return VisitorIncrementStackBattleNumber(s.hereticLeader, m, mode); }},
        {"SetStackBattleNumber", true,
         [](Ids s, Map m, int mode) { return VisitorSetStackBattleNumber(s.hereticStack, 4, m, mode); }},
        {"SetStackBattleNumber of a unit", false,
         [](Ids s, Map m, int mode) { return VisitorSetStackBattleNumber(s.hereticLeader, 4, m, mode); }},
        {"SetStackSrcTemplate none", true,
         [](Ids s, Map m, int mode) {
             // The empty identifier is a valid argument here and means that the stack comes from
             // no template. The row with the city shows that an identifier which is not empty must
             // name a template.
             return VisitorSetStackSrcTemplate(s.hereticStack, CNorvastID(), m, mode);
         }},
        {"SetStackSrcTemplate", true,
         [](Ids s, Map m, int mode) {
             return VisitorSetStackSrcTemplate(s.hereticStack, s.raiders, m, mode);
         }},
        {"SetStackSrcTemplate a city", false,
         [](Ids s, Map m, int mode) {
             return VisitorSetStackSrcTemplate(s.hereticStack, s.capital, m, mode);
         }},
    };
}

// Stacks: their places.
std::vector<ModeZeroRow> StackPlaceModeZeroRows() {
    // Where a stack may go depends on the whole sample: terrain, cities, riots and who is inside.
    // The accepted rows use cells searched for in FindSampleIds, while the refused ones name fixed
    // cells such as the capital's (2, 12).
    return {
        {"CreateStack", true,
         [](Ids s, Map m, int mode) {
             // The leader type decides between this row and the one with G000UU0020: the cell and
             // the last number are the same, and the soldier type is refused as a leader.
             // ChangeStackLeader below repeats the pair for an existing stack.
             return VisitorCreateStack(ModeZeroGid("G000UU0011"), s.freeCell, 1, m, mode);
         }},
        {"CreateStack on the capital", false,
         [](Ids, Map m, int mode) {
             return VisitorCreateStack(ModeZeroGid("G000UU0011"), CKyPoint(2, 12), 1, m, mode);
         }},
        {"CreateStack led by a soldier", false,
         [](Ids s, Map m, int mode) {
             return VisitorCreateStack(ModeZeroGid("G000UU0020"), s.freeCell, 1, m, mode);
         }},
        {"CreateStackInside", true,
         [](Ids s, Map m, int mode) {
             // The town has neither garrison nor visitor. The capital in the next row already has
             // the human stack inside, which is why the same call is refused there.
             return VisitorCreateStackInside(ModeZeroGid("G000UU0011"), s.emptyTown, 1, m, mode);
         }},
        {"CreateStackInside a visited city", false,
         [](Ids s, Map m, int mode) {
             return VisitorCreateStackInside(ModeZeroGid("G000UU0011"), s.capital, 1, m, mode);
         }},
        {"MoveStack", true,
         [](Ids s, Map m, int mode) { return VisitorMoveStack(s.hereticStack, s.besideHeretic, m, mode); }},
        {"MoveStack onto the capital", false,
         [](Ids s, Map m, int mode) { return VisitorMoveStack(s.hereticStack, CKyPoint(2, 12), m, mode); }},
        {"MoveStack inside a city", false,
         [](Ids s, Map m, int mode) { return VisitorMoveStack(s.humanStack, s.besideCapital, m, mode); }},
        {"ChangeStackLeader", true,
         [](Ids s, Map m, int mode) {
             return VisitorChangeStackLeader(s.humanStack, ModeZeroGid("G000UU0011"), m, mode);
         }},
        {"ChangeStackLeader a soldier", false,
         [](Ids s, Map m, int mode) {
             return VisitorChangeStackLeader(s.humanStack, ModeZeroGid("G000UU0020"), m, mode);
         }},
        {"EnterFortification", true,
         [](Ids s, Map m, int mode) {
             // The heretic capital has no stack inside and belongs to the stack's side. The rows
             // that follow each break one condition, with a town in riot, a town of another
             // sub-race and a city that already has a visitor.
             return VisitorEnterFortification(s.hereticStack, s.hereticCapital, m, mode);
         }},
        {"EnterFortification in riot", false,
         [](Ids s, Map m, int mode) {
             return VisitorEnterFortification(s.hereticStack, s.hereticTown, m, mode);
         }},
        {"EnterFortification of another sub-race", false,
         [](Ids s, Map m, int mode) {
             return VisitorEnterFortification(s.hereticStack, s.emptyTown, m, mode);
         }},
        {"EnterFortification visited", false,
         [](Ids s, Map m, int mode) {
             return VisitorEnterFortification(s.neutralStack, s.capital, m, mode);
         }},
        {"ExitFortification", true,
         [](Ids s, Map m, int mode) {
             // Uses the same stack and the same cell as the refused row "MoveStack inside a city".
             // A stack inside a city therefore has to leave through this visitor, and a plain move
             // is refused even though the cell would do.
             return VisitorExitFortification(s.humanStack, s.besideCapital, m, mode);
         }},
        {"ExitFortification of a city in riot", false,
         [](Ids s, Map m, int mode) {
             // The cell is one step diagonally from the town at (34, 14). It is written out
             // because nothing searches for it, so it has to move along with the town.
             return VisitorExitFortification(s.rioter, CKyPoint(35, 15), m, mode);
         }},
        {"ExitFortification not inside", false,
         [](Ids s, Map m, int mode) {
             return VisitorExitFortification(s.hereticStack, s.besideHeretic, m, mode);
         }},
        {"ExitFortification onto a city", false,
         [](Ids s, Map m, int mode) {
             return VisitorExitFortification(s.humanStack, CKyPoint(10, 2), m, mode);
         }},
        {"EraseStack", true,
         [](Ids s, Map m, int mode) { return VisitorEraseStack(s.hereticStack, m, mode); }},
        {"EraseStack inside a city", true,
         [](Ids s, Map m, int mode) { return VisitorEraseStack(s.humanStack, m, mode); }},
        {"EraseStack of a unit", false,
         [](Ids s, Map m, int mode) { return VisitorEraseStack(s.hereticLeader, m, mode); }},
        {"KillStack", true,
         [](Ids s, Map m, int mode) {
             // The killer is given twice, as a stack and as the player who owns it. The row
             // further down puts a stack in the player's position and is refused, and the last one
             // differs only in the turn, 1000 instead of 2.
             return VisitorKillStack(s.hereticStack, s.humanStack, s.human, 2, 1, 1, m, mode);
         }},
        {"KillStack inside a city", true,
         [](Ids s, Map m, int mode) {
             return VisitorKillStack(s.humanStack, s.hereticStack, s.heretic, 2, 1, 1, m, mode);
         }},
        {"KillStack by a stack named as player", false,
         [](Ids s, Map m, int mode) {
             return VisitorKillStack(s.hereticStack, s.humanStack, s.humanStack, 2, 1, 1, m, mode);
         }},
        {"KillStack turn 1000", false,
         [](Ids s, Map m, int mode) {
             return VisitorKillStack(s.hereticStack, s.humanStack, s.human, 1000, 1, 1, m, mode);
         }},
    };
}

// Items, bags, landmarks and talismans.
std::vector<ModeZeroRow> TreasureModeZeroRows() {
    return {
        {"CreateItem", true,
         [](Ids s, Map m, int mode) {
             // The type G000IG0009 is accepted for a stack and for a bag. The third row gives a
             // unit type to the same stack, so what is refused is the record's kind and not the
             // holder.
             return VisitorCreateItem(s.humanStack, ModeZeroGid("G000IG0009"), m, mode);
         }},
        {"CreateItem in a bag", true,
         [](Ids s, Map m, int mode) { return VisitorCreateItem(s.bag, ModeZeroGid("G000IG0009"), m, mode); }},
        {"CreateItem of a unit type", false,
         [](Ids s, Map m, int mode) {
             return VisitorCreateItem(s.humanStack, ModeZeroGid("G000UU0011"), m, mode);
         }},
        {"ExchangeItem", true,
         [](Ids s, Map m, int mode) {
             // The item, its present holder and the receiver all have to fit. The refused rows
             // keep the human talisman and change one holder: once the receiver is the stack that
             // already has it, and once the giver is a stack that does not.
             return VisitorExchangeItem(s.humanStack, s.capital, s.humanTalisman, m, mode);
         }},
        {"ExchangeItem to a bag", true,
         [](Ids s, Map m, int mode) {
             return VisitorExchangeItem(s.capital, s.bag, s.capitalPotion, m, mode);
         }},
        {"ExchangeItem to its own holder", false,
         [](Ids s, Map m, int mode) {
             return VisitorExchangeItem(s.humanStack, s.humanStack, s.humanTalisman, m, mode);
         }},
        {"ExchangeItem not held", false,
         [](Ids s, Map m, int mode) {
             return VisitorExchangeItem(s.hereticStack, s.capital, s.humanTalisman, m, mode);
         }},
        {"EquipItem", true,
         [](Ids s, Map m, int mode) {
             // Looks for a slot that takes the talisman by running the check on each in turn, then
             // runs the row's mode on the first that passes. The row so needs no slot number of
             // its own. If no slot fits, it gives false where true is expected and the failure is
             // reported.
             for (int32_t slot = 0; slot < CNorStack::kSlotCount; ++slot)
                 if (VisitorEquipItem(s.hereticStack, s.hereticTalisman, slot, m, kVisitorCheck))
                     return VisitorEquipItem(s.hereticStack, s.hereticTalisman, slot, m, mode);
             return false;
         }},
        {"EquipItem worn already", false,
         [](Ids s, Map m, int mode) {
             // Names the slot the armour is in already, so the refusal is not caused by a slot of
             // the wrong kind.
             return VisitorEquipItem(s.humanStack, s.armour, s.armourSlot, m, mode);
         }},
        {"EquipItem not carried", false,
         [](Ids s, Map m, int mode) {
             return VisitorEquipItem(s.hereticStack, s.humanTalisman, 0, m, mode);
         }},
        {"RmvTalismanCharge", true,
         [](Ids s, Map m, int mode) { return VisitorRmvTalismanCharge(s.hereticTalisman, m, mode); }},
        {"RmvTalismanCharge of armour", false,
         [](Ids s, Map m, int mode) { return VisitorRmvTalismanCharge(s.armour, m, mode); }},
        {"SetTalismanCharge", true,
         [](Ids s, Map m, int mode) { return VisitorSetTalismanCharge(s.hereticTalisman, 2, m, mode); }},
        {"SetTalismanCharge 0", false,
         [](Ids s, Map m, int mode) { return VisitorSetTalismanCharge(s.hereticTalisman, 0, m, mode); }},
        {"EraseLandmark", true,
         [](Ids s, Map m, int mode) { return VisitorEraseLandmark(s.landmark, m, mode); }},
        {"EraseLandmark a bag", false,
         [](Ids s, Map m, int mode) { return VisitorEraseLandmark(s.bag, m, mode); }},
        {"CreateBag", true, [](Ids s, Map m, int mode) { return VisitorCreateBag(s.freeCell, 1, m, mode); }},
        {"CreateBag on the capital", false,
         [](Ids, Map m, int mode) { return VisitorCreateBag(CKyPoint(2, 12), 1, m, mode); }},
        {"CreateBag outside", false,
         [](Ids, Map m, int mode) { return VisitorCreateBag(CKyPoint(-1, 3), 1, m, mode); }},
        {"EraseBag", true, [](Ids s, Map m, int mode) { return VisitorEraseBag(s.bag, m, mode); }},
        {"EraseBag a landmark", false,
         [](Ids s, Map m, int mode) { return VisitorEraseBag(s.landmark, m, mode); }},
    };
}

// Villages and capitals.
std::vector<ModeZeroRow> VillageModeZeroRows() {
    // Uses three fortifications on purpose. The empty town may change, the heretic town may not
    // while it is in riot, and the capital has no village size to set. Size 3 passes and 6 is
    // refused.
    return {
        {"ChangeVillageSize", true,
         [](Ids s, Map m, int mode) { return VisitorChangeVillageSize(s.emptyTown, 3, 2, m, mode); }},
        {"ChangeVillageSize in riot", false,
         [](Ids s, Map m, int mode) { return VisitorChangeVillageSize(s.hereticTown, 3, 2, m, mode); }},
        {"ChangeVillageSize 6", false,
         [](Ids s, Map m, int mode) { return VisitorChangeVillageSize(s.emptyTown, 6, 2, m, mode); }},
        {"ChangeVillageSize of the capital", false,
         [](Ids s, Map m, int mode) { return VisitorChangeVillageSize(s.capital, 3, 2, m, mode); }},
        {"ChangeVillageOwner", true,
         [](Ids s, Map m, int mode) {
             return VisitorChangeVillageOwner(s.hereticTown, s.human, s.humanSubRace, m, mode);
         }},
        {"ChangeVillageOwner of the capital with its visitor", true,
         [](Ids s, Map m, int mode) {
             // The human stack is inside the capital while it changes hands, so the check also has
             // to cope with a visitor of the old owner. It passes with the heretic player and that
             // player's sub-race.
             return VisitorChangeVillageOwner(s.capital, s.heretic, s.hereticSubRace, m, mode);
         }},
        {"ChangeVillageOwner to a stack", false,
         [](Ids s, Map m, int mode) {
             return VisitorChangeVillageOwner(s.hereticTown, s.humanStack, s.humanSubRace, m, mode);
         }},
        {"ChangePreviousOwner add", true,
         [](Ids s, Map m, int mode) {
             // The flag chooses between adding (true) and removing (false). Adding the human
             // player passes for the empty town but is refused for the town that lists that player
             // already, from which removing passes.
             return VisitorChangePreviousOwner(s.emptyTown, s.human, true, m, mode);
         }},
        {"ChangePreviousOwner remove", true,
         [](Ids s, Map m, int mode) { return VisitorChangePreviousOwner(s.taken, s.human, false, m, mode); }},
        {"ChangePreviousOwner add again", false,
         [](Ids s, Map m, int mode) { return VisitorChangePreviousOwner(s.taken, s.human, true, m, mode); }},
        {"SetCityRiot", true,
         [](Ids s, Map m, int mode) {
             // The end of a riot has to lie after the current turn. On turn 1, for instance, this
             // asks for turn 4 and passes, while the next row asks for turn 1 and is refused. The
             // third row asks for turn 4 again, but for a town already in riot.
             return VisitorSetCityRiot(s.emptyTown, ModeZeroTurn(m) + 3, m, mode);
         }},
        {"SetCityRiot ending now", false,
         [](Ids s, Map m, int mode) { return VisitorSetCityRiot(s.emptyTown, ModeZeroTurn(m), m, mode); }},
        {"SetCityRiot in riot", false,
         [](Ids s, Map m, int mode) {
             return VisitorSetCityRiot(s.hereticTown, ModeZeroTurn(m) + 3, m, mode);
         }},
        {"RemoveCityRiot", true,
         [](Ids s, Map m, int mode) { return VisitorRemoveCityRiot(s.hereticTown, m, mode); }},
        {"RemoveCityRiot of no riot", false,
         [](Ids s, Map m, int mode) { return VisitorRemoveCityRiot(s.emptyTown, m, mode); }},
    };
}

// Stack templates and destroyed stacks.
std::vector<ModeZeroRow> StackRecordModeZeroRows() {
    return {
        {"ChangeStackTemplateOrder", true,
         [](Ids s, Map m, int mode) {
             return VisitorChangeStackTemplateOrder(s.muster, LOrderCategory::L_STAND, CNorvastID(), m, mode);
         }},
        {"ChangeStackTemplateOrder attack", true,
         [](Ids s, Map m, int mode) {
             // The template belongs to the heretics and the target to the human player, so the
             // attack is allowed. The next row keeps the target and takes the human template,
             // whose own sub-race the stack belongs to, and is refused.
             return VisitorChangeStackTemplateOrder(s.raiders, LOrderCategory::L_ATTACK_STACK, s.humanStack,
                                                    m, mode);
         }},
        {"ChangeStackTemplateOrder attack its own sub-race", false,
         [](Ids s, Map m, int mode) {
             return VisitorChangeStackTemplateOrder(s.muster, LOrderCategory::L_ATTACK_STACK, s.humanStack, m,
                                                    mode);
         }},
        {"ChangeStackTemplateOrder of a stack", false,
         [](Ids s, Map m, int mode) {
             return VisitorChangeStackTemplateOrder(s.humanStack, LOrderCategory::L_STAND, CNorvastID(), m,
                                                    mode);
         }},
        {"CreateStackDestroyed", true,
         [](Ids s, Map m, int mode) {
             // The record takes the destroyed stack, the player who destroyed it and the template
             // it came from. The empty template means none. The stack is still on the map when the
             // check runs, and it must still be there afterwards.
             return VisitorCreateStackDestroyed(s.neutralStack, s.human, CNorvastID(), m, mode);
         }},
        {"CreateStackDestroyed from a template", true,
         [](Ids s, Map m, int mode) {
             return VisitorCreateStackDestroyed(s.neutralStack, s.human, s.raiders, m, mode);
         }},
        {"CreateStackDestroyed of a unit", false,
         [](Ids s, Map m, int mode) {
             return VisitorCreateStackDestroyed(s.humanLeader, s.human, CNorvastID(), m, mode);
         }},
        {"CreateStackDestroyed killed by a stack", false,
         [](Ids s, Map m, int mode) {
             return VisitorCreateStackDestroyed(s.neutralStack, s.humanStack, CNorvastID(), m, mode);
         }},
    };
}

// Every row: a group of wrappers is a function above and a line here.
// The modifier a spell or potion puts on a unit; the empty identifier when it has none.
CNorvastID ModeZeroModifier(const char* origin) {
    // The lookup gives a null pointer when the record has no modifier, and dereferencing that
    // would crash before the visitor was reached. The empty identifier stands for it instead. The
    // spell rows need a record that does have a modifier.
    const CNorvastID* modifier = GetEffectModifier(ModeZeroGid(origin));
    return modifier ? *modifier : CNorvastID();
}

// Sites; a site of another kind is refused like any other object.
std::vector<ModeZeroRow> SiteModeZeroRows() {
    // The four sites have one identifier type and different classes. Calls sent to the wrong site,
    // such as the mage's visitor on the merchant, therefore test the class of the object, which
    // the identifier alone cannot show.
    return {
        {"SiteAddVisiter", true,
         [](Ids s, Map m, int mode) { return VisitorSiteAddVisiter(s.trainer, s.human, m, mode); }},
        {"SiteAddVisiter a visitor again", true,
         [](Ids s, Map m, int mode) { return VisitorSiteAddVisiter(s.merchant, s.human, m, mode); }},
        {"MageDelSpell", true,
         [](Ids s, Map m, int mode) {
             return VisitorMageDelSpell(s.tower, ModeZeroGid("G000SS0002"), m, mode);
         }},
        {"MageDelSpell sold", false,
         [](Ids s, Map m, int mode) {
             return VisitorMageDelSpell(s.tower, ModeZeroGid("G000SS0005"), m, mode);
         }},
        {"MageDelSpell on the merchant", false,
         [](Ids s, Map m, int mode) {
             return VisitorMageDelSpell(s.merchant, ModeZeroGid("G000SS0002"), m, mode);
         }},
        {"MerchantAddItem", true,
         [](Ids s, Map m, int mode) {
             // Two pieces of G000IG0001 are accepted and none is refused. The camp refuses the
             // very item the merchant takes, so that refusal comes from the site.
             return VisitorMerchantAddItem(s.merchant, ModeZeroGid("G000IG0001"), 2, m, mode);
         }},
        {"MerchantAddItem no piece", false,
         [](Ids s, Map m, int mode) {
             return VisitorMerchantAddItem(s.merchant, ModeZeroGid("G000IG0001"), 0, m, mode);
         }},
        {"MerchantAddItem a valuable", false,
         [](Ids s, Map m, int mode) {
             return VisitorMerchantAddItem(s.merchant, ModeZeroGid("G000IG0010"), 1, m, mode);
         }},
        {"MerchantAddItem at the camp", false,
         [](Ids s, Map m, int mode) {
             return VisitorMerchantAddItem(s.camp, ModeZeroGid("G000IG0001"), 1, m, mode);
         }},
        {"MerchantDelItem", true,
         [](Ids s, Map m, int mode) {
             // The merchant has to stock G000IG000d and must not stock G000IG0009. A change to the
             // goods in the sample has to keep both true, and must leave this merchant with goods,
             // as that is how it is found.
             return VisitorMerchantDelItem(s.merchant, ModeZeroGid("G000IG000d"), m, mode);
         }},
        {"MerchantDelItem not sold", false,
         [](Ids s, Map m, int mode) {
             return VisitorMerchantDelItem(s.merchant, ModeZeroGid("G000IG0009"), m, mode);
         }},
        {"MerchantDelItem at the trainer", false,
         [](Ids s, Map m, int mode) {
             return VisitorMerchantDelItem(s.trainer, ModeZeroGid("G000IG000d"), m, mode);
         }},
        {"MercDelUnit", true,
         [](Ids s, Map m, int mode) {
             return VisitorMercDelUnit(s.camp, ModeZeroGid("G000UU0063"), m, mode);
         }},
        {"MercDelUnit not offered", false,
         [](Ids s, Map m, int mode) {
             return VisitorMercDelUnit(s.camp, ModeZeroGid("G000UU0020"), m, mode);
         }},
        {"MercDelUnit at the tower", false,
         [](Ids s, Map m, int mode) {
             return VisitorMercDelUnit(s.tower, ModeZeroGid("G000UU0063"), m, mode);
         }},
    };
}

// Spell effects and casts.
std::vector<ModeZeroRow> SpellModeZeroRows() {
    return {
        {"AddSpellEffect", true,
         [](Ids s, Map m, int mode) {
             // In the sample the soldier already has the effect of G000SS0005 and the big unit
             // does not. Adding therefore passes for the big unit and is refused for the soldier,
             // and deleting answers the other way round. The third row differs from this one in
             // the turn only, 1000 instead of 4.
             return VisitorAddSpellEffect(s.humanBig, ModeZeroGid("G000SS0005"), s.human,
                                          ModeZeroModifier("G000SS0005"), 4, m, mode);
         }},
        {"AddSpellEffect recorded already", false,
         [](Ids s, Map m, int mode) {
             return VisitorAddSpellEffect(s.humanSoldier, ModeZeroGid("G000SS0005"), s.human,
                                          ModeZeroModifier("G000SS0005"), 4, m, mode);
         }},
        {"AddSpellEffect turn beyond the last", false,
         [](Ids s, Map m, int mode) {
             return VisitorAddSpellEffect(s.humanBig, ModeZeroGid("G000SS0005"), s.human,
                                          ModeZeroModifier("G000SS0005"), 1000, m, mode);
         }},
        {"DelSpellEffect", true,
         [](Ids s, Map m, int mode) {
             return VisitorDelSpellEffect(s.humanSoldier, ModeZeroGid("G000SS0005"), m, mode);
         }},
        {"DelSpellEffect none recorded", false,
         [](Ids s, Map m, int mode) {
             return VisitorDelSpellEffect(s.humanBig, ModeZeroGid("G000SS0005"), m, mode);
         }},
        {"AddSpellCast", true,
         [](Ids s, Map m, int mode) {
             // Turn 5 passes and 1000 is refused for the same spell and player. The check accepts
             // G000SS0001, which the human player knows in the sample.
             return VisitorAddSpellCast(s.human, ModeZeroGid("G000SS0001"), 5, m, mode);
         }},
        {"AddSpellCast turn beyond the last", false,
         [](Ids s, Map m, int mode) {
             return VisitorAddSpellCast(s.human, ModeZeroGid("G000SS0001"), 1000, m, mode);
         }},
        {"AddWandCast", true,
         [](Ids s, Map m, int mode) { return VisitorAddWandCast(s.heretic, s.wand, 5, m, mode); }},
        {"DelCast", true, [](Ids s, Map m, int mode) { return VisitorDelCast(s.human, 3, m, mode); }},
    };
}

// Ruins and rods.
std::vector<ModeZeroRow> RuinRodModeZeroRows() {
    // The rod rows depend on fixed cells: (16, 10) has to be free, (31, 8) has to hold the
    // sample's rod, and (9, 1) has to touch a town. The last is one step diagonally from (10, 2),
    // which a stack row names as a city.
    return {
        {"ChangeRuinLootState", true,
         [](Ids s, Map m, int mode) { return VisitorChangeRuinLootState(s.ruin, s.heretic, m, mode); }},
        // The check looks at the ruin alone; the ruin refuses a second looter when applied.
        {"ChangeRuinLootState a second looter", true,
         [](Ids s, Map m, int mode) { return VisitorChangeRuinLootState(s.lootedRuin, s.human, m, mode); }},
        {"ChangeRuinLootState cleared", true,
         [](Ids s, Map m, int mode) {
             // The empty identifier is accepted as the looter and clears the one recorded, so the
             // target table marks that argument as one where empty means none.
             return VisitorChangeRuinLootState(s.lootedRuin, CNorvastID(), m, mode);
         }},
        {"RuinAddVisiter", true,
         [](Ids s, Map m, int mode) { return VisitorRuinAddVisiter(s.ruin, s.heretic, m, mode); }},
        {"CreateRod", true,
         [](Ids s, Map m, int mode) { return VisitorCreateRod(s.human, CKyPoint(16, 10), m, mode); }},
        {"CreateRod on the rod", false,
         [](Ids s, Map m, int mode) { return VisitorCreateRod(s.human, CKyPoint(31, 8), m, mode); }},
        {"CreateRod beside a town", false,
         [](Ids s, Map m, int mode) { return VisitorCreateRod(s.human, CKyPoint(9, 1), m, mode); }},
        {"DestroyRod", true, [](Ids s, Map m, int mode) { return VisitorDestroyRod(s.rod, m, mode); }},
    };
}

// The diplomacy.
std::vector<ModeZeroRow> DiplomacyModeZeroRows() {
    // The percentage has to be in range and the two players have to differ: 50 between the human
    // and heretic players passes, -1 is refused, and so is a player paired with itself.
    return {
        {"DiploCurrent", true,
         [](Ids s, Map m, int mode) {
             return VisitorDiploCurrent(s.human, s.heretic, CPercent(50), m, mode);
         }},
        {"DiploCurrent with itself", false,
         [](Ids s, Map m, int mode) { return VisitorDiploCurrent(s.human, s.human, CPercent(50), m, mode); }},
        {"DiploCurrent below 0", false,
         [](Ids s, Map m, int mode) {
             return VisitorDiploCurrent(s.human, s.heretic, CPercent(-1), m, mode);
         }},
        {"DiploPrevious", true,
         [](Ids s, Map m, int mode) {
             return VisitorDiploPrevious(s.human, s.neutral, CPercent(20), m, mode);
         }},
        {"DiploAlliance", true,
         [](Ids s, Map m, int mode) {
             return VisitorDiploAlliance(s.human, s.heretic, true, 3, false, m, mode);
         }},
        // The alliance's check takes any value; the diplomacy refuses both flags when applied.
        {"DiploAlliance both flags", true,
         [](Ids s, Map m, int mode) {
             return VisitorDiploAlliance(s.human, s.heretic, true, 3, true, m, mode);
         }},
    };
}

// Each row asks for the opposite of the event's present state. FindSampleIds sorts the events by
// that state, so the rows stay right if the sample reorders its events.
std::vector<ModeZeroRow> EventModeZeroRows() {
    return {
        {"EnableEvent off", true,
         [](Ids s, Map m, int mode) { return VisitorEnableEvent(s.enabledEvent, false, m, mode); }},
        {"EnableEvent on", true,
         [](Ids s, Map m, int mode) { return VisitorEnableEvent(s.disabledEvent, true, m, mode); }},
    };
}

// Give a new group a line in the list below; a group that is written but not listed compiles and
// is silently never run.
const std::vector<ModeZeroRow>& ModeZeroRows() {
    // Built by the lambda at the first call and kept for the rest of the run, so the reference
    // handed out stays valid. The rows hold identifiers in their lambdas as expressions and not as
    // values, so building the table needs no loaded sample.
    static const std::vector<ModeZeroRow> rows = [] {
        std::vector<ModeZeroRow> all;
        // The vector a group returns lives until its inner loop has ended, so its rows can be
        // moved out one after another. The order of this list is the order in which the rows run.
        for (std::vector<ModeZeroRow> (*group)() :
             {PlayerModeZeroRows, InfoModeZeroRows, MapModeZeroRows, ItemModeZeroRows, UnitModeZeroRows,
              GroupModeZeroRows, StackModeZeroRows, StackPlaceModeZeroRows, TreasureModeZeroRows,
              VillageModeZeroRows, StackRecordModeZeroRows, SiteModeZeroRows, SpellModeZeroRows,
              RuinRodModeZeroRows, DiplomacyModeZeroRows, EventModeZeroRows})
            for (ModeZeroRow& row : group())
                all.push_back(std::move(row));
        return all;
    }();
    return rows;
}

// One wrapper with one of its identifiers given as the row's target.
struct ModeZeroTargetRow {
    // Names the wrapper and, where it has several identifiers, the argument under test. The target
    // itself is traced separately, so a failure tells both the row and the identifier it was
    // given.
    const char* name;
    // The identifier types the target may have; every other object of the sample is of another class.
    std::vector<int> types;
    // The lambda puts the target in one argument and fills the others from `s`. Those others
    // should pass on their own, because a refusal they cause would hide a target that is wrongly
    // accepted.
    bool (*run)(const CNorvastID& target, Ids s, Map map, int mode);
    // The empty identifier is a valid argument ("none") and is not given.
    bool emptyMeansNone = false;
};

// Adding a row: one line in the group of its wrappers {"<wrapper> <argument>", {<accepted id
// types>}, [](Target t, Ids s, Map m, int mode) { return Visitor...(t, <other arguments from s>, m,
// mode); }}. The harness gives it the empty identifier, a global record, a missing identifier of each
// accepted type and one object of every other type the sample holds; each must be refused in modes 0
// and 1 and change nothing. An argument whose empty identifier means "none" gives true after its
// function. Arguments a visitor takes unchecked on purpose (the spy a player drops, a building type the
// global data lacks) have no row.
using Target = const CNorvastID&;
constexpr int kTargetPlayer = kIdTypePlayer;
constexpr int kTargetUnit = kIdTypeUnit;
// The holders of a unit group.
const std::vector<int> kTargetHolders = {kIdTypeStack, kIdTypeFortification, kIdTypeRuin};

// The identifier type of a global record.
int GlobalType(const char* record) {
    // The type is the same for all records of a kind, so any one of them will do: G000SS0001
    // stands here for spells in general. The harness uses the type to make a record that does not
    // exist and to leave out real records of the accepted kind.
    return ModeZeroGid(record).GetType();
}

// Players.
std::vector<ModeZeroTargetRow> PlayerTargetRows() {
    // The players' visitors with each identifier they take tested in turn. Values such as the
    // lord, the face 2 and the building G000BB0002 come from accepted rows of PlayerModeZeroRows,
    // so what remains to be refused is the target.
    return {
        {"PlayerAddKnownSpell spell",
         {GlobalType("G000SS0001")},
         [](Target t, Ids s, Map m, int mode) { return VisitorPlayerAddKnownSpell(s.human, t, 3, m, mode); }},
        {"PlayerDelCapitalBuilding building",
         {GlobalType("G000BB0001")},
         [](Target t, Ids s, Map m, int mode) {
             // The harness gives a building of the right type that does not exist. This visitor
             // refuses it because it is not among the buildings the player has.
             return VisitorPlayerDelCapitalBuilding(s.human, t, m, mode);
         }},
        {"ChangePlayerBank",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) { return VisitorChangePlayerBank(t, ModeZeroGold(), m, mode); }},
        {"ChangePlayerSpellBank",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) {
             return VisitorChangePlayerSpellBank(t, ModeZeroGold(), m, mode);
         }},
        {"ChangePlayerType",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) { return VisitorChangePlayerType(t, true, m, mode); }},
        {"PlayerAddSpy",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) { return VisitorPlayerAddSpy(t, s.heretic, m, mode); }},
        {"PlayerAddSpy spy",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) { return VisitorPlayerAddSpy(s.human, t, m, mode); }},
        {"PlayerDelSpy",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) { return VisitorPlayerDelSpy(t, s.heretic, m, mode); }},
        {"PlayerAddKnownSpell",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) {
             return VisitorPlayerAddKnownSpell(t, ModeZeroGid("G000SS0002"), 3, m, mode);
         }},
        {"PlayerChangeLord",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) {
             return VisitorPlayerChangeLord(t, LLordCategory::L_WARRIOR, m, mode);
         }},
        {"PlayerChangeBuildingConstruction",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) {
             return VisitorPlayerChangeBuildingConstruction(t, 2, m, mode);
         }},
        {"PlayerAddCapitalBuilding",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) {
             return VisitorPlayerAddCapitalBuilding(t, ModeZeroGid("G000BB0002"), 2, false, m, mode);
         }},
        {"PlayerDelCapitalBuilding",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) {
             return VisitorPlayerDelCapitalBuilding(t, ModeZeroGid("G000BB0004"), m, mode);
         }},
        {"PlayerChangeName",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) { return VisitorPlayerChangeName(t, "Aldren", m, mode); }},
        {"PlayerChangeDescription",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) {
             return VisitorPlayerChangeDescription(t, "Of the west", m, mode);
         }},
        {"PlayerChangeFace",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) { return VisitorPlayerChangeFace(t, 2, m, mode); }},
        {"PlayerBrAlliance",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) { return VisitorPlayerBrAlliance(t, 1, m, mode); }},
        {"PlayerCapturedBy",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) { return VisitorPlayerCapturedBy(t, s.human, m, mode); }},
        {"PlayerCapturedBy captor",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) { return VisitorPlayerCapturedBy(s.heretic, t, m, mode); }},
    };
}

// Items.
std::vector<ModeZeroTargetRow> ItemTargetRows() {
    // DestroyItem appears twice, once with the holder as the target and once with the item, and
    // the other argument stays the human stack or its armour. A ruin is not an accepted holder of
    // items, so the sample's ruin is one of the wrong targets.
    return {
        {"DestroyItem holder",
         {kIdTypeStack, kIdTypeFortification, kIdTypeBag},
         [](Target t, Ids s, Map m, int mode) { return VisitorDestroyItem(t, s.armour, m, mode); }},
        {"DestroyItem item",
         {kIdTypeItem},
         [](Target t, Ids s, Map m, int mode) { return VisitorDestroyItem(s.humanStack, t, m, mode); }},
        {"UnEquipItem",
         {kIdTypeStack},
         [](Target t, Ids s, Map m, int mode) { return VisitorUnEquipItem(t, s.armourSlot, m, mode); }},
    };
}

// Units.
std::vector<ModeZeroTargetRow> UnitTargetRows() {
    // Nine of these rows name a unit of the scenario or the type it turns into, and none accepts
    // both. A unit type passed as a unit, or a unit passed as a type, has to be refused.
    return {
        {"TransformUnit type",
         {GlobalType("G000UU0011")},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorTransformUnit(s.humanSoldier, t, false, m, mode);
         }},
        {"ChangeUnitHP",
         {kTargetUnit},
         [](Target t, Ids, Map m, int mode) { return VisitorChangeUnitHP(t, -5, m, mode); }},
        {"ChangeUnitXP",
         {kTargetUnit},
         [](Target t, Ids, Map m, int mode) { return VisitorChangeUnitXP(t, 5, m, mode); }},
        {"ChangeUnitName",
         {kTargetUnit},
         [](Target t, Ids, Map m, int mode) { return VisitorChangeUnitName(t, "Ser Aldric", m, mode); }},
        {"OverlayUnit",
         {kTargetUnit},
         [](Target t, Ids s, Map m, int mode) {
             // The source is a valid unit from the row's own map, so the refusal cannot come from
             // a missing source, which a row of UnitModeZeroRows covers.
             return VisitorOverlayUnit(t, GetUnit(m, s.hereticLeader), m, mode);
         }},
        {"TransformUnit",
         {kTargetUnit},
         [](Target t, Ids, Map m, int mode) {
             return VisitorTransformUnit(t, ModeZeroGid("G000UU0043"), false, m, mode);
         }},
        {"UndoTransformUnit",
         {kTargetUnit},
         [](Target t, Ids, Map m, int mode) { return VisitorUndoTransformUnit(t, m, mode); }},
        {"ReviveUnit",
         {kTargetUnit},
         [](Target t, Ids, Map m, int mode) { return VisitorReviveUnit(t, m, mode); }},
        {"ForceDynLevel",
         {kTargetUnit},
         [](Target t, Ids, Map m, int mode) { return VisitorForceDynLevel(t, m, mode); }},
    };
}

// Unit groups.
std::vector<ModeZeroTargetRow> GroupTargetRows() {
    // The accepted holders are a stack, a fortification and a ruin. A bag holds items but no unit
    // group, so it is among the wrong targets here, although the item rows accept it.
    return {
        {"AddUnitToGroup type",
         {GlobalType("G000UU0011")},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorAddUnitToGroup(t, s.emptyTown, 0, 1, false, m, mode);
         }},
        {"UpgradeUnit type",
         {GlobalType("G000UU0011")},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorUpgradeUnit(s.humanSoldier, t, s.humanStack, m, mode);
         }},
        {"RmvUnitFromGroup unit",
         {kTargetUnit},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorRmvUnitFromGroup(t, s.humanStack, false, false, m, mode);
         }},
        {"RmvUnitFromGroup holder", kTargetHolders,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorRmvUnitFromGroup(s.humanSoldier, t, false, false, m, mode);
         }},
        {"ReOrderGroup", kTargetHolders,
         [](Target t, Ids s, Map m, int mode) {
             CNorvastID places[CVisitorReOrderGroup::kPlaceCount];
             // The places are read from the human stack and not from the target. Reading them from
             // a wrong target would fail first, the && would stop there, and the visitor would
             // never be asked.
             return ModeZeroPlaces(m, s.humanStack, places) && VisitorReOrderGroup(t, places, m, mode);
         }},
        {"AddUnitToGroup holder", kTargetHolders,
         [](Target t, Ids, Map m, int mode) {
             return VisitorAddUnitToGroup(ModeZeroGid("G000UU0020"), t, 0, 1, false, m, mode);
         }},
        {"ExtractUnitFromGroup holder", kTargetHolders,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorExtractUnitFromGroup(t, s.humanSoldier, m, mode);
         }},
        {"ExtractUnitFromGroup unit",
         {kTargetUnit},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorExtractUnitFromGroup(s.humanStack, t, m, mode);
         }},
        {"ReinsertUnitIntoGroup holder", kTargetHolders,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorReinsertUnitIntoGroup(t, s.humanSoldier, 0, m, mode);
         }},
        {"ReinsertUnitIntoGroup unit",
         {kTargetUnit},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorReinsertUnitIntoGroup(s.humanStack, t, 0, m, mode);
         }},
        {"SwapUnitPosition holder A", kTargetHolders,
         [](Target t, Ids s, Map m, int mode) {
             // Only one side of the swap is the target. The other is the capital with the archer's
             // real place, so that side is in order, and the next row turns the two sides round.
             return VisitorSwapUnitPosition(0, t, PlaceOf(m, s.capital, s.capitalArcher), s.capital, m, mode);
         }},
        {"SwapUnitPosition holder B", kTargetHolders,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorSwapUnitPosition(PlaceOf(m, s.humanStack, s.humanSoldier), s.humanStack, 0, t, m,
                                            mode);
         }},
        {"UpgradeUnit unit",
         {kTargetUnit},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorUpgradeUnit(t, ModeZeroGid("G000UU0021"), s.humanStack, m, mode);
         }},
        {"UpgradeUnit holder", kTargetHolders,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorUpgradeUnit(s.humanSoldier, ModeZeroGid("G000UU0021"), t, m, mode);
         }},
        {"ForceUnitMax", kTargetHolders,
         [](Target t, Ids, Map m, int mode) { return VisitorForceUnitMax(t, 4, m, mode); }},
    };
}

// Stacks.
std::vector<ModeZeroTargetRow> StackTargetRows() {
    // Shared by the many rows whose target is a stack. Each row copies it, so the rows do not
    // depend on this local after the function returns.
    const std::vector<int> stack = {kIdTypeStack};
    return {
        {"ChangeStackMoveAllowance", stack,
         [](Target t, Ids, Map m, int mode) { return VisitorChangeStackMoveAllowance(t, 3, m, mode); }},
        {"ChangeStackOwner", stack,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorChangeStackOwner(t, s.human, s.humanSubRace, m, mode);
         }},
        {"ChangeStackOwner owner",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorChangeStackOwner(s.hereticStack, t, s.humanSubRace, m, mode);
         }},
        {"ChangeStackOwner sub-race",
         {kIdTypeSubRace},
         [](Target t, Ids s, Map m, int mode) {
             // Marked true after the function because the empty sub-race is an accepted argument.
             // The harness then leaves the empty identifier out, and would otherwise report its
             // acceptance as a failure.
             return VisitorChangeStackOwner(s.hereticStack, s.human, t, m, mode);
         },
         true},
        {"ChangeStackOrder", stack,
         [](Target t, Ids, Map m, int mode) {
             return VisitorChangeStackOrder(t, LOrderCategory::L_STAND, CNorvastID(), false, m, mode);
         }},
        {"ChangeStackOrder attack target", stack,
         [](Target t, Ids s, Map m, int mode) {
             // The kind of target follows from the order: an attack needs a stack, securing a city
             // needs a fortification and moving to a location needs a location. The three rows
             // give the same stack each order with all the other types of object.
             return VisitorChangeStackOrder(s.humanStack, LOrderCategory::L_ATTACK_STACK, t, false, m, mode);
         }},
        {"ChangeStackOrder secure target",
         {kIdTypeFortification},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorChangeStackOrder(s.humanStack, LOrderCategory::L_SECURE_CITY, t, false, m, mode);
         }},
        {"ChangeStackOrder location target",
         {kIdTypeLocation},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorChangeStackOrder(s.humanStack, LOrderCategory::L_MOVE_TO_LOCATION, t, false, m,
                                            mode);
         }},
        {"InvisibleStack", stack,
         [](Target t, Ids, Map m, int mode) { return VisitorInvisibleStack(t, true, m, mode); }},
        {"LeaderUpgrade", stack,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorLeaderUpgrade(t, s.humanUpgrade, true, m, mode);
         }},
        {"LeaderUpgrade modifier",
         {GlobalType("G000UM0001")},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorLeaderUpgrade(s.humanStack, t, true, m, mode);
         }},
        {"LeaderUpgradeCount", stack,
         [](Target t, Ids, Map m, int mode) { return VisitorLeaderUpgradeCount(t, 1, m, mode); }},
        {"ChangeStackCreationLevel", stack,
         [](Target t, Ids, Map m, int mode) { return VisitorChangeStackCreationLevel(t, 5, m, mode); }},
        {"IncrementStackBattleNumber", stack,
         [](Target t, Ids, Map m, int mode) { return VisitorIncrementStackBattleNumber(t, m, mode); }},
        {"SetStackBattleNumber", stack,
         [](Target t, Ids, Map m, int mode) { return VisitorSetStackBattleNumber(t, 4, m, mode); }},
        {"SetStackSrcTemplate", stack,
         [](Target t, Ids, Map m, int mode) { return VisitorSetStackSrcTemplate(t, CNorvastID(), m, mode); }},
        {"SetStackSrcTemplate template",
         {kIdTypeStackTemplate},
         [](Target t, Ids s, Map m, int mode) {
             // Any real object that is not a template has to be refused, while the empty
             // identifier means no template and is left out.
             return VisitorSetStackSrcTemplate(s.hereticStack, t, m, mode);
         },
         true},
        {"CreateStack leader type",
         {GlobalType("G000UU0011")},
         [](Target t, Ids s, Map m, int mode) { return VisitorCreateStack(t, s.freeCell, 1, m, mode); }},
        {"CreateStackInside",
         {kIdTypeFortification},
         [](Target t, Ids, Map m, int mode) {
             return VisitorCreateStackInside(ModeZeroGid("G000UU0011"), t, 1, m, mode);
         }},
        {"CreateStackInside leader type",
         {GlobalType("G000UU0011")},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorCreateStackInside(t, s.emptyTown, 1, m, mode);
         }},
        {"MoveStack", stack,
         [](Target t, Ids s, Map m, int mode) { return VisitorMoveStack(t, s.besideHeretic, m, mode); }},
        {"ChangeStackLeader", stack,
         [](Target t, Ids, Map m, int mode) {
             return VisitorChangeStackLeader(t, ModeZeroGid("G000UU0011"), m, mode);
         }},
        {"ChangeStackLeader leader type",
         {GlobalType("G000UU0011")},
         [](Target t, Ids s, Map m, int mode) { return VisitorChangeStackLeader(s.humanStack, t, m, mode); }},
        {"EnterFortification", stack,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorEnterFortification(t, s.hereticTown, m, mode);
         }},
        {"EnterFortification fortification",
         {kIdTypeFortification},
         [](Target t, Ids s, Map m, int mode) {
             // Here the fortification is the target and the heretic stack is the fixed argument.
             // That stack stands in the field and may enter a city, as the accepted row with the
             // heretic capital shows.
             return VisitorEnterFortification(s.hereticStack, t, m, mode);
         }},
        {"ExitFortification", stack,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorExitFortification(t, s.besideCapital, m, mode);
         }},
        {"EraseStack", stack, [](Target t, Ids, Map m, int mode) { return VisitorEraseStack(t, m, mode); }},
        {"KillStack", stack,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorKillStack(t, s.humanStack, s.human, 2, 1, 1, m, mode);
         }},
        {"KillStack killer",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) {
             // A stack may be destroyed without a player being named, so the empty identifier is
             // left out. An identifier that is not empty still has to be an existing player.
             return VisitorKillStack(s.hereticStack, s.humanStack, t, 2, 1, 1, m, mode);
         },
         true},
    };
}

// Items, bags, landmarks and talismans.
std::vector<ModeZeroTargetRow> TreasureTargetRows() {
    // Differs from kTargetHolders: items can be held by a bag but not by a ruin, units by a ruin
    // but not by a bag. Using the wrong list would either skip a wrong target or expect an
    // accepted type to fail.
    const std::vector<int> holders = {kIdTypeStack, kIdTypeFortification, kIdTypeBag};
    return {
        {"CreateItem holder", holders,
         [](Target t, Ids, Map m, int mode) {
             return VisitorCreateItem(t, ModeZeroGid("G000IG0009"), m, mode);
         }},
        {"CreateItem type",
         {GlobalType("G000IG0009")},
         [](Target t, Ids s, Map m, int mode) { return VisitorCreateItem(s.humanStack, t, m, mode); }},
        {"ExchangeItem from", holders,
         [](Target t, Ids s, Map m, int mode) {
             // ExchangeItem takes three identifiers, and each has its own row. The fixed ones are
             // the human stack, its talisman and the capital, a combination the check accepts in
             // TreasureModeZeroRows.
             return VisitorExchangeItem(t, s.capital, s.humanTalisman, m, mode);
         }},
        {"ExchangeItem to", holders,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorExchangeItem(s.humanStack, t, s.humanTalisman, m, mode);
         }},
        {"ExchangeItem item",
         {kIdTypeItem},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorExchangeItem(s.humanStack, s.capital, t, m, mode);
         }},
        {"EquipItem",
         {kIdTypeStack},
         [](Target t, Ids s, Map m, int mode) { return VisitorEquipItem(t, s.hereticTalisman, 0, m, mode); }},
        {"EquipItem item",
         {kIdTypeItem},
         [](Target t, Ids s, Map m, int mode) { return VisitorEquipItem(s.hereticStack, t, 0, m, mode); }},
        {"RmvTalismanCharge",
         {kIdTypeItem},
         [](Target t, Ids, Map m, int mode) { return VisitorRmvTalismanCharge(t, m, mode); }},
        {"SetTalismanCharge",
         {kIdTypeItem},
         [](Target t, Ids, Map m, int mode) { return VisitorSetTalismanCharge(t, 2, m, mode); }},
        {"EraseLandmark",
         {kIdTypeLandmark},
         [](Target t, Ids, Map m, int mode) { return VisitorEraseLandmark(t, m, mode); }},
        {"EraseBag",
         {kIdTypeBag},
         [](Target t, Ids, Map m, int mode) { return VisitorEraseBag(t, m, mode); }},
    };
}

// Villages, capitals, stack templates and destroyed stacks.
std::vector<ModeZeroTargetRow> VillageTargetRows() {
    // Local for the same reason as the list of stack types above: several rows share it, and each
    // keeps a copy.
    const std::vector<int> fortification = {kIdTypeFortification};
    return {
        {"ChangeVillageSize", fortification,
         [](Target t, Ids, Map m, int mode) { return VisitorChangeVillageSize(t, 3, 2, m, mode); }},
        {"ChangeVillageOwner", fortification,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorChangeVillageOwner(t, s.human, s.humanSubRace, m, mode);
         }},
        {"ChangeVillageOwner owner",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorChangeVillageOwner(s.hereticTown, t, s.humanSubRace, m, mode);
         }},
        {"ChangeVillageOwner sub-race",
         {kIdTypeSubRace},
         [](Target t, Ids s, Map m, int mode) {
             // The sub-race may be empty, as it may in ChangeStackOwner, so this row also carries
             // the mark. The new owner in the row before may not, and gets the empty identifier as
             // a target.
             return VisitorChangeVillageOwner(s.hereticTown, s.human, t, m, mode);
         },
         true},
        {"ChangePreviousOwner", fortification,
         [](Target t, Ids s, Map m, int mode) {
             return VisitorChangePreviousOwner(t, s.human, true, m, mode);
         }},
        {"ChangePreviousOwner player",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorChangePreviousOwner(s.emptyTown, t, true, m, mode);
         }},
        {"SetCityRiot", fortification,
         [](Target t, Ids, Map m, int mode) { return VisitorSetCityRiot(t, ModeZeroTurn(m) + 3, m, mode); }},
        {"RemoveCityRiot", fortification,
         [](Target t, Ids, Map m, int mode) { return VisitorRemoveCityRiot(t, m, mode); }},
        {"ChangeStackTemplateOrder",
         {kIdTypeStackTemplate},
         [](Target t, Ids, Map m, int mode) {
             return VisitorChangeStackTemplateOrder(t, LOrderCategory::L_STAND, CNorvastID(), m, mode);
         }},
        {"ChangeStackTemplateOrder attack target",
         {kIdTypeStack},
         [](Target t, Ids s, Map m, int mode) {
             // The heretic template may attack the human stack, so the order itself is allowed and
             // the target is what gets refused. The next row does the same for the order that
             // needs a fortification.
             return VisitorChangeStackTemplateOrder(s.raiders, LOrderCategory::L_ATTACK_STACK, t, m, mode);
         }},
        {"ChangeStackTemplateOrder secure target",
         {kIdTypeFortification},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorChangeStackTemplateOrder(s.raiders, LOrderCategory::L_SECURE_CITY, t, m, mode);
         }},
        {"CreateStackDestroyed killer",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) {
             // Both the killer and the template may be empty here, so this row and the next carry
             // the mark. The destroyed stack itself is tested with a unit in
             // StackRecordModeZeroRows.
             return VisitorCreateStackDestroyed(s.neutralStack, t, CNorvastID(), m, mode);
         },
         true},
        {"CreateStackDestroyed template",
         {kIdTypeStackTemplate},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorCreateStackDestroyed(s.neutralStack, s.human, t, m, mode);
         },
         true},
    };
}

// Sites, spell effects and casts, ruins, rods and the diplomacy.
std::vector<ModeZeroTargetRow> SiteTargetRows() {
    // The harness leaves out real objects of an accepted type, so no real site reaches a row that
    // accepts sites. A site of the wrong class, such as the merchant for the mage's visitor, is
    // tested in SiteModeZeroRows instead.
    return {
        {"SiteAddVisiter site",
         {kIdTypeSite},
         [](Target t, Ids s, Map m, int mode) { return VisitorSiteAddVisiter(t, s.human, m, mode); }},
        {"SiteAddVisiter player",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) { return VisitorSiteAddVisiter(s.trainer, t, m, mode); }},
        {"MageDelSpell tower",
         {kIdTypeSite},
         [](Target t, Ids, Map m, int mode) {
             return VisitorMageDelSpell(t, ModeZeroGid("G000SS0002"), m, mode);
         }},
        {"MerchantAddItem merchant",
         {kIdTypeSite},
         [](Target t, Ids, Map m, int mode) {
             return VisitorMerchantAddItem(t, ModeZeroGid("G000IG0001"), 1, m, mode);
         }},
        {"MerchantAddItem item type",
         {GlobalType("G000IG0001")},
         [](Target t, Ids s, Map m, int mode) { return VisitorMerchantAddItem(s.merchant, t, 1, m, mode); }},
        {"MerchantDelItem merchant",
         {kIdTypeSite},
         [](Target t, Ids, Map m, int mode) {
             return VisitorMerchantDelItem(t, ModeZeroGid("G000IG000d"), m, mode);
         }},
        {"MercDelUnit camp",
         {kIdTypeSite},
         [](Target t, Ids, Map m, int mode) {
             return VisitorMercDelUnit(t, ModeZeroGid("G000UU0063"), m, mode);
         }},
        {"AddSpellEffect unit",
         {kTargetUnit},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorAddSpellEffect(t, ModeZeroGid("G000SS0005"), s.human,
                                          ModeZeroModifier("G000SS0005"), 4, m, mode);
         }},
        {"AddSpellEffect origin",
         {GlobalType("G000SS0005"), GlobalType("G000IG000b")},
         [](Target t, Ids s, Map m, int mode) {
             // The origin may be a spell or an item, so two types are accepted and two sets of
             // missing identifiers are made. The modifier stays that of the spell, whatever the
             // target is.
             return VisitorAddSpellEffect(s.humanBig, t, s.human, ModeZeroModifier("G000SS0005"), 4, m, mode);
         }},
        {"AddSpellEffect caster",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) {
             // An effect may have no caster, so the empty identifier is not given. Other wrong
             // casters have to be refused although the unit, the spell, its modifier and the turn
             // are those of an accepted row.
             return VisitorAddSpellEffect(s.humanBig, ModeZeroGid("G000SS0005"), t,
                                          ModeZeroModifier("G000SS0005"), 4, m, mode);
         },
         true},
        {"AddSpellCast player",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) {
             return VisitorAddSpellCast(t, ModeZeroGid("G000SS0001"), 5, m, mode);
         }},
        {"AddSpellCast spell",
         {GlobalType("G000SS0001")},
         [](Target t, Ids s, Map m, int mode) { return VisitorAddSpellCast(s.human, t, 5, m, mode); }},
        {"AddWandCast player",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) { return VisitorAddWandCast(t, s.wand, 5, m, mode); }},
        {"AddWandCast item",
         {kIdTypeItem},
         [](Target t, Ids s, Map m, int mode) { return VisitorAddWandCast(s.heretic, t, 5, m, mode); }},
        {"DelCast player",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) { return VisitorDelCast(t, 3, m, mode); }},
        {"ChangeRuinLootState ruin",
         {kIdTypeRuin},
         [](Target t, Ids s, Map m, int mode) { return VisitorChangeRuinLootState(t, s.heretic, m, mode); }},
        {"ChangeRuinLootState looter",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) { return VisitorChangeRuinLootState(s.ruin, t, m, mode); },
         true},
        {"RuinAddVisiter ruin",
         {kIdTypeRuin},
         [](Target t, Ids s, Map m, int mode) { return VisitorRuinAddVisiter(t, s.heretic, m, mode); }},
        {"RuinAddVisiter player",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) { return VisitorRuinAddVisiter(s.ruin, t, m, mode); }},
        {"CreateRod owner",
         {kTargetPlayer},
         [](Target t, Ids, Map m, int mode) { return VisitorCreateRod(t, CKyPoint(16, 10), m, mode); }},
        {"DestroyRod",
         {kIdTypeRod},
         [](Target t, Ids, Map m, int mode) { return VisitorDestroyRod(t, m, mode); }},
        {"DiploCurrent first player",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorDiploCurrent(t, s.heretic, CPercent(50), m, mode);
         }},
        {"DiploPrevious second player",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorDiploPrevious(s.human, t, CPercent(20), m, mode);
         }},
        {"DiploAlliance first player",
         {kTargetPlayer},
         [](Target t, Ids s, Map m, int mode) {
             return VisitorDiploAlliance(t, s.heretic, true, 3, false, m, mode);
         }},
        {"EnableEvent",
         {kIdTypeEvent},
         [](Target t, Ids, Map m, int mode) { return VisitorEnableEvent(t, false, m, mode); }},
    };
}

// Put together in the same way as the table of ModeZeroRows. The groups differ in number because
// some functions here cover several of the groups there: SiteTargetRows, for instance, also holds
// spells, ruins, rods, the diplomacy and events.
const std::vector<ModeZeroTargetRow>& ModeZeroTargetRows() {
    static const std::vector<ModeZeroTargetRow> rows = [] {
        std::vector<ModeZeroTargetRow> all;
        for (std::vector<ModeZeroTargetRow> (*group)() :
             {PlayerTargetRows, ItemTargetRows, UnitTargetRows, GroupTargetRows, StackTargetRows,
              TreasureTargetRows, VillageTargetRows, SiteTargetRows})
            for (ModeZeroTargetRow& row : group())
                all.push_back(std::move(row));
        return all;
    }();
    return rows;
}

// The sample built and saved once for the suite; each row runs on a fresh load of that file.
class VisitorModeZeroTest : public SampleFileFixture {
protected:
    // Hides the base class's function of the same name, so it has to call that one itself; the
    // sample file is made there. If that reports an error, the function stops and leaves the error
    // as it is, since there would be no file to load.
    static void SetUpTestSuite() {
        SampleFileFixture::SetUpTestSuite();
        if (!s_setUpError.empty()) return;
        // The baseline is the save of a loaded sample, as every row's map is one; the summary's
        // random state is kept so that every save writes the same one.
        GetRandomState(&s_randomIndex, s_randomWords);
        std::string error;
        std::unique_ptr<CNorvastScenarioMap> loaded = LoadSample(error);
        // The || stops at the first step that fails, so `error` holds that step's text: loading,
        // finding the objects or saving. The ids and the baseline come from one loaded map, which
        // shows that a save after the search is still the plain save.
        if (!loaded || !FindSampleIds(*loaded, s_ids, error) || !Save(*loaded, s_baseline, error))
            s_setUpError = "the loaded sample: " + error;
    }

    // Sets the random state back before every write. The file contains something drawn from it, so
    // without this two saves of an unchanged map would differ and each row would fail. The file is
    // overwritten by each save and read back at once, and `bytes` stays untouched if the write
    // fails.
    static bool Save(CNorvastScenarioMap& map, std::vector<uint8_t>& bytes, std::string& error) {
        SetRandomState(s_randomIndex, s_randomWords);
        const std::string path = Dir() / "saved.sg";
        if (!WriteScenarioFile(map, path, error)) return false;
        bytes = kytest::ReadBytes(path);
        return true;
    }

    // A fresh map with its identifier counters.
    struct Fresh {
        // The counters are taken straight after loading, before any visitor runs. A visitor that
        // draws a new identifier and then refuses leaves no object behind, but its counter has
        // moved, and comparing with this copy shows it.
        std::unique_ptr<CNorvastScenarioMap> map;
        int32_t counters[CNorvastID::kTypeCount] = {};
    };
    static Fresh LoadFresh() {
        Fresh fresh;
        std::string error;
        fresh.map = LoadSample(error);
        // Uses EXPECT and not ASSERT, because the ASSERT macros of GoogleTest return without a
        // value and so work only in functions returning void. The callers therefore test the map
        // again with ASSERT_NE before they use it.
        EXPECT_NE(fresh.map, nullptr) << error;
        if (fresh.map)
            for (int type = 0; type < CNorvastID::kTypeCount; ++type)
                fresh.counters[type] = fresh.map->GetIdCounter(type);
        return fresh;
    }
    // The counters as they were, nothing added, changed or erased; the changes are reset for the
    // next run on the same map.
    static void ExpectNoChange(const Fresh& fresh) {
        // The map must not be null, which the callers have checked. The function may be called
        // several times on one map, since the counters are compared with those at loading and the
        // change sets are emptied at the end.
        CNorvastScenarioMap& map = *fresh.map;
        for (int type = 0; type < CNorvastID::kTypeCount; ++type)
            EXPECT_EQ(map.GetIdCounter(type), fresh.counters[type]) << "counter of type " << type;
        // Each stray identifier becomes a failure of its own, so the output names the objects
        // touched. The changed set also catches a check that fetched an object for change and then
        // altered nothing.
        for (const CNorvastID& id : map.GetAddedSet())
            ADD_FAILURE() << "added " << ModeZeroIdText(id);
        for (const CNorvastID& id : map.GetErasedSet())
            ADD_FAILURE() << "erased " << ModeZeroIdText(id);
        for (const CNorvastID& id : map.GetChangedSet())
            ADD_FAILURE() << "changed " << ModeZeroIdText(id);
        // Empties the sets, so that what one run did is not reported again for the next. Counters
        // and objects are not put back: a counter that has moved is reported by later calls on the
        // same map too.
        map.ResetChanges();
    }
    // Completes ExpectNoChange: an object altered without being fetched for change appears in no
    // set, but its bytes in the saved file differ. Saving costs more than reading the sets, so it
    // is done once per row at the end.
    static void ExpectSavedAsBefore(CNorvastScenarioMap& map) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Save(map, bytes, error)) << error;
        EXPECT_EQ(bytes.size(), s_baseline.size());
        // This form of std::mismatch takes both ends and stops at the shorter range. If the save
        // has 100 bytes that all match a baseline of 120, `first` is at its end but `second` is
        // not, the test fails and the message names byte 100.
        const auto differ = std::mismatch(bytes.begin(), bytes.end(), s_baseline.begin(), s_baseline.end());
        EXPECT_TRUE(differ.first == bytes.end() && differ.second == s_baseline.end())
            << "the save differs from byte " << (differ.first - bytes.begin());
    }

    void CheckEveryRow();
    void CheckEveryTargetRow();

    // Static because SetUpTestSuite fills them once, before any test object exists. The tests read
    // them and do not write them, so the order of the tests does not matter.
    static SampleIds s_ids;
    static std::vector<uint8_t> s_baseline;
    static uint32_t s_randomIndex;
    static uint32_t s_randomWords[kR250Words];
};

SampleIds VisitorModeZeroTest::s_ids;
std::vector<uint8_t> VisitorModeZeroTest::s_baseline;
uint32_t VisitorModeZeroTest::s_randomIndex = 0;
uint32_t VisitorModeZeroTest::s_randomWords[kR250Words] = {};

// Loads a new map for each row, so a row that does change something cannot disturb the next. If a
// load fails, ASSERT_NE leaves the function and the remaining rows are not run, as they would all
// load the same file.
void VisitorModeZeroTest::CheckEveryRow() {
    for (const ModeZeroRow& row : ModeZeroRows()) {
        SCOPED_TRACE(row.name);
        Fresh fresh = LoadFresh();
        ASSERT_NE(fresh.map, nullptr);
        // Rows compare with their expected answer, so a check that refuses what it should accept
        // is reported as well as the opposite. The map has to be unchanged in both cases.
        EXPECT_EQ(row.run(s_ids, fresh.map.get(), kVisitorCheck), row.answer) << "mode 0";
        ExpectNoChange(fresh);
        // Accepted rows are not applied, because an application that succeeds is meant to change
        // the map. For a refused row, mode 1 has to repeat the check's refusal before it touches
        // anything.
        if (!row.answer) {
            EXPECT_FALSE(row.run(s_ids, fresh.map.get(), kVisitorApply)) << "mode 1";
            ExpectNoChange(fresh);
        }
        ExpectSavedAsBefore(*fresh.map);
    }
}

// Makes the list of wrong targets for each row and runs them all in both modes. For a row that
// accepts stacks alone, the list is the empty identifier, a unit type, two missing stacks and one
// object of each other type in the sample.
void VisitorModeZeroTest::CheckEveryTargetRow() {
    // The scenario's own number goes into the made-up identifiers, so that they look as if they
    // belonged to this map and only their object is missing.
    const int number = CSampleScenarioBuilder::SampleScenarioId().GetNumber();
    for (const ModeZeroTargetRow& row : ModeZeroTargetRows()) {
        SCOPED_TRACE(row.name);
        const CNorvastID record = ModeZeroGid("G000UU0011");
        std::vector<CNorvastID> targets;
        if (!row.emptyMeansNone) targets.push_back(CNorvastID());
        // The global record is a unit type. Rows that accept that type, such as TransformUnit
        // type, must not get it, since it could be a perfectly good argument there.
        if (std::find(row.types.begin(), row.types.end(), record.GetType()) == row.types.end())
            targets.push_back(record);
        for (int type : row.types) {
            // Two identifiers are made per accepted type, one in the scenario's category and one
            // in that of global records, because a row's type may belong to either. A row with the
            // three unit holders so gets six. The number 0xfff0 has to stay unused in the sample
            // and in the global data.
            targets.push_back(CNorvastID::FromParts(kIdCategoryScenario, number, type, 0xfff0));
            targets.push_back(CNorvastID::FromParts(record.GetCategory(), 0, type, 0xfff0));
        }
        // Real objects are taken of the types the row does not accept. Those of an accepted type
        // are left out, since the visitor may rightly take them, and that would change the map.
        for (const CNorvastID& id : s_ids.oneOfEachType)
            if (std::find(row.types.begin(), row.types.end(), id.GetType()) == row.types.end())
                targets.push_back(id);

        // One map serves all targets of the row, unlike one per run, which would mean a load for
        // each of dozens of targets. This works because no run may change it, and ExpectNoChange
        // checks that after each one.
        Fresh fresh = LoadFresh();
        ASSERT_NE(fresh.map, nullptr);
        for (const CNorvastID& target : targets) {
            SCOPED_TRACE(ModeZeroIdText(target));
            // Runs the check first and then the application on the same map. Mode 1 is asked even
            // if mode 0 wrongly accepted, so one bad target can give two failures.
            for (int mode : {kVisitorCheck, kVisitorApply}) {
                EXPECT_FALSE(row.run(target, s_ids, fresh.map.get(), mode)) << "mode " << mode;
                ExpectNoChange(fresh);
            }
        }
        // Saved once after all targets, so a difference here names the row but not the target. To
        // find the target, look first at the failures ExpectNoChange reported for it.
        ExpectSavedAsBefore(*fresh.map);
    }
}

} // namespace modezero
} // namespace

using modezero::VisitorModeZeroTest;

// Each row's check answers as the sample allows and leaves the scenario as it was; a row whose check
// fails leaves it so in mode 1 too.
TEST_F(VisitorModeZeroTest, ChecksAndRefusedRunsChangeNothing) {
    // The whole table is one test, so a single row cannot be picked with a test filter; the row's
    // name in the trace shows which one failed.
    CheckEveryRow();
}

// A target that is missing, empty, a global record or an object of another class is refused in
// both modes, and nothing changes.
TEST_F(VisitorModeZeroTest, MissingAndOtherClassTargetsAreRefused) {
    // No run in this table may succeed, which is why its rows, unlike those of the first table,
    // hold no expected answer.
    CheckEveryTargetRow();
}
