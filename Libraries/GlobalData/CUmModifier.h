#pragma once
// The modifier side of a unit-modifier decorator. A scenario unit reads its type through a chain of
// decorators made from modifier records, the newest outermost: each decorator wraps the view inside
// it (the unit type itself or an older decorator), answers some operations differently and
// forwards the rest. Every layer keeps its answers inside the unit and attack value limits, so a
// later modifier works on the clamped answers of the earlier ones.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/CTextRef.h"
#include "GlobalData/LEnumerations.h"
#include "KyDbf/CDBTable.h"

#include <cstdint>

class CGlobalData;
class IUsUnit;
class IUsSoldier;
class IUsStackLeader;
class IAttack;

// Element bits of HasElement.
enum EUmElementBit : int {
    kUmMoveAllowance = 1,
    kUmScoutingRange = 2,
    kUmLeadership = 4,
    kUmMoveAbility = 8,
    kUmLeaderAbility = 16,
    kUmQtyDamage = 32,
    kUmPower = 64,
    kUmInitiative = 128,
    kUmHitPoints = 256,
    kUmRegeneration = 512,
    kUmArmor = 1024,
    kUmImmunityAlways = 2048,
    kUmImmunityOnce = 4096,
    kUmImmunityClassAlways = 8192,
    kUmImmunityClassOnce = 16384,
    kUmAttackDrain = 32768,
};

class CUmModifier {
public:
    // Unlinked, made from the modifier record `modifierId`.
    explicit CUmModifier(const CNorvastID& modifierId);
    // Copies the link record with its three values: a clone of an unlinked prototype is unlinked.
    CUmModifier(const CUmModifier& other) = default;
    CUmModifier& operator=(const CUmModifier&) = delete;
    // Leaves the neighbours alone: the owner relinks them first.
    virtual ~CUmModifier();

    // A new decorator of the same class with copies of every element value and of the link record.
    virtual CUmModifier* Clone() const = 0;
    // Whether the modifier still has an effect for a leader of that leadership (null: true).
    virtual bool CanApplyAtLeadership(const int* leadership) const = 0;
    // Whether the modifier can act on that unit type (read through its outermost view).
    virtual bool CanApplyToUnit(const IUsUnit* unit) const = 0;
    virtual bool CanApplyToCategory(const LUnitCategory& category) const = 0;
    // A pure malus / a bonus.
    virtual bool IsNegative() const = 0;
    virtual bool IsPositive() const = 0;
    // Whether the modifier carries the element of that bit (EUmElementBit).
    virtual bool HasElement(int element) const = 0;
    // The first non-zero value of the modifier, else 0.
    virtual int GetValue() const = 0;
    // The description text (DESC), "" when there is none. The soldier view of a decorator has an
    // operation of the same name (the unit's own description), so the modifier's text is reached
    // through this non-virtual entry and the virtual GetModifierDescription.
    const char* GetDescription() const { return GetModifierDescription(); }
    virtual const char* GetModifierDescription() const = 0;
    // Copies the identifier of the wrapped view into this decorator's own unit identifier.
    virtual void UpdateUnitId() = 0;
    // This decorator's unit view.
    virtual IUsUnit* AsUnit() = 0;
    virtual const IUsUnit* AsUnit() const = 0;

    // The wrapped view (the unit type or the next decorator inward), null until linked.
    IUsUnit* GetPrev() const { return m_link.prev; }
    // The decorator that wraps this one (outward), null for the outermost.
    CUmModifier* GetNext() const { return m_link.next; }
    const CNorvastID& GetModifierId() const { return m_link.modifierId; }
    void SetNext(CUmModifier* next) { m_link.next = next; }
    // Stores the wrapped view and refreshes the unit identifier of this decorator and of every
    // decorator outward of it, so that every view of the chain holds the base type's identifier.
    void SetPrev(IUsUnit* prev);

    // The decorator behind a unit view; null for null or for a view that is no decorator.
    static CUmModifier* FromUnit(IUsUnit* unit);
    static const CUmModifier* FromUnit(const IUsUnit* unit);

    // Chain operations for the owner of a chain. `outermost` is the unit's current outermost view.
    // Add puts `decorator` (unlinked, e.g. a clone) outermost and takes it; null changes nothing.
    static void AddToChain(IUsUnit*& outermost, CUmModifier* decorator);
    // Removes and deletes the outermost decorator made from `modifierId`; false when none is.
    static bool RemoveFromChain(IUsUnit*& outermost, const CNorvastID& modifierId);
    // Deletes every decorator; `outermost` becomes the unit type itself.
    static void DeleteChain(IUsUnit*& outermost);

    // Fallbacks for a decorator that wraps nothing (a prototype) or a view without the decorated
    // interface: neutral answers instead of a crash.
    static const IUsSoldier& NullSoldier();
    static const IUsStackLeader& NullStackLeader();
    static const IAttack& NullAttack();

protected:
    // Loading of the element rows ("GModifL.dbf", filtered to one modifier): for every row in
    // table order reads TYPE and DESC (the last row's DESC wins) and hands the element to
    // `readElement`, which reads the element's fields and answers false for an element the
    // group does not accept. No row at all fails with "DB: Missing '%s' from '%s'".
    template <class ReadElement>
    void ReadRows(CDBTable& table, const CGlobalData& holder, CTextRef& description,
                  ReadElement&& readElement);

    // A percentage element: refuses a second row of it, reads PERCENT (-100..100, not 0; not
    // negative when `notNegative`), stores it and sets the flag.
    static void ReadPercentElement(CDBTable& table, const LModifierElement& element, bool& flag,
                                   CPercent& value, bool notNegative);
    // A number element: the same with NUMBER (any value but 0).
    static void ReadNumberElement(CDBTable& table, const LModifierElement& element, bool& flag,
                                  int32_t& value);
    [[noreturn]] static void ThrowInvalidType(CDBTable& table, const LModifierElement& element);

private:
    static void ReadRowHeader(CDBTable& table, const CGlobalData& holder, LModifierElement& element,
                              CTextRef& description);
    [[noreturn]] static void ThrowNoRows(CDBTable& table, const CNorvastID& modifierId);

    struct Link {
        CUmModifier* next = nullptr;
        IUsUnit* prev = nullptr;
        CNorvastID modifierId;
    };
    Link m_link;
};

template <class ReadElement>
void CUmModifier::ReadRows(CDBTable& table, const CGlobalData& holder, CTextRef& description,
                           ReadElement&& readElement) {
    if (table.Eof()) ThrowNoRows(table, m_link.modifierId);
    for (; !table.Eof(); table.Next()) {
        LModifierElement element;
        ReadRowHeader(table, holder, element, description);
        if (!readElement(element)) ThrowInvalidType(table, element);
    }
}

// Limits every layer keeps its answers in.
template <class T>
constexpr T UmClamp(T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}
