/*
 * Answers what spells a player can trade, buy at a mage tower or research, and at what cost,
 * without changing the scenario. The collecting functions empty the caller's container first and
 * then filter a list, of known spells, tower goods or the lord's research, against the spells a
 * player knows. Details of a spell come from the global spell table through FindStrategicSpell,
 * which answers null for a missing record, so callers must test it.
 */
#include "Rules/SpellQueries.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/TLordType.h"
#include "GlobalData/TStrategicSpell.h"
#include "Rules/CityRules.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"

const TStrategicSpell* FindStrategicSpell(const CNorvastID& spell) {
    const CGlobalData* globals = GlobalDataGet();
    const CGlobalObjectTable* table = globals ? globals->GetSpells() : nullptr;
    return table ? dynamic_cast<const TStrategicSpell*>(table->Find(spell)) : nullptr;
}

bool IsTradableSpell(const CNorvastID& spell) {
    const TStrategicSpell* record = FindStrategicSpell(spell);
    // A category that is not resolved is refused too, before it is compared with L_SUMMON.
    return record && record->GetCategory().IsResolved() &&
           !(record->GetCategory() == LSpellCategory::L_SUMMON);
}

bool CollectTradableSpells(const INorvastObjectMap* map, const CNorvastID& player, const CNorvastID& other,
                           KySet<CNorvastID>& spells) {
    spells.clear();
    const CPlayerKnownSpells* known = GetKnownSpells(GetPlayer(map, player), map);
    if (!known) return false;
    // Null from here on means that no second player was given and nothing is filtered out. A given
    // player without a record therefore fails below instead of passing as no filter.
    const CPlayerKnownSpells* otherKnown = nullptr;
    if (!other.IsEmpty()) {
        otherKnown = GetKnownSpells(GetPlayer(map, other), map);
        if (!otherKnown) return false;
    }
    for (auto it = known->Begin(); it != known->End(); ++it) {
        if (!IsTradableSpell(*it)) continue;
        if (otherKnown && otherKnown->IsKnown(*it)) continue;
        spells.insert(*it);
    }
    return !spells.empty();
}

bool CollectUnknownMageSpells(const INorvastObjectMap* map, const CNorvastID& site, const CNorvastID& player,
                              KySet<CNorvastID>& spells) {
    spells.clear();
    const CNorSiteMage* mage = dynamic_cast<const CNorSiteMage*>(GetSite(map, site));
    const CPlayerKnownSpells* known = GetKnownSpells(GetPlayer(map, player), map);
    if (!mage || !known) return false;
    for (auto it = mage->SiteGoodsBegin(); it != mage->SiteGoodsEnd(); ++it)
        if (!known->IsKnown(*it)) spells.insert(*it);
    return !spells.empty();
}

bool CollectResearchableSpells(KyVector<CNorvastID>& spells, const INorvastObjectMap* map,
                               const CNorvastID& player) {
    spells.clear();
    const CScenarioInfo* info = GetScenarioInfo(map);
    const CNorPlayer* owner = GetPlayer(map, player);
    const CPlayerKnownSpells* known = GetKnownSpells(owner, map);
    const TLordType* lord = owner ? owner->GetLordType() : nullptr;
    const CLordSpellResearch* research = lord ? lord->GetSpellResearch() : nullptr;
    if (!info || !known || !research) return false;
    for (const CLordSpellResearch::Pair& entry : *research) {
        const TStrategicSpell* spell = FindStrategicSpell(entry.first);
        if (!spell) return false;
        // The limit itself is allowed: with a maximum of 3, a spell of level 3 is listed and one
        // of level 4 is not.
        if (!known->IsKnown(entry.first) && spell->GetLevel() <= info->GetMaxSpell())
            spells.push_back(entry.first);
    }
    // Unlike the two functions above, success does not mean that something was found; the list may
    // be empty.
    return true;
}

bool HasMagicBuilding(const INorvastObjectMap* map, const CNorvastID& player) {
    return PlayerHasBuildingOfCategory(map, player, LBuildingCategory::L_MAGIC);
}

bool GetSpellResearchCost(CCurrency& cost, const INorvastObjectMap* map, const CNorvastID& player,
                          const CNorvastID& spell) {
    cost.Clear();
    const CNorPlayer* owner = GetPlayer(map, player);
    const TLordType* lord = owner ? owner->GetLordType() : nullptr;
    const CLordSpellResearch* research = lord ? lord->GetSpellResearch() : nullptr;
    const CCurrency* entry = research ? research->Find(spell) : nullptr;
    if (!entry) return false;
    cost = *entry;
    // The halving works on the caller's copy, so the lord's research table keeps the full cost. A
    // part of 75 becomes 37.
    if (lord->GetCategory().IsResolved() && lord->GetCategory() == LLordCategory::L_MAGE) cost /= 2;
    return true;
}
