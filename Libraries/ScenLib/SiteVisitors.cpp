/*
 * Checks and carries out single changes to the sites of a scenario: a player joins a site's
 * visitors, or a spell, goods or a unit for hire are added to or taken off what a site offers.
 * Each CanApply reads the map through const lookups, while each Apply fetches its site again for
 * change and leaves the work to the site, passing itself along as the visitor. The free functions
 * at the end only pick the visitor class and hand its arguments to RunScenarioVisitor.
 */
#include "ScenLib/SiteVisitors.h"

#include "GlobalData/IItem.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorSite.h"

namespace {

// The site of that kind, or null when the identifier names none or a site of another kind.
template <class T>
const T* FindSiteOfKind(const INorvastObjectMap* map, const CNorvastID& id) {
    // The cast gives null for a missing site as well as for a site of another class, so callers
    // need only one test.
    return dynamic_cast<const T*>(GetSite(map, id));
}

template <class T>
T* FindSiteOfKindForChange(INorvastObjectMap* map, const CNorvastID& id) {
    // The kind is checked on the const object first: a wrong identifier returns before anything is
    // fetched for change, and the static_cast below is valid only because of this check.
    if (!FindSiteOfKind<T>(map, id)) return nullptr;
    return static_cast<T*>(GetSiteForChange(map, id));
}

} // namespace

bool CVisitorSiteAddVisiter::CanApply() const {
    return GetSite(m_map, m_site) && GetPlayer(m_map, m_player);
}

bool CVisitorSiteAddVisiter::Apply() {
    CNorSite* site = GetSiteForChange(m_map, m_site);
    return site && site->AddVisiter(*this, m_player);
}

bool CVisitorMageDelSpell::CanApply() const {
    const CNorSiteMage* tower = FindSiteOfKind<CNorSiteMage>(m_map, m_tower);
    // FindSpell answers SiteGoodsEnd for a spell the tower does not list, so removing such a spell
    // is refused.
    return tower && tower->FindSpell(m_spell) != tower->SiteGoodsEnd();
}

bool CVisitorMageDelSpell::Apply() {
    CNorSiteMage* tower = FindSiteOfKindForChange<CNorSiteMage>(m_map, m_tower);
    return tower && tower->RemoveSpell(*this, m_spell);
}

bool CVisitorMerchantAddItem::CanApply() const {
    if (!FindSiteOfKind<CNorSiteMerchant>(m_map, m_merchant) || m_count < 1) return false;
    const IItem* type = FindItemType(m_itemType);
    if (!type) return false;
    const LItemCategory category = type->GetCategory();
    // Both tests must hold: a category that is not resolved is refused just as a valuable is.
    return category.IsResolved() && !(category == LItemCategory::L_VALUABLE);
}

bool CVisitorMerchantAddItem::Apply() {
    CNorSiteMerchant* merchant = FindSiteOfKindForChange<CNorSiteMerchant>(m_map, m_merchant);
    // Only the merchant is looked up again; the tests of count and item type stand in CanApply and
    // are not repeated here.
    return merchant && merchant->AddGoods(*this, m_itemType, m_count);
}

bool CVisitorMerchantDelItem::CanApply() const {
    const CNorSiteMerchant* merchant = FindSiteOfKind<CNorSiteMerchant>(m_map, m_merchant);
    return merchant && merchant->FindGoods(m_itemType) != merchant->SiteGoodsEnd();
}

bool CVisitorMerchantDelItem::Apply() {
    CNorSiteMerchant* merchant = FindSiteOfKindForChange<CNorSiteMerchant>(m_map, m_merchant);
    return merchant && merchant->RemoveGoods(*this, m_itemType);
}

bool CVisitorMercDelUnit::CanApply() const {
    const CNorSiteMercs* camp = FindSiteOfKind<CNorSiteMercs>(m_map, m_camp);
    return camp && camp->FindMerc(m_unitType) != camp->SiteGoodsEnd();
}

bool CVisitorMercDelUnit::Apply() {
    CNorSiteMercs* camp = FindSiteOfKindForChange<CNorSiteMercs>(m_map, m_camp);
    return camp && camp->RemoveMerc(*this, m_unitType);
}

bool VisitorSiteAddVisiter(const CNorvastID& site, const CNorvastID& player, INorvastObjectMap* map,
                           int mode) {
    return RunScenarioVisitor<CVisitorSiteAddVisiter>(map, mode, site, player);
}

bool VisitorMageDelSpell(const CNorvastID& tower, const CNorvastID& spell, INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorMageDelSpell>(map, mode, tower, spell);
}

bool VisitorMerchantAddItem(const CNorvastID& merchant, const CNorvastID& itemType, int32_t count,
                            INorvastObjectMap* map, int mode) {
    return RunScenarioVisitor<CVisitorMerchantAddItem>(map, mode, merchant, itemType, count);
}

bool VisitorMerchantDelItem(const CNorvastID& merchant, const CNorvastID& itemType, INorvastObjectMap* map,
                            int mode) {
    return RunScenarioVisitor<CVisitorMerchantDelItem>(map, mode, merchant, itemType);
}

bool VisitorMercDelUnit(const CNorvastID& camp, const CNorvastID& unitType, INorvastObjectMap* map,
                        int mode) {
    return RunScenarioVisitor<CVisitorMercDelUnit>(map, mode, camp, unitType);
}
