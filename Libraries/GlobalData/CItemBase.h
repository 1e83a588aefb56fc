#pragma once
// The item classes: one class per item category of "GItem.dbf" (KY_ITEM_CLASSES). Each class reads
// the base fields (ITEM_ID, NAME_TXT, DESC_TXT, VALUE, UNIT_ID) and then only its own fields, and
// checks its references in the link pass.
#include "GlobalData/CTextRef.h"
#include "GlobalData/IItem.h"

#include <memory>

class CDBTable;

// The one list of the item classes, one per category ("ITEM_CAT"), in the order of their table:
//   ITEM(class, base, category)  a class that only answers its category, declared from this list;
//   OWN(class, base, category)   a class with a body of its own, declared below.
// Every class answers its category and is built for it (CreateItemType) from this list; a new item
// class is one line here (and its body, for an OWN one).
// clang-format off
#define KY_ITEM_CLASSES(ITEM, OWN)                                                                           \
    ITEM(CItemValuable,        CItemBase,        L_VALUABLE)                                                 \
    ITEM(CItemSpecial,         CItemBase,        L_SPECIAL)                                                  \
    ITEM(CItemPotionRevive,    CItemBase,        L_POTION_REVIVE)                                            \
    ITEM(CItemArmor,           CItemEquipment,   L_ARMOR)                                                    \
    ITEM(CItemWeapon,          CItemEquipment,   L_WEAPON)                                                   \
    ITEM(CItemJewelry,         CItemEquipment,   L_JEWEL)                                                    \
    OWN(CItemBanner,           CItemEquipment,   L_BANNER)                                                   \
    ITEM(CItemTravelItem,      CItemEquipment,   L_TRAVEL_ITEM)                                              \
    ITEM(CItemOrb,             CItemBattle,      L_ORB)                                                      \
    ITEM(CItemTalisman,        CItemBattle,      L_TALISMAN)                                                 \
    OWN(CItemScroll,           CItemSpell,       L_SCROLL)                                                   \
    OWN(CItemWand,             CItemSpell,       L_WAND)                                                     \
    ITEM(CItemPotionBoostTemp, CItemPotionBoost, L_POTION_BOOST)                                             \
    ITEM(CItemPotionBoostPerm, CItemPotionBoost, L_POTION_PERMANENT)                                         \
    OWN(CItemPotionHeal,       CItemBase,        L_POTION_HEAL)
// clang-format on

class CItemBase : public IItem {
public:
    ~CItemBase() override;
    const char* GetName() const override { return m_r->name.GetText(); }
    const char* GetDescription() const override { return m_r->description.GetText(); }
    const CCurrency& GetValue() const override { return m_r->value; }
    const CNorvastID& GetUnitId() const override { return m_r->unitId; }
    const IItemExtension* GetExtension(const char* typeName) const override;
    void Link(const CGlobalData& holder) const override;

protected:
    // Reads the base fields of the current row.
    CItemBase(CDBTable& table, const CGlobalData& holder);

private:
    struct Record {
        CTextRef name;
        CTextRef description;
        CCurrency value;
        CNorvastID unitId;
    };
    std::unique_ptr<Record> m_r;
};

// Items worn or carried by a leader: a modifier and a bonus attack, both optional.
class CItemEquipment : public IItemExEquipment, public CItemBase {
public:
    const CNorvastID& GetModifierId() const override { return m_modifierId; }
    const CNorvastID& GetAttackId() const override { return m_attackId; }
    const IItemExtension* GetExtension(const char* typeName) const override;
    // A modifier that is set must exist; then an attack that is set must exist.
    void Link(const CGlobalData& holder) const override;

protected:
    // Reads the base fields, then MOD_EQUIP and ATTACK_ID.
    CItemEquipment(CDBTable& table, const CGlobalData& holder);

private:
    CNorvastID m_modifierId;
    CNorvastID m_attackId;
};

// A banner's modifier acts on the soldiers of the stack, so it must be one that soldiers accept.
class CItemBanner : public CItemEquipment {
public:
    CItemBanner(CDBTable& table, const CGlobalData& holder) : CItemEquipment(table, holder) {}
    const LItemCategory& GetCategory() const override;
    // The equipment checks, then the modifier must apply to soldiers. A banner without a modifier
    // has nothing to carry and is refused the same way.
    void Link(const CGlobalData& holder) const override;
};

// Items used in battle: the attack is required, the modifier is kept but not checked.
class CItemBattle : public IItemExEquipment, public CItemBase {
public:
    const CNorvastID& GetModifierId() const override { return m_modifierId; }
    const CNorvastID& GetAttackId() const override { return m_attackId; }
    const IItemExtension* GetExtension(const char* typeName) const override;
    void Link(const CGlobalData& holder) const override;

protected:
    // Reads the base fields, then ATTACK_ID and MOD_EQUIP.
    CItemBattle(CDBTable& table, const CGlobalData& holder);

private:
    CNorvastID m_attackId;
    CNorvastID m_modifierId;
};

// Items that cast a spell.
class CItemSpell : public IItemExSpell, public CItemBase {
public:
    const CNorvastID& GetSpellId() const override { return m_spellId; }
    const IItemExtension* GetExtension(const char* typeName) const override;
    // The spell must exist.
    void Link(const CGlobalData& holder) const override;

protected:
    // Reads the base fields, then SPELL_ID.
    CItemSpell(CDBTable& table, const CGlobalData& holder);

private:
    CNorvastID m_spellId;
};

// Cast once for free, then gone.
class CItemScroll : public CItemSpell {
public:
    CItemScroll(CDBTable& table, const CGlobalData& holder) : CItemSpell(table, holder) {}
    const LItemCategory& GetCategory() const override;
    const CCurrency& GetCastingCost() const override;
    bool IsConsumedOnUse() const override { return true; }
};

// Cast again and again, each time for its casting cost, which may not be zero.
class CItemWand : public CItemSpell {
public:
    // Reads the spell item's fields, then CASTING; a zero cost throws
    // "ItemWand: Invalid casting cost '%s'. Item '%s'".
    CItemWand(CDBTable& table, const CGlobalData& holder);
    const LItemCategory& GetCategory() const override;
    const CCurrency& GetCastingCost() const override { return m_castingCost; }
    bool IsConsumedOnUse() const override { return false; }

private:
    CCurrency m_castingCost;
};

// Potions that give a modifier, for a turn or for good.
class CItemPotionBoost : public IItemExPotionBoost, public CItemBase {
public:
    const CNorvastID& GetModifierId() const override { return m_modifierId; }
    const IItemExtension* GetExtension(const char* typeName) const override;
    // The modifier must exist and apply to soldiers.
    void Link(const CGlobalData& holder) const override;

protected:
    // Reads the base fields, then MOD_POTION.
    CItemPotionBoost(CDBTable& table, const CGlobalData& holder);

private:
    CNorvastID m_modifierId;
};

class CItemPotionHeal : public IItemExPotionHeal, public CItemBase {
public:
    static constexpr int32_t kMinHitPoints = 1;
    static constexpr int32_t kMaxHitPoints = 9999;

    // Reads the base fields, then HP_POTION; outside 1..9999 throws
    // "ItemPotionHeal: Qty HP '%d' is outside range [%d:%d]".
    CItemPotionHeal(CDBTable& table, const CGlobalData& holder);
    const LItemCategory& GetCategory() const override;
    int32_t GetHitPoints() const override { return m_hitPoints; }
    const IItemExtension* GetExtension(const char* typeName) const override;

private:
    int32_t m_hitPoints = 0;
};

// The classes of KY_ITEM_CLASSES that only answer their category.
#define KY_DECLARE_ITEM_CLASS(Class, Base, category)                                                         \
    class Class : public Base {                                                                              \
    public:                                                                                                  \
        Class(CDBTable& table, const CGlobalData& holder) : Base(table, holder) {}                           \
        const LItemCategory& GetCategory() const override;                                                   \
    };
#define KY_OWN_ITEM_CLASS(Class, Base, category)
KY_ITEM_CLASSES(KY_DECLARE_ITEM_CLASS, KY_OWN_ITEM_CLASS)
#undef KY_OWN_ITEM_CLASS
#undef KY_DECLARE_ITEM_CLASS

// Builds the item class of `category` from the current row; a category of no item class throws
// "ItemList: Unknown item category '%s'. Table '%s'".
std::unique_ptr<IItem> CreateItemType(const LItemCategory& category, CDBTable& table,
                                      const CGlobalData& holder);
