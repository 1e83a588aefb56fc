/*
 * Turns a row of the item table into an object of the class for its category, and later checks the
 * identifiers that object holds. CreateItemType searches the classes of KY_ITEM_CLASSES by
 * category and calls the constructor of the match, which reads the base fields before the fields
 * of its own class. Link runs afterwards as a separate pass, since it looks identifiers up in
 * tables of CGlobalData that must be filled by then, and a bad reference throws. Class-specific
 * data is reached through the QueryIItemEx functions, which ask GetExtension by type name and may
 * return null.
 */
#include "GlobalData/CItemBase.h"

#include "GlobalData/CAttackTable.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"
#include "GlobalData/TUnitModifier.h"
#include "KyDbf/CDBTable.h"

#include <cstring>
#include <type_traits>

namespace {

// An identifier field in which a blank means none.
void ReadOptionalId(CNorvastID& out, CDBTable& table, const char* field) {
    // The blank is stored as a default CNorvastID, the state that Link later tests with IsEmpty.
    // Required fields such as SPELL_ID are read this way too, so a missing one is refused in Link
    // and not while reading.
    if (table.IsEmpty(field)) {
        out = CNorvastID();
        return;
    }
    DbReadId(out, table, field);
}

// An item class's answer to GetExtension for the one extension `Ex` it offers, asked by name.
template <class Ex>
const IItemExtension* ExtensionNamed(const Ex* item, const char* typeName) {
    // Taking an Ex pointer makes the caller convert `this` to its Ex part first, so the
    // IItemExtension handed out belongs to that part and QueryExtension can cast it back. The
    // names are compared as text, and a null name gets null.
    return typeName && std::strcmp(typeName, Ex::kTypeName) == 0 ? item : nullptr;
}

template <class Ex>
const Ex* QueryExtension(const IItem* item) {
    return item ? static_cast<const Ex*>(item->GetExtension(Ex::kTypeName)) : nullptr;
}

// "<prefix>: <what> '<value>'. Item '<item>'".
[[noreturn]] void ThrowItemError(const char* format, const CNorvastID& value, const CNorvastID& item) {
    char a[CNorvastID::kTextSize];
    char b[CNorvastID::kTextSize];
    ThrowDbFormatted(format, value.ToString(a), item.ToString(b));
}

// The link pass checks only against the tables that are loaded: a slot that no loader filled
// answers null and its references are not looked up. An identifier that a class requires is never
// blank, whatever is loaded.
const TUnitModifier* FindModifier(const CGlobalObjectTable& modifiers, const CNorvastID& id) {
    // A record of another type counts as missing, because dynamic_cast gives null for it just as
    // it does for a null Find result.
    return dynamic_cast<const TUnitModifier*>(modifiers.Find(id));
}

} // namespace

IItemExtension::~IItemExtension() = default;
IItemExEquipment::~IItemExEquipment() = default;
IItemExSpell::~IItemExSpell() = default;
IItemExPotionBoost::~IItemExPotionBoost() = default;
IItemExPotionHeal::~IItemExPotionHeal() = default;
IItem::~IItem() = default;

const IItemExEquipment* QueryIItemExEquipment(const IItem* item) {
    return QueryExtension<IItemExEquipment>(item);
}

const IItemExSpell* QueryIItemExSpell(const IItem* item) {
    return QueryExtension<IItemExSpell>(item);
}

const IItemExPotionBoost* QueryIItemExPotionBoost(const IItem* item) {
    return QueryExtension<IItemExPotionBoost>(item);
}

const IItemExPotionHeal* QueryIItemExPotionHeal(const IItem* item) {
    return QueryExtension<IItemExPotionHeal>(item);
}

// Record must exist before the reads below write into it. This constructor finishes before a
// derived one starts reading, so GetId() can already name the item in CItemWand's error.
CItemBase::CItemBase(CDBTable& table, const CGlobalData& holder) : m_r(std::make_unique<Record>()) {
    DbReadId(m_id, table, "ITEM_ID");
    DbReadTextRef(m_r->name, table, "NAME_TXT", holder.GetTexts());
    DbReadTextRef(m_r->description, table, "DESC_TXT", holder.GetTexts());
    DbReadCurrency(m_r->value, table, "VALUE");
    DbReadId(m_r->unitId, table, "UNIT_ID");
}

CItemBase::~CItemBase() = default;

const IItemExtension* CItemBase::GetExtension(const char*) const {
    return nullptr;
}

void CItemBase::Link(const CGlobalData&) const {}

CItemEquipment::CItemEquipment(CDBTable& table, const CGlobalData& holder) : CItemBase(table, holder) {
    ReadOptionalId(m_modifierId, table, "MOD_EQUIP");
    ReadOptionalId(m_attackId, table, "ATTACK_ID");
}

const IItemExtension* CItemEquipment::GetExtension(const char* typeName) const {
    return ExtensionNamed<IItemExEquipment>(this, typeName);
}

void CItemEquipment::Link(const CGlobalData& holder) const {
    const CGlobalObjectTable* modifiers = holder.GetModifiers();
    if (!m_modifierId.IsEmpty() && modifiers && !FindModifier(*modifiers, m_modifierId))
        ThrowItemError("ItemEquipment: Invalid modifier '%s'. Item '%s'", m_modifierId, GetId());
    const CAttackTable* attacks = holder.GetAttacks();
    if (!m_attackId.IsEmpty() && attacks && !attacks->Find(m_attackId))
        ThrowItemError("ItemEquipment: Invalid bonus attack '%s'. Item '%s'", m_attackId, GetId());
}

void CItemBanner::Link(const CGlobalData& holder) const {
    // The base check runs first, so a set but unknown modifier is reported as ItemEquipment's
    // error; the one below is left for a blank modifier or one that soldiers do not accept.
    CItemEquipment::Link(holder);
    const CGlobalObjectTable* modifiers = holder.GetModifiers();
    if (!modifiers) return;
    const TUnitModifier* modifier = FindModifier(*modifiers, GetModifierId());
    if (!modifier || !modifier->CanApplyToCategory(LUnitCategory::L_SOLDIER))
        ThrowItemError("CItemBanner: Invalid type of modifier '%s'. Item '%s'", GetModifierId(), GetId());
}

CItemBattle::CItemBattle(CDBTable& table, const CGlobalData& holder) : CItemBase(table, holder) {
    ReadOptionalId(m_attackId, table, "ATTACK_ID");
    ReadOptionalId(m_modifierId, table, "MOD_EQUIP");
}

const IItemExtension* CItemBattle::GetExtension(const char* typeName) const {
    return ExtensionNamed<IItemExEquipment>(this, typeName);
}

void CItemBattle::Link(const CGlobalData& holder) const {
    const CAttackTable* attacks = holder.GetAttacks();
    // A blank attack throws even with no attack table loaded, while a set one is looked up only
    // when the table is there.
    if (m_attackId.IsEmpty() || (attacks && !attacks->Find(m_attackId)))
        ThrowItemError("ItemBattle: Invalid attack '%s'. Item '%s'", m_attackId, GetId());
}

CItemSpell::CItemSpell(CDBTable& table, const CGlobalData& holder) : CItemBase(table, holder) {
    ReadOptionalId(m_spellId, table, "SPELL_ID");
}

const IItemExtension* CItemSpell::GetExtension(const char* typeName) const {
    return ExtensionNamed<IItemExSpell>(this, typeName);
}

void CItemSpell::Link(const CGlobalData& holder) const {
    const CGlobalObjectTable* spells = holder.GetSpells();
    if (m_spellId.IsEmpty() || (spells && !spells->Find(m_spellId)))
        ThrowItemError("ItemSpell: Invalid spell '%s'. Item '%s'", m_spellId, GetId());
}

const CCurrency& CItemScroll::GetCastingCost() const {
    // A static, so the returned reference outlives the call; all scrolls share it.
    static const CCurrency kFree("G0000:R0000:Y0000:E0000:W0000");
    return kFree;
}

CItemWand::CItemWand(CDBTable& table, const CGlobalData& holder) : CItemSpell(table, holder) {
    DbReadCurrency(m_castingCost, table, "CASTING");
    if (m_castingCost.IsZero()) {
        char cost[CCurrency::kTextSize];
        char id[CNorvastID::kTextSize];
        ThrowDbFormatted("ItemWand: Invalid casting cost '%s'. Item '%s'", m_castingCost.ToString(cost),
                         GetId().ToString(id));
    }
}

CItemPotionBoost::CItemPotionBoost(CDBTable& table, const CGlobalData& holder) : CItemBase(table, holder) {
    ReadOptionalId(m_modifierId, table, "MOD_POTION");
}

const IItemExtension* CItemPotionBoost::GetExtension(const char* typeName) const {
    return ExtensionNamed<IItemExPotionBoost>(this, typeName);
}

void CItemPotionBoost::Link(const CGlobalData& holder) const {
    const CGlobalObjectTable* modifiers = holder.GetModifiers();
    // Three cases: a set modifier without a loaded table is left unchecked, a blank one reaches
    // the throw below even when the table is null, and a set one with a table must be found as a
    // TUnitModifier.
    if (!modifiers && !m_modifierId.IsEmpty()) return;
    const TUnitModifier* modifier = modifiers ? FindModifier(*modifiers, m_modifierId) : nullptr;
    if (!modifier) ThrowItemError("ItemPotionBoost: Missing modifier '%s'. Item '%s'", m_modifierId, GetId());
    if (!modifier->CanApplyToCategory(LUnitCategory::L_SOLDIER))
        ThrowItemError("ItemPotionBoost: Invalid type of modifier '%s'. Item '%s'", m_modifierId, GetId());
}

CItemPotionHeal::CItemPotionHeal(CDBTable& table, const CGlobalData& holder) : CItemBase(table, holder) {
    DbReadInt(m_hitPoints, table, "HP_POTION");
    // Both bounds are allowed: 1 and 9999 pass, 0 and 10000 throw.
    if (m_hitPoints < kMinHitPoints || m_hitPoints > kMaxHitPoints)
        ThrowDbFormatted("ItemPotionHeal: Qty HP '%d' is outside range [%d:%d]", m_hitPoints, kMinHitPoints,
                         kMaxHitPoints);
}

const IItemExtension* CItemPotionHeal::GetExtension(const char* typeName) const {
    return ExtensionNamed<IItemExPotionHeal>(this, typeName);
}

// Passed for both ITEM and OWN, so it defines GetCategory for every listed class. The assertion
// matters for the OWN classes, whose base is written by hand in the header and must agree with the
// list.
#define KY_ITEM_CATEGORY(Class, Base, category)                                                              \
    static_assert(std::is_base_of_v<Base, Class>);                                                           \
    const LItemCategory& Class::GetCategory() const {                                                        \
        return LItemCategory::category;                                                                      \
    }
KY_ITEM_CLASSES(KY_ITEM_CATEGORY, KY_ITEM_CATEGORY)
#undef KY_ITEM_CATEGORY

namespace {

// Gives each constructor the same function type, so that the classes can share one table.
template <class T>
std::unique_ptr<IItem> MakeItem(CDBTable& table, const CGlobalData& holder) {
    return std::make_unique<T>(table, holder);
}

using ItemFactory = std::unique_ptr<IItem> (*)(CDBTable&, const CGlobalData&);

struct ItemClass {
    // Held by address, so CreateItemType reads the constant's state at the time of the call.
    const LItemCategory* category;
    ItemFactory make;
};

} // namespace

std::unique_ptr<IItem> CreateItemType(const LItemCategory& category, CDBTable& table,
                                      const CGlobalData& holder) {
#define KY_ITEM_CLASS(Class, Base, category) {&LItemCategory::category, MakeItem<Class>},
    const ItemClass classes[] = {KY_ITEM_CLASSES(KY_ITEM_CLASS, KY_ITEM_CLASS)};
#undef KY_ITEM_CLASS
    // A constant that is not resolved matches no class, even one whose constant is unresolved too.
    if (category.IsResolved())
        for (const ItemClass& c : classes)
            if (c.category->IsResolved() && *c.category == category) return c.make(table, holder);
    // Reached for an unresolved category as well as for one that no class lists.
    ThrowDbFormatted("ItemList: Unknown item category '%s'. Table '%s'", category.GetText(), table.GetName());
}
