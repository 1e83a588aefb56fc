/*
 * Keeps the chain of modifier decorators around a unit and supplies what the concrete decorators
 * share. Each decorator links inward through `prev` to the view it wraps and outward through
 * `next` to the decorator around it; callers hold the outermost view, which the chain operations
 * update. Adding, removing and deleting keep both directions in step and refresh the unit
 * identifiers that decorators copy from inside. The rest is row-reading helpers, which throw on
 * bad data, and shared null views that stand in when nothing suitable is wrapped.
 */
#include "GlobalData/CUmModifier.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/IAttack.h"
#include "GlobalData/IUsUnit.h"
#include "GlobalData/KyDbException.h"

namespace {

const CCurrency& ZeroAmount() {
    // Cleared explicitly once, on first use; the cost getters return references, so the amount has
    // to outlive every call.
    static const CCurrency zero = [] {
        CCurrency amount;
        amount.Clear();
        return amount;
    }();
    return zero;
}

// Neutral answers for a decorator with nothing (usable) inside it.
class CUmNullSoldier final : public IUsSoldier {
public:
    const char* GetName() const override { return ""; }
    const char* GetDescription() const override { return ""; }
    const CNorvastID& GetRaceId() const override { return g_emptyNorvastId; }
    const LSubRaceCategory& GetSubRace() const override { return m_subRace; }
    const LUnitBranch& GetBranch() const override { return m_branch; }
    bool IsSizeSmall() const override { return true; }
    bool IsSexMale() const override { return false; }
    int GetLevel() const override { return 0; }
    int GetHitPoints() const override { return 0; }
    // Overwrites the caller's object, so no earlier value in `out` survives as an armor figure.
    CPercent& GetArmor(CPercent& out) const override {
        out = CPercent();
        return out;
    }
    const CNorvastID& GetBaseUnitId() const override { return g_emptyNorvastId; }
    const LDeathAnimCategory& GetDeathAnim() const override { return m_deathAnim; }
    const CPercent& GetRegen() const override { return m_regen; }
    int GetXpNext() const override { return 0; }
    int GetXpKilled() const override { return 0; }
    const LImmuneCat& GetImmunityByClass(const LAttackClass&) const override {
        return LImmuneCat::L_NOTIMMUNE;
    }
    const LImmuneCat& GetImmunityBySource(const LAttackSource&) const override {
        return LImmuneCat::L_NOTIMMUNE;
    }
    // Null rather than the null attack view: callers of GetAttack must be ready for a soldier
    // without an attack, as CUmAttack::GetAttack is.
    IAttack* GetAttack() const override { return nullptr; }
    IAttack* GetAttack2() const override { return nullptr; }
    bool AttacksTwice() const override { return false; }
    const CCurrency& GetEnrollCost() const override { return ZeroAmount(); }
    const CCurrency& GetReviveCost() const override { return ZeroAmount(); }
    const CCurrency& GetHealCost() const override { return ZeroAmount(); }
    const CCurrency& GetTrainingCost() const override { return ZeroAmount(); }
    const CNorvastID& GetDynUpgrade1() const override { return g_emptyNorvastId; }
    int GetDynUpgradeLevel() const override { return 0; }
    const CNorvastID& GetDynUpgrade2() const override { return g_emptyNorvastId; }
    bool IsWaterOnly() const override { return false; }

private:
    // Default-constructed values kept as members because the getters return references to them.
    LSubRaceCategory m_subRace;
    LUnitBranch m_branch;
    LDeathAnimCategory m_deathAnim;
    CPercent m_regen;
};

// Answers for a leader that can do nothing: no movement, no ground to move on and no ability.
class CUmNullStackLeader final : public IUsStackLeader {
public:
    int GetMovement() const override { return 0; }
    const char* GetAbilityText() const override { return ""; }
    bool CanMoveOn(const LGroundCategory&) const override { return false; }
    int GetScout() const override { return 0; }
    int GetLeadership() const override { return 0; }
    int GetNegotiate() const override { return 0; }
    bool HasAbility(const LLeaderAbility&) const override { return false; }
};

class CUmNullAttack final : public IAttack {
public:
    const char* GetName() const override { return ""; }
    const char* GetDescription() const override { return ""; }
    const LAttackClass& GetAttackClass() const override { return m_class; }
    const LAttackSource& GetAttackSource() const override { return m_source; }
    int GetInitiative() const override { return 0; }
    CPercent& GetPower(CPercent& out) const override {
        out = CPercent();
        return out;
    }
    const LAttackReach& GetAttackReach() const override { return m_reach; }
    int GetQtyDamage() const override { return 0; }
    int GetQtyHeal() const override { return 0; }
    int GetDrain(int) const override { return 0; }
    // Unlike the other numbers here this is -1, so it differs from an attack of level 0.
    int GetLevel() const override { return -1; }
    const CNorvastID& GetAltAttackId() const override { return g_emptyNorvastId; }
    bool IsInfinite() const override { return false; }
    void GetData(CAttackData& out) const override { out = CAttackData(); }

private:
    LAttackClass m_class;
    LAttackSource m_source;
    LAttackReach m_reach;
};

} // namespace

CUmModifier::CUmModifier(const CNorvastID& modifierId) {
    m_link.modifierId = modifierId;
}

CUmModifier::~CUmModifier() = default;

// Rewires the inward link and carries the new unit identifier outward. The walk must go from
// inside to outside, because each decorator copies the identifier of the view directly inside it,
// which has to be up to date first. The caller sets the matching `next` of the inner decorator.
void CUmModifier::SetPrev(IUsUnit* prev) {
    m_link.prev = prev;
    UpdateUnitId();
    for (CUmModifier* outer = m_link.next; outer; outer = outer->m_link.next)
        outer->UpdateUnitId();
}

// Null for a null unit and for a view that is not a decorator, which is how the chain walks below
// recognise their end.
CUmModifier* CUmModifier::FromUnit(IUsUnit* unit) {
    return unit ? unit->AsModifier() : nullptr;
}

const CUmModifier* CUmModifier::FromUnit(const IUsUnit* unit) {
    return unit ? unit->AsModifier() : nullptr;
}

// Wraps `decorator` around the current outermost view; null is ignored. Adding A and then B to
// unit U gives B around A around U, with A's `next` at B and `outermost` at B. The decorator must
// come from `new`, since the removal functions delete it.
void CUmModifier::AddToChain(IUsUnit*& outermost, CUmModifier* decorator) {
    if (!decorator) return;
    if (CUmModifier* outer = FromUnit(outermost)) outer->SetNext(decorator);
    // Cleared before SetPrev, whose outward walk would otherwise follow a link left from an
    // earlier chain.
    decorator->SetNext(nullptr);
    decorator->SetPrev(outermost);
    outermost = decorator->AsUnit();
}

// Removes and deletes the outermost decorator with that identifier, so of several equal ones the
// last added goes and the others stay. False when none matches. With B around A around U, removing
// A leaves B around U, while removing B makes A the outermost view.
bool CUmModifier::RemoveFromChain(IUsUnit*& outermost, const CNorvastID& modifierId) {
    for (CUmModifier* decorator = FromUnit(outermost); decorator;
         decorator = FromUnit(decorator->GetPrev())) {
        if (decorator->GetModifierId() != modifierId) continue;
        IUsUnit* prev = decorator->GetPrev();
        CUmModifier* next = decorator->GetNext();
        // A decorator further out takes over the inner view, and SetPrev refreshes the identifiers
        // from there outward. Without one, the removed decorator was the outermost, so the
        // caller's pointer moves inward.
        if (next)
            next->SetPrev(prev);
        else
            outermost = prev;
        // Both neighbours must be relinked before the deletion, or one would keep a pointer to the
        // deleted decorator. A plain unit has no outward link to mend.
        if (CUmModifier* inner = FromUnit(prev)) inner->SetNext(next);
        delete decorator;
        return true;
    }
    return false;
}

// Deletes from the outside in and stops at the first view that is not a decorator. That view,
// usually the plain unit, is not deleted and is left in `outermost`, which may also end up null.
void CUmModifier::DeleteChain(IUsUnit*& outermost) {
    while (CUmModifier* decorator = FromUnit(outermost)) {
        outermost = decorator->GetPrev();
        // Drops the inner decorator's link to the one about to be deleted. Identifiers need no
        // refresh, as they depend only on what lies inside.
        if (CUmModifier* inner = FromUnit(outermost)) inner->SetNext(nullptr);
        delete decorator;
    }
}

// Reads the two fields every modifier row shares. The description must exist in the holder's
// texts, else DbReadTextRef throws.
void CUmModifier::ReadRowHeader(CDBTable& table, const CGlobalData& holder, LModifierElement& element,
                                CTextRef& description) {
    ReadEnumField(element, table, "TYPE", holder.GetEnumTable<LModifierElement>());
    DbReadTextRef(description, table, "DESC", holder.GetTexts());
}

void CUmModifier::ThrowNoRows(CDBTable& table, const CNorvastID& modifierId) {
    char idText[CNorvastID::kTextSize];
    ThrowDbMissing(table.GetName(), modifierId.ToString(idText));
}

// Adds the table's filter to the message, because the type number alone does not tell which rows
// were being read.
void CUmModifier::ThrowInvalidType(CDBTable& table, const LModifierElement& element) {
    ThrowDbFormatted("DB: Error loading modifier. Invalid type '%d' in table '%s'. \n    Query: %s",
                     element.GetValue(), table.GetName(), table.GetFilter());
}

namespace {

[[noreturn]] void ThrowDuplicateElement(CDBTable& table, const LModifierElement& element) {
    ThrowDbFormatted(
        "DB: Error loading modifier. Duplicate entry for type '%d' in table '%s'. \n    Query: %s",
        element.GetValue(), table.GetName(), table.GetFilter());
}

[[noreturn]] void ThrowZeroValue(CDBTable& table, const LModifierElement& element, const char* field) {
    ThrowDbFormatted("DB: Error loading modifier. \nInvalid value for field '%s', modifier category '%s'. \n"
                     "    Table: '%s' \n    Query: '%s'",
                     field, element.GetText(), table.GetName(), table.GetFilter());
}

} // namespace

// Reads one percentage element. `flag` marks an element already read, so a second row of the same
// type throws instead of overwriting the first. With `notNegative` a value of -10 throws; without
// it, as in the attack group, -10 is stored.
void CUmModifier::ReadPercentElement(CDBTable& table, const LModifierElement& element, bool& flag,
                                     CPercent& value, bool notNegative) {
    if (flag) ThrowDuplicateElement(table, element);
    CPercent read;
    DbReadPercent(read, table, "PERCENT");
    // Zero is refused because a modifier element of 0 changes nothing and HasElement could not
    // tell it from an absent one.
    if (read.Get() == 0) ThrowZeroValue(table, element, "PERCENT");
    if (notNegative && read.Get() < 0) ThrowDbInvalidFieldInt(read.Get(), "PERCENT", table);
    // Value and flag are set together after all checks, so a throw leaves both as they were.
    value = read;
    flag = true;
}

// The counterpart for whole numbers from "NUMBER", with the same duplicate and zero checks;
// negative numbers are accepted.
void CUmModifier::ReadNumberElement(CDBTable& table, const LModifierElement& element, bool& flag,
                                    int32_t& value) {
    if (flag) ThrowDuplicateElement(table, element);
    int32_t read = 0;
    DbReadInt(read, table, "NUMBER");
    if (read == 0) ThrowZeroValue(table, element, "NUMBER");
    value = read;
    flag = true;
}

// One constant object shared by all decorators, built on the first call; the reference stays valid
// until static objects are destroyed at program end.
const IUsSoldier& CUmModifier::NullSoldier() {
    static const CUmNullSoldier soldier;
    return soldier;
}

const IUsStackLeader& CUmModifier::NullStackLeader() {
    static const CUmNullStackLeader leader;
    return leader;
}

const IAttack& CUmModifier::NullAttack() {
    static const CUmNullAttack attack;
    return attack;
}
