#pragma once
// The interface of an item type ("GItem.dbf") and the extension views that some item classes
// offer: equipment and battle items (a modifier and an attack), spell items (a spell and a casting
// cost), boosting potions (a modifier) and healing potions (hit points). A view is asked for by
// the name of its interface, through the query functions below.
#include "GlobalData/CCurrency.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"

#include <cstdint>

class CGlobalData;

// The base of every extension view.
class IItemExtension {
public:
    virtual ~IItemExtension();
};

class IItemExEquipment : public IItemExtension {
public:
    static constexpr const char* kTypeName = "IItemExEquipment";
    ~IItemExEquipment() override;
    // MOD_EQUIP: the modifier the item grants, empty when none.
    virtual const CNorvastID& GetModifierId() const = 0;
    // ATTACK_ID: the attack the item grants, empty when none.
    virtual const CNorvastID& GetAttackId() const = 0;
};

class IItemExSpell : public IItemExtension {
public:
    static constexpr const char* kTypeName = "IItemExSpell";
    ~IItemExSpell() override;
    // What one use costs: nothing for a scroll, the CASTING cost for a wand.
    virtual const CCurrency& GetCastingCost() const = 0;
    virtual const CNorvastID& GetSpellId() const = 0;
    // True when one use destroys the item (a scroll).
    virtual bool IsConsumedOnUse() const = 0;
};

class IItemExPotionBoost : public IItemExtension {
public:
    static constexpr const char* kTypeName = "IItemExPotionBoost";
    ~IItemExPotionBoost() override;
    // MOD_POTION: the modifier the potion gives.
    virtual const CNorvastID& GetModifierId() const = 0;
};

class IItemExPotionHeal : public IItemExtension {
public:
    static constexpr const char* kTypeName = "IItemExPotionHeal";
    ~IItemExPotionHeal() override;
    // HP_POTION: the hit points the potion restores, 1..9999.
    virtual int32_t GetHitPoints() const = 0;
};

// An item type. Its identifier is ITEM_ID.
class IItem : public INorObject {
public:
    ~IItem() override;
    // The class's category constant.
    virtual const LItemCategory& GetCategory() const = 0;
    // NAME_TXT and DESC_TXT, "" when there is no text.
    virtual const char* GetName() const = 0;
    virtual const char* GetDescription() const = 0;
    virtual const CCurrency& GetValue() const = 0;
    // UNIT_ID: the unit type whose pictures show the item.
    virtual const CNorvastID& GetUnitId() const = 0;
    // The extension view named `typeName` (one of the kTypeName texts) when the class offers it,
    // else null.
    virtual const IItemExtension* GetExtension(const char* typeName) const = 0;
    // Checks the identifiers the item holds against the other tables; failures throw.
    virtual void Link(const CGlobalData& holder) const = 0;
};

// The views of an item type, null for a null item or one without that view.
const IItemExEquipment* QueryIItemExEquipment(const IItem* item);
const IItemExSpell* QueryIItemExSpell(const IItem* item);
const IItemExPotionBoost* QueryIItemExPotionBoost(const IItem* item);
const IItemExPotionHeal* QueryIItemExPotionHeal(const IItem* item);
