#pragma once
// The visitors that change sites: their visitors, a mage tower's spells, a merchant's goods and a
// mercenary camp's units, each with its wrapper.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

// A player of the map joins the visitors of a site of any kind.
class CVisitorSiteAddVisiter : public CScenarioVisitor {
public:
    CVisitorSiteAddVisiter(const CNorvastID& site, const CNorvastID& player, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_site(site), m_player(player) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_site;
    CNorvastID m_player;
};

// A mage tower stops selling a spell it lists.
class CVisitorMageDelSpell : public CScenarioVisitor {
public:
    CVisitorMageDelSpell(const CNorvastID& tower, const CNorvastID& spell, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_tower(tower), m_spell(spell) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_tower;
    CNorvastID m_spell;
};

// A merchant gets pieces of an item type to sell: a type of the global data that is no valuable,
// and at least one piece.
class CVisitorMerchantAddItem : public CScenarioVisitor {
public:
    CVisitorMerchantAddItem(const CNorvastID& merchant, const CNorvastID& itemType, int32_t count,
                            INorvastObjectMap* map)
        : CScenarioVisitor(map), m_merchant(merchant), m_itemType(itemType), m_count(count) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_merchant;
    CNorvastID m_itemType;
    int32_t m_count;
};

// A merchant sells one piece of an item type it has.
class CVisitorMerchantDelItem : public CScenarioVisitor {
public:
    CVisitorMerchantDelItem(const CNorvastID& merchant, const CNorvastID& itemType, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_merchant(merchant), m_itemType(itemType) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_merchant;
    CNorvastID m_itemType;
};

// A mercenary camp hires out its first unit of a type; the rest are ordered by name, then level.
class CVisitorMercDelUnit : public CScenarioVisitor {
public:
    CVisitorMercDelUnit(const CNorvastID& camp, const CNorvastID& unitType, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_camp(camp), m_unitType(unitType) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_camp;
    CNorvastID m_unitType;
};

bool VisitorSiteAddVisiter(const CNorvastID& site, const CNorvastID& player, INorvastObjectMap* map,
                           int mode);
bool VisitorMageDelSpell(const CNorvastID& tower, const CNorvastID& spell, INorvastObjectMap* map, int mode);
bool VisitorMerchantAddItem(const CNorvastID& merchant, const CNorvastID& itemType, int32_t count,
                            INorvastObjectMap* map, int mode);
bool VisitorMerchantDelItem(const CNorvastID& merchant, const CNorvastID& itemType, INorvastObjectMap* map,
                            int mode);
bool VisitorMercDelUnit(const CNorvastID& camp, const CNorvastID& unitType, INorvastObjectMap* map, int mode);
