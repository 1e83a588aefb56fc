/*
 * Fills a map with repeated square plots of objects, so that the scenario's size grows with the
 * plot count. A plot gets a corner object, three stacks and a set of small objects, each at a
 * fixed offset, with variety coming from remainders of the plot number; the same count therefore
 * gives the same choices. The scenario-wide records go in first, then the plots, then further
 * capitals in the band above them. Diplomacy and events come last, since events name objects the
 * earlier steps made. A step that fails returns false and stops the rest.
 */
#include "SampleData/CSampleLargeScenario.h"

#include "SampleData/CSampleObjectMaker.h"
#include "SampleData/SampleGlobalRecords.h"
#include "ScenLib/BagVisitors.h"
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/DiplomacyVisitors.h"
#include "ScenLib/RuinRodVisitors.h"
#include "ScenLib/SiteVisitors.h"
#include "ScenLib/SpellVisitors.h"
#include "ScenLib/StackTemplateVisitors.h"
#include "ScenLib/Common/iterator_omap.h"

#include <algorithm>
#include <vector>

namespace {

// PlotPlayer returns no other values than these three. They index the record tables below as well
// as m_lastStack and the race table in AddEvents, so a change here must be carried to all of them.
constexpr int kLargeHuman = 1;
constexpr int kLargeHeretic = 2;
constexpr int kLargeNeutral = 3;

// Records of the sample Globals, by player counter (index 0 unused).
constexpr const char* kLargeLeaders[] = {"",           "G000UU0011", "G000UU0040",
                                         "G000UU0060", "G000UU0030", "G000UU0050"};
// Slots 1 to 3 serve the plots. Slots 4 and 5 can be reached only through the two capitals that
// Build sets in the band.
constexpr const char* kLargeSoldiers[] = {"",           "G000UU0020", "G000UU0043",
                                          "G000UU0061", "G000UU0033", "G000UU0053"};
constexpr const char* kLargeSecond[] = {"",           "G000UU0023", "G000UU0043",
                                        "G000UU0064", "G000UU0034", "G000UU0054"};
// The neutral slot is empty here and in the capital names, because no path builds a capital for
// that player.
constexpr const char* kLargeGuardians[] = {"", "G000UU0017", "G000UU0042", "", "G000UU0032", "G000UU0052"};
constexpr const char* kLargeCapitals[] = {"", "Valere", "Ashgate", "", "Irondeep", "Duskhollow"};
// A tower takes two neighbouring entries modulo 5, so the literal 5 in AddSite must follow the
// length of this table.
constexpr const char* kLargeSpells[] = {"G000SS0001", "G000SS0003", "G000SS0005", "G000SS0007", "G000SS0008"};
constexpr const char* kLargeLandmarks[] = {"G000MM0001", "G000MM0003", "G000MM0004"};

// The ids each of a plot's events names: the plot's own stack and place, and the nearest objects of
// the kinds a plot may lack, taken in turn from all there are.
struct LargeEventTargets {
    // An empty id means that the scenario has no such object. Only ruin, site, landmark and event
    // are tested for that before use; AddEvents makes sure of the others.
    CNorvastID stack, location, stackTemplate, city, ruin, site, landmark, player, other, subRace, event;
};

// Adds a condition of type T and hands it back to be filled in. The event owns it from then on, so
// the reference must not outlive the event.
template <class T>
T& LargeCondition(CNorEvent& event) {
    auto condition = std::make_unique<T>();
    // Taken before the move, which leaves the pointer null; the object itself stays at the same
    // address.
    T& added = *condition;
    event.AddCondition(std::move(condition));
    return added;
}

// The condition kinds that only a deed in play meets: a stack killed, a ruin looted.
constexpr int kLargeKillStack = 4;
// Both numbers must equal the case labels in AddLargeCondition, since AddEvents compares the kind
// finally added with them to decide whether the event may end the game.
constexpr int kLargeLootRuin = 9;

// The condition of kind `kind` (0 to 15, in the order of the categories) naming the targets.
// False, and nothing added, when the kind needs a target the scenario lacks.
bool AddLargeCondition(CNorEvent& event, int kind, const LargeEventTargets& t) {
    // Checked before anything is created, so a refused kind leaves the event as it was and the
    // caller can try the next one.
    if ((kind == 9 && t.ruin.IsEmpty()) || (kind == 11 && t.site.IsEmpty())) return false;
    const CNorvastID relic = CNorvastID::FromString(kSampleRelic);
    switch (kind) {
    case 0:
        LargeCondition<CNorCondFrequency>(event).SetFrequency(1 + kind);
        break;
    case 1:
        LargeCondition<CNorCondLocation>(event).SetLocation(t.location);
        break;
    case 2:
        LargeCondition<CNorCondEnterCity>(event).SetCity(t.city);
        break;
    case 3:
        LargeCondition<CNorCondOwnCity>(event).SetCity(t.city);
        break;
    case 4:
        LargeCondition<CNorCondKillStack>(event).SetStack(t.stack);
        break;
    case 5:
        LargeCondition<CNorCondOwnItem>(event).SetItemType(relic);
        break;
    case 6: {
        auto& c = LargeCondition<CNorCondLeaderOwnItem>(event);
        c.SetItemType(relic);
        c.SetStack(t.stack);
        break;
    }
    case 7: {
        auto& c = LargeCondition<CNorCondDiplomacy>(event);
        c.SetPlayers(t.player, t.other);
        c.SetDiplomacy(-20);
        break;
    }
    case 8:
        LargeCondition<CNorCondAlliance>(event).SetPlayers(t.player, t.other);
        break;
    case 9:
        LargeCondition<CNorCondLootRuin>(event).SetRuin(t.ruin);
        break;
    case 10:
        LargeCondition<CNorCondTerraform>(event).SetLandPercent(80);
        break;
    case 11:
        LargeCondition<CNorCondVisitSite>(event).SetSite(t.site);
        break;
    case 12: {
        auto& c = LargeCondition<CNorCondLeaderToZone>(event);
        c.SetStack(t.stack);
        c.SetLocation(t.location);
        break;
    }
    case 13: {
        auto& c = LargeCondition<CNorCondLeaderToCity>(event);
        c.SetStack(t.stack);
        c.SetCity(t.city);
        break;
    }
    case 14: {
        auto& c = LargeCondition<CNorCondItemToLocation>(event);
        c.SetItemType(relic);
        c.SetLocation(t.location);
        break;
    }
    default: {
        auto& c = LargeCondition<CNorCondStackExists>(event);
        // This condition is given the template's id, where the other stack conditions name a stack
        // placed on the map.
        c.SetStack(t.stackTemplate);
        c.SetMiscInt(kind % 2);
        break;
    }
    }
    return true;
}

// The counterpart of LargeCondition for effects, which also need the event's id and a number of
// their own.
template <class T>
T& LargeEffect(CNorEvent& event) {
    auto effect = std::make_unique<T>(event.GetId());
    // Numbers run from 1 in the order of adding: with two effects present the next gets 3. The
    // count must be read before AddEffect raises it.
    effect->SetNumber(event.GetEffectCount() + 1);
    T& added = *effect;
    event.AddEffect(std::move(effect));
    return added;
}

// The effect of kind `kind` (0 to 19: every kind but the win, in table order) naming the targets.
// False, and nothing added, when the kind needs a target the scenario lacks.
bool AddLargeEffect(CNorEvent& event, int kind, const LargeEventTargets& t) {
    // The event to enable is the one made before this, so the first event has none to name. A
    // missing landmark is possible when there are too few plots for one to come up.
    if ((kind == 7 && t.event.IsEmpty()) || (kind == 15 && t.landmark.IsEmpty())) return false;
    const CNorvastID spell = CNorvastID::FromString(kSampleBoostSpell);
    switch (kind) {
    case 0: {
        auto& e = LargeEffect<CNorEffectCreateStack>(event);
        e.stackTemplate = t.stackTemplate;
        e.location = t.location;
        break;
    }
    case 1: {
        auto& e = LargeEffect<CNorEffectCastSpell>(event);
        e.spell = spell;
        e.player = t.player;
        break;
    }
    case 2: {
        auto& e = LargeEffect<CNorEffectCastSpellMap>(event);
        e.spell = spell;
        e.location = t.location;
        e.player = t.player;
        break;
    }
    case 3: {
        auto& e = LargeEffect<CNorEffectChangeOwner>(event);
        e.stack = t.stack;
        // The sub-race's id goes in here, not the player's as in the neighbouring effects; the
        // targets carry both for this reason.
        e.player = t.subRace;
        break;
    }
    case 4: {
        auto& e = LargeEffect<CNorEffectChangeOrder>(event);
        // The order goes to the template, while its target is the plot's own location, the kind of
        // target that the move order set below calls for.
        e.stack = t.stackTemplate;
        e.orderTarget = t.location;
        e.order = LOrderCategory::L_MOVE_TO_LOCATION;
        break;
    }
    case 5:
        LargeEffect<CNorEffectMoveBeside>(event).stack = t.stack;
        break;
    case 6:
        LargeEffect<CNorEffectBattle>(event).stack = t.stack;
        break;
    case 7:
        LargeEffect<CNorEffectEnableEvent>(event).event = t.event;
        break;
    case 8:
        LargeEffect<CNorEffectGiveSpell>(event).spell = spell;
        break;
    case 9:
        LargeEffect<CNorEffectGiveItem>(event).itemType = CNorvastID::FromString(kSampleRelic);
        break;
    case 10: {
        auto& e = LargeEffect<CNorEffectMove>(event);
        e.stack = t.stack;
        e.location = t.location;
        break;
    }
    case 11: {
        auto& e = LargeEffect<CNorEffectAlly>(event);
        e.player1 = t.player;
        e.player2 = t.other;
        break;
    }
    case 12: {
        auto& e = LargeEffect<CNorEffectDiplomacy>(event);
        e.player1 = t.player;
        e.player2 = t.other;
        e.diplomacy.Set(30);
        break;
    }
    case 13: {
        auto& e = LargeEffect<CNorEffectUnfog>(event);
        e.location = t.location;
        e.players = {t.player, t.other};
        break;
    }
    case 14:
        LargeEffect<CNorEffectMountain>(event).location = t.location;
        break;
    case 15:
        LargeEffect<CNorEffectRmvLMark>(event).landmark = t.landmark;
        break;
    case 16:
        LargeEffect<CNorEffectObjective>(event).SetText("Hold the plot");
        break;
    case 17: {
        auto& e = LargeEffect<CNorEffectPopup>(event);
        e.SetText("The plot stirs");
        // For kind 17 this is 2. The closing popup that AddEvents adds runs through 0, 1 and 2
        // instead.
        e.showMode = kind % 3;
        break;
    }
    case 18:
        LargeEffect<CNorEffectDestroyItem>(event).itemType = CNorvastID::FromString(kSampleScroll);
        break;
    default:
        LargeEffect<CNorEffectRemoveStack>(event).stack = t.stack;
        break;
    }
    return true;
}

// The corner's kinds, in turn from plot to plot.
enum class LargeCorner { Village, Ruin, Merchant, Mercs, Mage, Trainer, Landmark, Count };

// Builds the whole scenario once over the map given to it. The base class supplies the helpers
// that create, place and equip objects; this class decides what stands where. The members carry
// ids from the plot steps over to the events.
class LargeObjectsMaker : public CSampleObjectMaker {
public:
    LargeObjectsMaker(CNorvastScenarioMap& map, int plots, std::string& error)
        : CSampleObjectMaker(map, error), m_plots(plots) {}

    // Runs all the steps in their order; it is the single entry point, and the methods below rely
    // on what it has put in place before them.
    bool Build();

private:
    // Turns an offset within a plot into a map cell. Plots fill a row along x before the next row
    // starts: plot perRow has remainder 0 and quotient 1, so it begins at x 0 and y kBandHeight +
    // kPlotSide. The band height is added to every plot, which keeps the cells above it free for
    // the further capitals.
    CKyPoint PlotCell(int plot, int dx, int dy) const {
        const int perRow = CSampleLargeObjects::kSide / CSampleLargeObjects::kPlotSide;
        return CKyPoint((plot % perRow) * CSampleLargeObjects::kPlotSide + dx,
                        CSampleLargeObjects::kBandHeight + (plot / perRow) * CSampleLargeObjects::kPlotSide +
                            dy);
    }
    // The player of the land the plot stands on: humans in the west, heretics in the east.
    int PlotPlayer(int plot) const {
        // The plot's left edge decides for the whole plot: x 40 is human, 48 and 95 neutral, 96
        // heretic. The bounds are cells, not fractions of the side, so they don't move if kSide
        // changes.
        const int32_t x = PlotCell(plot, 0, 0).x;
        return x < 48 ? kLargeHuman : x >= 96 ? kLargeHeretic : kLargeNeutral;
    }

    bool AddPlot(int plot);
    bool AddCorner(int plot, int player);
    bool AddCapital(int plot, int player);
    bool AddCapitalAt(int player, const CKyPoint& cell);
    bool AddVillage(int plot, int player);
    bool AddRuin(int plot);
    bool AddSite(int plot, LargeCorner kind);
    bool AddStack(int plot, int player, int index);
    bool AddSmallObjects(int plot, int player);
    bool AddTemplate(int plot, int player);
    bool AddDiplomacy();
    bool AddEvents();

    int m_plots;
    // One stack for each plot, in plot order, so that AddEvents can index it by plot number.
    std::vector<CNorvastID> m_plotStacks;
    // The latest stack made for each player counter, 1 to 3, with index 0 unused. It is
    // overwritten by every AddStack, so AddPlot must read it before the next plot starts.
    CNorvastID m_lastStack[4];
};

// Puts the plot's number in front of the reason that AddCapitalAt left in m_error.
bool LargeObjectsMaker::AddCapital(int plot, int player) {
    if (!AddCapitalAt(player, PlotCell(plot, 0, 0)))
        return Fail("the capital of plot " + std::to_string(plot) + ": " + m_error);
    return true;
}

// Also used for the band's capitals, which belong to no plot, hence the cell as a parameter.
bool LargeObjectsMaker::AddCapitalAt(int player, const CKyPoint& cell) {
    CCapital* capital = NewFortification(new CCapital(m_map.CreateId(CFortification::kType)), player, cell);
    // The capital has to be made first, because units, potion and stack are attached to it by id
    // or reference. The chain stops at the first refusal: guardian and second unit form the
    // garrison, then the store gets its potion and the leader's stack moves in.
    return capital && capital->SetName(kLargeCapitals[player]) &&
           !Join(capital->GetId(), kLargeGuardians[player]).IsEmpty() &&
           !Join(capital->GetId(), kLargeSecond[player]).IsEmpty() &&
           Carry(capital->GetId(), kSampleHealPotion) && NewStackInside(kLargeLeaders[player], *capital);
}

bool LargeObjectsMaker::AddVillage(int plot, int player) {
    // Towns come up at multiples of 7, so plot / 7 counts them and the size steps through 1 to 5:
    // plot 14 gives 1 + 2 % 5 = 3, plot 35 gives 1 + 5 % 5 = 1. Using plot % 5 would work too, but
    // would not rise from town to town.
    const int32_t size = 1 + (plot / 7) % 5;
    auto* village = new CNorVillage(m_map.CreateId(CFortification::kType));
    // The size is set while the town is still outside the map, so on a refusal this method owns it
    // and must delete it. After NewFortification it must not.
    if (!village->ChangeVillageSize(m_visitor, size)) {
        delete village;
        return Fail("no town of size " + std::to_string(size));
    }
    village->SetGrowthTurn(TurnValue(size));
    village = NewFortification(village, player, PlotCell(plot, 0, 0));
    if (!village || !village->SetName(("Town " + std::to_string(plot)).c_str()) ||
        Join(village->GetId(), kLargeSoldiers[player]).IsEmpty() || !Carry(village->GetId(), kSampleScroll))
        return Fail("the town of plot " + std::to_string(plot) + ": " + m_error);
    // Every other town holds a stack of its owner.
    if (plot % 2 == 0 && !NewStackInside(kLargeLeaders[player], *village))
        return Fail("the town of plot " + std::to_string(plot) + ": " + m_error);
    return true;
}

// The guards are always neutral units, whichever land the plot lies on.
bool LargeObjectsMaker::AddRuin(int plot) {
    auto* ruin = new CNorRuin(m_map.CreateId(CNorRuin::kType));
    ruin->SetPosition(PlotCell(plot, 0, 0));
    ruin->SetTitle(("Ruin " + std::to_string(plot)).c_str());
    ruin->SetDescription("An old ruin");
    ruin->SetCash(CCurrency("G0100:R0000:Y0000:E0000:W0000"));
    ruin->SetItem(CNorvastID::FromString(kSampleValuable));
    ruin->SetImage(1 + plot % 3);
    // Guards and the visit mark are added by id, so the ruin must be in the map before them. The
    // visitor alternates by plot: plot 8 is marked for the humans (1 + 0), plot 15 for the
    // heretics (1 + 1).
    if (!Insert(ruin, true) || Join(ruin->GetId(), kLargeSoldiers[kLargeNeutral]).IsEmpty() ||
        Join(ruin->GetId(), kLargeSecond[kLargeNeutral]).IsEmpty() ||
        !VisitorRuinAddVisiter(ruin->GetId(), Player(1 + plot % 2), &m_map, kVisitorApply))
        return Fail("the ruin of plot " + std::to_string(plot) + ": " + m_error);
    return true;
}

// Each case fills its own kind of site while it is still a concrete type, then the shared part
// below sets position, texts and priority through the base pointer. Until Insert, a refusal has to
// delete the site by hand.
bool LargeObjectsMaker::AddSite(int plot, LargeCorner kind) {
    const CNorvastID id = m_map.CreateId(CNorSite::kType);
    CNorSite* site = nullptr;
    switch (kind) {
    case LargeCorner::Merchant: {
        auto* merchant = new CNorSiteMerchant(id);
        // Every article gets the same count, from 1 to 9, so none is ever stocked with 0.
        for (const char* item : {kSampleArmour, kSampleHealPotion, kSampleScroll})
            if (!merchant->AddGoods(m_visitor, CNorvastID::FromString(item), 1 + plot % 9)) {
                delete merchant;
                return Fail("the merchant of plot " + std::to_string(plot) + " refuses its goods");
            }
        merchant->AddBoughtCategory(LItemCategory::L_ARMOR);
        merchant->AddBoughtCategory(LItemCategory::L_SCROLL);
        merchant->SetMission(plot % 2 == 0);
        site = merchant;
        break;
    }
    case LargeCorner::Mercs: {
        auto* camp = new CNorSiteMercs(id);
        // The two units differ in the flag, so that a camp holds both settings.
        camp->AddMerc(CNorvastID::FromString(kLargeSoldiers[kLargeHuman]), true);
        camp->AddMerc(CNorvastID::FromString(kLargeSecond[kLargeHuman]), false);
        site = camp;
        break;
    }
    case LargeCorner::Mage: {
        auto* tower = new CNorSiteMage(id);
        // Neighbouring entries, with wrap-around, are always two different spells: plot 4 takes
        // indexes 4 and 0, plot 11 takes 1 and 2.
        for (const char* spell : {kLargeSpells[plot % 5], kLargeSpells[(plot + 1) % 5]})
            if (!tower->AddSpell(m_visitor, CNorvastID::FromString(spell))) {
                delete tower;
                return Fail("the tower of plot " + std::to_string(plot) + " refuses its spells");
            }
        site = tower;
        break;
    }
    default:
        site = new CNorSiteTrainer(id);
        break;
    }
    site->SetPosition(PlotCell(plot, 0, 0));
    site->SetTitle(("Site " + std::to_string(plot)).c_str());
    site->SetDescription("A place to visit");
    // Runs through 0 to 5 as plots go on.
    site->SetAiPriority(plot % 6);
    if (!Insert(site, true) || !VisitorSiteAddVisiter(id, Player(1 + plot % 2), &m_map, kVisitorApply))
        return Fail("the site of plot " + std::to_string(plot) + ": " + m_error);
    return true;
}

// Chooses what stands at the plot's origin. The two ends of the first row are capitals whatever
// their turn would give; elsewhere the kind is the plot number modulo the number of kinds, so plot
// 8 gets a ruin and plot 9 a merchant.
bool LargeObjectsMaker::AddCorner(int plot, int player) {
    const int perRow = CSampleLargeObjects::kSide / CSampleLargeObjects::kPlotSide;
    if (plot == 0) return AddCapital(plot, kLargeHuman);
    // Reached only if the plot count fills the first row; with fewer plots the heretics get no
    // capital here.
    if (plot == perRow - 1) return AddCapital(plot, kLargeHeretic);
    const auto kind = static_cast<LargeCorner>(plot % static_cast<int>(LargeCorner::Count));
    switch (kind) {
    case LargeCorner::Village:
        return AddVillage(plot, player);
    case LargeCorner::Ruin:
        return AddRuin(plot);
    case LargeCorner::Landmark: {
        // The type turns by 3 while landmarks come every 7 plots, so all three types recur: plot 6
        // takes index 0, plot 13 index 1, plot 20 index 2.
        auto* landmark = new CNorLandmark(m_map.CreateId(CNorLandmark::kType));
        if (!landmark->SetLandmarkType(m_visitor, CNorvastID::FromString(kLargeLandmarks[plot % 3]))) {
            delete landmark;
            return Fail("no landmark of the type " + std::string(kLargeLandmarks[plot % 3]));
        }
        landmark->SetPosition(PlotCell(plot, 0, 0));
        return Insert(landmark, true) != nullptr;
    }
    default:
        return AddSite(plot, kind);
    }
}

// Makes one of the plot's three stacks: a leader with two more units and a pack of items. The
// index sets its cell and which of the extra effects it can get.
bool LargeObjectsMaker::AddStack(int plot, int player, int index) {
    // Indexes 0, 1 and 2 land at offsets (5,0), (7,0) and (5,2). They keep x offsets 0 to 4 clear
    // for the corner object and leave a cell between one stack and the next.
    const CKyPoint cell = PlotCell(plot, 5 + (index % 2) * 2, index < 2 ? 0 : 2);
    CNorStack* stack = NewStack(player, kLargeLeaders[player], cell);
    if (!stack || Join(stack->GetId(), kLargeSoldiers[player]).IsEmpty() ||
        Join(stack->GetId(), kLargeSecond[player]).IsEmpty())
        return Fail("a stack of plot " + std::to_string(plot) + ": " + m_error);
    const CNorvastID id = stack->GetId();
    m_lastStack[player] = id;
    // Neutral leaders wear nothing; they only carry the items below.
    if (player != kLargeNeutral && (!Equip(id, kSampleArmour) || !Equip(id, kSampleBanner))) return false;
    // Receives the id of the wand made by Carry, which the wand cast below needs to name that very
    // item.
    CNorvastID wand;
    if (!Carry(id, kSampleBoostPotion) || !Carry(id, kSampleHealPotion) ||
        (player == kLargeHeretic && !Carry(id, kSampleTalisman)) || !Carry(id, kSampleWand, &wand))
        return false;
    // Some leaders drank a boosting potion, some used their wand this turn.
    const CNorStack* placed = GetStack(&m_map, id);
    if (!placed) return Fail("the stack " + IdText(id) + " is gone");
    // The last argument runs from 3 to 7, and for the wand below from 2 to 8. On plot 12 both
    // branches apply, to different stacks: index 0 gets 3 + 12 % 5 = 5, index 1 gets 2 + 12 % 7 =
    // 7.
    if (index == 0 && plot % 3 == 0 &&
        !AddEffect(placed->GetLeader(), kSampleBoostPotion, player, 3 + plot % 5))
        return false;
    if (index == 1 && plot % 4 == 0 &&
        !VisitorAddWandCast(Player(player), wand, 2 + plot % 7, &m_map, kVisitorApply))
        return Fail("the wand " + IdText(wand) + " cannot be cast");
    return true;
}

// Adds the crystal, bag, tomb, road, location and rod at offsets that differ from each other and
// from the stacks' cells. A new object here needs a free offset too.
bool LargeObjectsMaker::AddSmallObjects(int plot, int player) {
    const std::string where = " of plot " + std::to_string(plot);
    auto* crystal = new CNorCrystal(m_map.CreateId(CNorCrystal::kType));
    // Pointers, because the resource kinds are shared category objects and an array cannot hold
    // references.
    static const LResourceType* const resources[] = {&LResourceType::L_GOLD, &LResourceType::L_RED,
                                                     &LResourceType::L_ORANGE, &LResourceType::L_YELLOW,
                                                     &LResourceType::L_WHITE};
    crystal->SetResource(*resources[plot % 5]);
    crystal->SetPosition(PlotCell(plot, 1, 5));
    if (!Insert(crystal, true)) return false;

    const CKyPoint bagCell = PlotCell(plot, 3, 5);
    if (!VisitorCreateBag(bagCell, 1 + plot % 3, &m_map, kVisitorApply)) return Fail("the bag" + where);
    // Creating the bag reports success but not its id, so the bag is found again through the plan
    // by its cell and type. The cell passed must be the same in both calls.
    const CNorvastPlan* plan = GetNorvastPlan(&m_map);
    const CNorvastID bag = plan ? plan->GetObjectAt(bagCell, CNorBag::kType) : CNorvastID();
    if (bag.IsEmpty() || !Carry(bag, plot % 2 ? kSampleScroll : kSampleHealPotion))
        return Fail("the bag" + where);

    auto* tomb = new CNorTomb(m_map.CreateId(CNorTomb::kType));
    // This call also sets the tomb's position, which is why no SetPosition follows. It runs before
    // Insert, so a failure still leaves the tomb to be deleted here.
    if (!tomb->PlaceAndAddEntry(m_visitor, &m_map, PlotCell(plot, 5, 5), Player(kLargeHuman), CNorvastID(),
                                Player(kLargeHeretic), "Fallen riders", TurnValue(1 + plot % 3))) {
        delete tomb;
        return Fail("the tomb" + where);
    }
    if (!Insert(tomb, true)) return false;

    for (int32_t dx = 0; dx < 4; ++dx) {
        auto* road = new CNorRoad(m_map.CreateId(CNorRoad::kType));
        // The first piece has its own picture; the other three share one. The second value
        // alternates 0, 1, 0, 1 along the strip.
        road->SetPicture(dx == 0 ? 1 : 5, static_cast<uint8_t>(dx % 2));
        road->SetPosition(PlotCell(plot, dx, 7));
        if (!Insert(road, true)) return false;
    }

    auto* location = new CNorLocation(m_map.CreateId(CNorLocation::kType));
    location->SetName(("Place " + std::to_string(plot)).c_str());
    // Radius 0, 1 or 2. AddEvents later uses the location as this plot's place, so each plot must
    // add exactly one.
    location->SetRadius(plot % 3);
    location->SetPosition(PlotCell(plot, 7, 4));
    if (!Insert(location, true)) return false;

    // On neutral land the rod goes to the humans instead of the neutral player.
    if (!VisitorCreateRod(Player(player == kLargeNeutral ? kLargeHuman : player), PlotCell(plot, 6, 6),
                          &m_map, kVisitorApply))
        return Fail("the rod" + where);
    // Every fifth plot also has a spell cast, by the humans on even plots and the heretics on odd
    // ones: plot 5 gives player 2 and the number 1 + 5 % 9 = 6.
    if (plot % 5 == 0 &&
        !VisitorAddSpellCast(Player(1 + plot % 2), CNorvastID::FromString(kLargeSpells[plot % 5]),
                             1 + plot % 9, &m_map, kVisitorApply))
        return Fail("the spell cast" + where);
    return true;
}

// Makes a stack template: a plan of a stack that events can name, not a stack on the map.
bool LargeObjectsMaker::AddTemplate(int plot, int player) {
    auto* muster = new CNorStackTemplate(m_map.CreateId(CNorStackTemplate::kType));
    muster->SetOwner(Player(player));
    muster->SetSubRace(SubRace(player));
    muster->SetName(("Muster " + std::to_string(plot)).c_str());
    muster->SetLeader(CNorvastID::FromString(kLargeLeaders[player]));
    // Both unit types are added before positions are given to them, the soldier at 0 and the
    // leader at 2. A refusal of any step drops the template, which is still outside the map.
    if (!muster->AddUnitType(CNorvastID::FromString(kLargeLeaders[player])) ||
        !muster->AddUnitType(CNorvastID::FromString(kLargeSoldiers[player])) ||
        !muster->SetUnitAtPosition(0, CNorvastID::FromString(kLargeSoldiers[player])) ||
        !muster->SetUnitAtPosition(2, CNorvastID::FromString(kLargeLeaders[player]))) {
        delete muster;
        return Fail("the template of plot " + std::to_string(plot) + " refuses its units");
    }
    muster->AddTemplateModifier(CNorvastID::FromString("G000UM0001"), plot % 2 ? 0 : 2);
    // The flag is false for objects without a cell of their own, such as this one and the
    // scenario-wide records; those with a position pass true.
    if (!Insert(muster, false)) return false;
    // The check takes the map, so it comes after the insertion, and the template is no longer ours
    // to delete if it fails.
    if (!muster->IsValid(&m_map)) return Fail("the template " + IdText(muster->GetId()) + " is not valid");
    return true;
}

// Builds one plot. The stacks come before the steps that read m_lastStack, which by then holds the
// plot's third stack.
bool LargeObjectsMaker::AddPlot(int plot) {
    const int player = PlotPlayer(plot);
    if (!AddCorner(plot, player)) return false;
    for (int index = 0; index < 3; ++index)
        if (!AddStack(plot, player, index)) return false;
    if (!AddSmallObjects(plot, player)) return false;
    // Exactly one entry per plot, neutral ones included; AddEvents compares the number with that
    // of the locations.
    m_plotStacks.push_back(m_lastStack[player]);
    // Plot 0 is on human land and passes this test, so a successful build has at least one
    // template for the events to name.
    if (plot % 10 == 0 && player != kLargeNeutral && !AddTemplate(plot, player)) return false;
    // A boost spell on the leader of the plot's last stack.
    const CNorStack* last = GetStack(&m_map, m_lastStack[player]);
    // Every sixth plot. On neutral land the boost counts as the humans', as with the rods.
    if (plot % 6 == 0 && (!last || !AddEffect(last->GetLeader(), kSampleBoostSpell,
                                              player == kLargeNeutral ? kLargeHuman : player, 4)))
        return Fail("the boost spell of plot " + std::to_string(plot) + ": " + m_error);
    return true;
}

// Gives the scenario relations that are not at their starting values: a low one between humans and
// heretics, and an alliance between the humans and the neutral player.
bool LargeObjectsMaker::AddDiplomacy() {
    if (!VisitorDiploCurrent(Player(kLargeHuman), Player(kLargeHeretic), CPercent(20), &m_map,
                             kVisitorApply) ||
        !VisitorDiploAlliance(Player(kLargeHuman), Player(kLargeNeutral), true, 2, false, &m_map,
                              kVisitorApply))
        return Fail("the diplomacy does not change");
    return true;
}

// Copies the ids of one type in the order the map yields them. The copy stays usable while events
// are added to the map afterwards.
std::vector<CNorvastID> LargeIdsOf(const INorvastObjectMap* map, int type) {
    std::vector<CNorvastID> ids;
    for (iterator_omap it(map, type); !it.IsEnd(); it.Next())
        ids.push_back(*it.GetId());
    return ids;
}

bool LargeObjectsMaker::AddEvents() {
    // Each plot's event: two conditions and three effects of kinds that turn from plot to plot, so
    // that every kind recurs, and a popup last; when a condition asks for a stack killed or a ruin
    // looted, a win (or, on the wild folk's land, an end without a winner) after it.
    const std::vector<CNorvastID> locations = LargeIdsOf(&m_map, CNorLocation::kType);
    const std::vector<CNorvastID> templates = LargeIdsOf(&m_map, CNorStackTemplate::kType);
    const std::vector<CNorvastID> cities = LargeIdsOf(&m_map, CFortification::kType);
    const std::vector<CNorvastID> ruins = LargeIdsOf(&m_map, CNorRuin::kType);
    const std::vector<CNorvastID> sites = LargeIdsOf(&m_map, CNorSite::kType);
    const std::vector<CNorvastID> landmarks = LargeIdsOf(&m_map, CNorLandmark::kType);
    // Shares a shorter list out among the plots by wrapping round: with 3 ruins, plot 7 gets index
    // 1. An empty list gives an empty id, which avoids a remainder by zero and makes the kinds
    // that need it be refused.
    const auto pick = [](const std::vector<CNorvastID>& ids, int plot) {
        return ids.empty() ? CNorvastID() : ids[static_cast<size_t>(plot) % ids.size()];
    };
    // The locations are indexed by plot number below, so there must be exactly one per plot, and
    // the map must yield them in plot order for each to be the plot's own. Locations present in
    // the map beforehand would break the count and are refused here.
    if (locations.size() != static_cast<size_t>(m_plots) || m_plotStacks.size() != locations.size() ||
        templates.empty() || cities.empty())
        return Fail("the plots lack the objects their events name");
    static const LRaceCategory* const races[] = {nullptr, &LRaceCategory::L_HUMAN, &LRaceCategory::L_HERETIC,
                                                 &LRaceCategory::L_NEUTRAL};
    CNorvastID previous;
    for (int plot = 0; plot < m_plots; ++plot) {
        const int player = PlotPlayer(plot);
        LargeEventTargets t;
        t.stack = m_plotStacks[static_cast<size_t>(plot)];
        t.location = locations[static_cast<size_t>(plot)];
        t.stackTemplate = pick(templates, plot);
        t.city = pick(cities, plot);
        t.ruin = pick(ruins, plot);
        t.site = pick(sites, plot);
        t.landmark = pick(landmarks, plot);
        t.player = Player(player);
        // Humans face the heretics, and both heretics and neutrals face the humans, so the two
        // players named by an event always differ.
        t.other = Player(player == kLargeHuman ? kLargeHeretic : kLargeHuman);
        t.subRace = SubRace(player);
        t.event = previous;
        auto event =
            NewEvent(("Plot " + std::to_string(plot)).c_str(), CNorEvent::RaceSet{*races[player]}, plot);
        event->SetOccursOnce(plot % 2 == 0);
        // Falls from 100 to 1 and starts again, so it never reaches 0: plot 99 gives 1, plot 100
        // gives 100.
        event->SetChance(100 - plot % 100);
        bool deed = false;
        // The two start kinds lie 8 apart, so they differ: plot 4 gets 4 and 12, plot 9 gets 9 and
        // 1. Only kinds 9 and 11 can be refused and the kind after each is not, so the loop takes
        // at most one step and cannot meet the other condition's kind.
        for (int first : {plot, plot + 8}) {
            int kind = first % 16;
            while (!AddLargeCondition(*event, kind, t))
                kind = (kind + 1) % 16;
            // Tests the kind that was really added, after any step to the next. Plots with
            // remainder 4 modulo 8 meet the stack kind, those with remainder 1 the ruin kind if
            // there is a ruin.
            deed = deed || kind == kLargeKillStack || kind == kLargeLootRuin;
        }
        // Three start kinds 7 apart, modulo 20: plot 0 gets 1, 8 and 15, plot 12 gets 13, 0 and 7.
        // As only kinds 7 and 15 can be refused, the search always ends.
        for (int first : {plot + 1, plot + 8, plot + 15}) {
            int kind = first % 20;
            // A kind whose target the scenario lacks gives way to the next.
            while (!AddLargeEffect(*event, kind, t))
                kind = (kind + 1) % 20;
        }
        auto& popup = NewEventEffect<CNorEffectPopup>(*event);
        popup.SetText(("News of plot " + std::to_string(plot)).c_str());
        popup.showMode = plot % 3;
        // Only a deed done in play ends the game: many other conditions hold from the first turn.
        if (deed) {
            auto& win = NewEventEffect<CNorEffectWin>(*event);
            // On neutral land the flag is false and the player stays unset, as nobody wins there.
            win.winScenario = player != kLargeNeutral;
            if (win.winScenario) win.player = Player(player);
        }
        // The event is handed over here, so the returned pointer must be used from now on; the
        // local one is empty.
        CNorEvent* inserted = InsertEvent(std::move(event));
        if (!inserted) return false;
        // Remembered only after a successful insertion, so the effect that enables an event names
        // one that is in the map already.
        previous = inserted->GetId();
    }
    return true;
}

// Checks its preconditions before it changes the map. After that the order matters: plots and band
// capitals must stand before AddEvents collects the ids of cities, ruins and sites.
bool LargeObjectsMaker::Build() {
    if (!GetNorvastPlan(&m_map)) return Fail("the scenario has no element plan");
    if (m_plots < 2 || m_plots > CSampleLargeObjects::kMaxPlots)
        return Fail("the large scenario takes 2 to " + std::to_string(CSampleLargeObjects::kMaxPlots) +
                    " plots");
    // One of each per scenario, with ids derived from the scenario's own id instead of a new one
    // from CreateId. They go in ahead of the plots, whose potions, wands and spells add effects
    // and casts.
    if (!Insert(new CNorSpellEffects(GetSpellEffectsId(m_map.GetId())), false) ||
        !Insert(new CNorTalismanCharges(GetTalismanChargesId(m_map.GetId())), false) ||
        !Insert(new CNorSpellCast(GetSpellCastId(m_map.GetId())), false) ||
        !Insert(new CNorStackDestroyed(GetStackDestroyedId(m_map.GetId())), false))
        return false;
    for (int plot = 0; plot < m_plots; ++plot)
        if (!AddPlot(plot)) return false;
    // The dwarves' capital between the eastern lake and forest, the undead's east of the mountains.
    const struct {
        // These players own no plot, so their capital is all that this code gives them.
        int player;
        CKyPoint cell;
    } band[] = {{CSampleLargeObjects::kDwarf, CKyPoint(90, 2)},
                {CSampleLargeObjects::kUndead, CKyPoint(133, 2)}};
    // A player absent from the map is passed over without an error, so the same code serves maps
    // with and without these two races.
    for (const auto& capital : band)
        if (GetPlayer(&m_map, Player(capital.player)) && !AddCapitalAt(capital.player, capital.cell))
            return Fail("the capital of player " + std::to_string(capital.player) + ": " + m_error);
    return AddDiplomacy() && AddEvents();
}

} // namespace

// The maker lives for this one call, and the reason for a failure reaches the caller through
// `error`. Nothing here takes back what was added before a failure, so after false the map should
// not be used as a finished scenario.
bool CSampleLargeObjects::AddObjects(CNorvastScenarioMap& map, int plots, std::string& error) {
    return LargeObjectsMaker(map, plots, error).Build();
}
