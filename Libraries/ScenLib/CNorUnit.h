#pragma once
// One unit of a scenario: a soldier, leader, noble, summon or guardian standing in the unit group of
// a stack, a fortification or a ruin. Its type is the global unit type read through a chain of
// modifier decorators, the newest outermost; the chain is the unit's list of modifiers. A
// transformation is a state of its own: the type, hit points, experience and modifiers before it
// are kept until it is undone.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioText.h"

#include <cstdint>

class CScenarioVisitor;
class INorvastStream;
class IUsSoldier;
class IUsUnit;

class CNorUnit : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeUnit;
    // The longest personal name.
    static constexpr int32_t kMaxNameLength = 30;

    explicit CNorUnit(const CNorvastID& id);
    // Deletes the decorator chain.
    ~CNorUnit() override;
    CNorUnit(const CNorUnit&) = delete;
    CNorUnit& operator=(const CNorUnit&) = delete;

    // Stream "SUnit.dbf", one record, and the modifiers in "SUnitM.dbf" keyed by "UNIT_ID".
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // Refused for an invalid turn or a type the global data lacks.
    virtual bool Initialize(INorvastObjectMap* map, const CNorvastID& type, int32_t creationTurn);
    // Deletes every decorator; the unit is left without a type.
    virtual bool ReleaseType();

    // The outermost view of the type (with the modifiers); null without a type.
    IUsUnit* GetType() const { return m_type; }
    // The identifier every view of the chain holds: the global type's; empty without a type.
    CNorvastID GetTypeId() const;
    // The global record below all decorators; null without a type.
    IUsUnit* GetBaseType() const;
    const TurnValue& GetCreationTurn() const { return m_creation; }
    const ScenarioText& GetNameText() const { return m_name; }
    bool GetDynLevel() const { return m_dynLevel; }
    int32_t GetHitPoints() const { return m_hp; }
    int32_t GetExperience() const { return m_xp; }
    bool IsTransformed() const { return m_transformed; }
    const CNorvastID& GetTypeBeforeTransform() const { return m_origType; }
    bool GetKeepHp() const { return m_keepHp; }
    int32_t GetHpBefore() const { return m_hpBefore; }
    int32_t GetHpMaxBefore() const { return m_hpMaxBefore; }
    int32_t GetXpBefore() const { return m_xpBefore; }
    const KyVector<CNorvastID>& GetSavedModifiers() const { return m_savedModifiers; }

    // The personal name for a stack leader that is neither a noble nor a summon, else the type's
    // name; "" without a type.
    const char* GetName() const;
    bool IsAlive() const { return m_hp > 0; }
    // The record of the type before a transformation (null when the global data lacks it); the
    // current type otherwise.
    IUsUnit* GetOriginalType() const;
    // HP_BEF_MAX while transformed keeping the hit points, else the type's hit points.
    int32_t GetHitPointMax() const;
    bool IsTransformedNotKeepingHp() const { return m_transformed && !m_keepHp; }
    // True for a small unit (one place of a group), false for a big one or a unit without a type.
    bool GetSoldierValue() const;
    // Fills `out` with the modifier identifiers of the chain, innermost first; true.
    bool CollectModifiers(KyVector<CNorvastID>& out) const;
    // Whether the chain holds the modifier.
    bool HasModifier(const CNorvastID& modifier) const;

    // The changes. False refuses and changes nothing.
    // Refused for null or more than 30 characters; kept only by a stack leader.
    bool ChangeName(const CScenarioVisitor& visitor, const char* text);
    // A dead unit stays as it is (true); else limited to 0 .. GetHitPointMax.
    bool ChangeHitPoints(const CScenarioVisitor& visitor, int32_t delta);
    // A dead unit stays as it is (true); else limited to 0 .. the type's experience for the next level.
    bool ChangeExperience(const CScenarioVisitor& visitor, int32_t delta);
    // Refused for a living unit; the unit gets 1 hit point.
    bool Revive(const CScenarioVisitor& visitor);
    // Refused when already set.
    bool ForceDynLevel(const CScenarioVisitor& visitor);
    // A new global type of the base record's own class under the same decorators; hit points become
    // the new maximum and experience 0.
    bool Upgrade(const CScenarioVisitor& visitor, const CNorvastID& type);
    // A transformed unit is first transformed back: when that is refused, so is this. Refused for a
    // type the global data lacks.
    bool Transform(const CScenarioVisitor& visitor, INorvastObjectMap* map, const CNorvastID& type,
                   bool keepHp);
    // True without change for a unit that is not transformed. The saved modifiers are tried on the
    // restored type before anything changes: one that no longer applies refuses the whole undo.
    bool UndoTransform(const CScenarioVisitor& visitor);
    // Takes the other unit's name, hit points, experience, type and modifiers; creation turn 1.
    // Refused, unchanged, for null, a type the global data lacks or a modifier that does not apply.
    bool Overlay(const CNorUnit* other);
    // Refused for a modifier the global data lacks or one that does not accept the current type.
    bool AddModifier(const CNorvastID& modifier);
    // Whether AddModifier would accept the modifier, changing nothing.
    bool CanAddModifier(const CNorvastID& modifier) const;
    // Removes the outermost decorator of that modifier; false when none is.
    bool RemoveModifier(const CNorvastID& modifier);

private:
    void StreamUnitModifiers(INorvastStreamEnv* env);
    // Puts the list's modifiers on a chain over `base` in list order, skipping those that do not
    // apply when `onlyApplicable`. False, with `chain` left as `base`, at the first refusal; the
    // refused identifier goes to `failed`.
    static bool BuildChain(IUsUnit*& chain, IUsUnit* base, const CNorvastID* first, const CNorvastID* last,
                           bool onlyApplicable, CNorvastID* failed);
    static bool BuildChain(IUsUnit*& chain, IUsUnit* base, const KyVector<CNorvastID>& list,
                           bool onlyApplicable, CNorvastID* failed) {
        return BuildChain(chain, base, list.begin(), list.end(), onlyApplicable, failed);
    }
    // The type experience is limited by: the type before a transformation that keeps the hit
    // points, else the current type.
    IUsUnit* GetExperienceType() const;
    void ClampHitPointsAndExperience();

    IUsUnit* m_type = nullptr;
    TurnValue m_creation;
    ScenarioText m_name;
    bool m_dynLevel = false;
    int32_t m_hp = 0;
    int32_t m_xp = 0;
    bool m_transformed = false;
    CNorvastID m_origType;
    bool m_keepHp = false;
    int32_t m_hpBefore = 0;
    int32_t m_hpMaxBefore = 0;
    int32_t m_xpBefore = 0;
    KyVector<CNorvastID> m_savedModifiers;
};

// The unit under `id`, for reading or for change; null when absent or of another class.
CNorUnit* GetUnit(const INorvastObjectMap* map, const CNorvastID& id);
CNorUnit* GetUnitForChange(INorvastObjectMap* map, const CNorvastID& id);
// The soldier view of the unit's current type; null when the id names no unit or its type has none.
const IUsSoldier* GetUnitSoldier(const INorvastObjectMap* map, const CNorvastID& id);
// The global unit type of an identifier; null when the global data lacks it.
IUsUnit* FindGlobalUnitType(const CNorvastID& id);

// All three false for a dead unit or an identifier that names no unit; else whether a modifier of
// its chain is that of a spell of category L_BOOST (boosted) or L_LOWER (lowered), or of a boosting
// potion (potion-boosted). False only when the id names no unit.
bool GetUnitFlags3(const INorvastObjectMap* map, const CNorvastID& unit, bool& boosted, bool& lowered,
                   bool& potionBoosted);
// False when the id names no unit; else whether its chain holds the modifier.
bool UnitHasModifier(const INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& modifier);
// Finds the unit for change and adds the modifier; false when there is no such unit.
bool AddModifierToUnit(INorvastObjectMap* map, const CNorvastID& unit, const CNorvastID& modifier);
// Whether unit type a sorts before b: by name (byte-wise), then by level; false when the global data
// lacks either.
bool OrderUnitTypesByNameAndLevel(const CNorvastID& a, const CNorvastID& b);
