#pragma once
// The item classes: one class per item category of "GItem.dbf". Each class reads the base fields
// (ITEM_ID, NAME_TXT, DESC_TXT, VALUE, UNIT_ID) and then only its own fields, and checks its
// references in the link pass.
#include "GlobalData/CTextRef.h"
#include "GlobalData/IItem.h"

#include <memory>

class CDBTable;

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

class CItemValuable : public CItemBase {
public:
    CItemValuable(CDBTable& table, const CGlobalData& holder) : CItemBase(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_VALUABLE; }
};

class CItemSpecial : public CItemBase {
public:
    CItemSpecial(CDBTable& table, const CGlobalData& holder) : CItemBase(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_SPECIAL; }
};

class CItemPotionRevive : public CItemBase {
public:
    CItemPotionRevive(CDBTable& table, const CGlobalData& holder) : CItemBase(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_POTION_REVIVE; }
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

class CItemArmor : public CItemEquipment {
public:
    CItemArmor(CDBTable& table, const CGlobalData& holder) : CItemEquipment(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_ARMOR; }
};

class CItemWeapon : public CItemEquipment {
public:
    CItemWeapon(CDBTable& table, const CGlobalData& holder) : CItemEquipment(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_WEAPON; }
};

class CItemJewelry : public CItemEquipment {
public:
    CItemJewelry(CDBTable& table, const CGlobalData& holder) : CItemEquipment(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_JEWEL; }
};

// A banner's modifier acts on the soldiers of the stack, so it must be one that soldiers accept.
class CItemBanner : public CItemEquipment {
public:
    CItemBanner(CDBTable& table, const CGlobalData& holder) : CItemEquipment(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_BANNER; }
    // The equipment checks, then the modifier must apply to soldiers. A banner without a modifier
    // has nothing to carry and is refused the same way.
    void Link(const CGlobalData& holder) const override;
};

class CItemTravelItem : public CItemEquipment {
public:
    CItemTravelItem(CDBTable& table, const CGlobalData& holder) : CItemEquipment(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_TRAVEL_ITEM; }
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

class CItemOrb : public CItemBattle {
public:
    CItemOrb(CDBTable& table, const CGlobalData& holder) : CItemBattle(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_ORB; }
};

class CItemTalisman : public CItemBattle {
public:
    CItemTalisman(CDBTable& table, const CGlobalData& holder) : CItemBattle(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_TALISMAN; }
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
    const LItemCategory& GetCategory() const override { return LItemCategory::L_SCROLL; }
    const CCurrency& GetCastingCost() const override;
    bool IsConsumedOnUse() const override { return true; }
};

// Cast again and again, each time for its casting cost, which may not be zero.
class CItemWand : public CItemSpell {
public:
    // Reads the spell item's fields, then CASTING; a zero cost throws
    // "ItemWand: Invalid casting cost '%s'. Item '%s'".
    CItemWand(CDBTable& table, const CGlobalData& holder);
    const LItemCategory& GetCategory() const override { return LItemCategory::L_WAND; }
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

class CItemPotionBoostTemp : public CItemPotionBoost {
public:
    CItemPotionBoostTemp(CDBTable& table, const CGlobalData& holder) : CItemPotionBoost(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_POTION_BOOST; }
};

class CItemPotionBoostPerm : public CItemPotionBoost {
public:
    CItemPotionBoostPerm(CDBTable& table, const CGlobalData& holder) : CItemPotionBoost(table, holder) {}
    const LItemCategory& GetCategory() const override { return LItemCategory::L_POTION_PERMANENT; }
};

class CItemPotionHeal : public IItemExPotionHeal, public CItemBase {
public:
    static constexpr int32_t kMinHitPoints = 1;
    static constexpr int32_t kMaxHitPoints = 9999;

    // Reads the base fields, then HP_POTION; outside 1..9999 throws
    // "ItemPotionHeal: Qty HP '%d' is outside range [%d:%d]".
    CItemPotionHeal(CDBTable& table, const CGlobalData& holder);
    const LItemCategory& GetCategory() const override { return LItemCategory::L_POTION_HEAL; }
    int32_t GetHitPoints() const override { return m_hitPoints; }
    const IItemExtension* GetExtension(const char* typeName) const override;

private:
    int32_t m_hitPoints = 0;
};

// Builds the item class of `category` from the current row; a category of no item class throws
// "ItemList: Unknown item category '%s'. Table '%s'".
std::unique_ptr<IItem> CreateItemType(const LItemCategory& category, CDBTable& table,
                                      const CGlobalData& holder);
