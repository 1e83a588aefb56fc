#pragma once
// A stack described by unit types instead of units: the owner, the leader type, up to six unit
// types on the six formation places with modifiers per place, the standing order and the facing.
// Events make stacks from it; a made stack remembers it in its "SRCTMPL_ID".
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenarioText.h"

#include <cstdint>
#include <utility>

class CScenarioVisitor;

class CNorStackTemplate : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeStackTemplate;
    static constexpr int32_t kPlaceCount = 6;
    static constexpr int32_t kMaxFacing = 7;
    // A modifier and the formation place it goes to.
    using Modifier = std::pair<CNorvastID, int32_t>;

    explicit CNorStackTemplate(const CNorvastID& id);
    ~CNorStackTemplate() override;

    // One record of "SStkTemp.dbf", then the modifiers in "SStkTemM.dbf" under "TEMPLAT_ID".
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;
    // False when global data lacks a placed type, when more than one place holds a stack leader
    // type, when the owner is no player, or when a sub-race is given that is not one of the owner.
    bool IsValid(INorvastObjectMap* map) override;
    // The first place 0..5 holding the type; -1 when none.
    virtual int32_t FindUnitPosition(const CNorvastID& unitType) const;

    // The type on the place; the empty id outside 0..5.
    CNorvastID GetUnitAtPosition(int32_t place) const;
    const ScenarioText& GetTemplateName() const { return m_name; }
    // Appends every pair of the place, in insertion order; true.
    bool GetTemplateModifiers(KyVector<Modifier>& result, int32_t place) const;
    // Appends the pair without any check; true.
    bool AddTemplateModifier(const CNorvastID& modifier, int32_t place);

    const CNorvastID& GetOwner() const { return m_owner; }
    const CNorvastID& GetSubRace() const { return m_subRace; }
    const LOrderCategory& GetOrder() const { return m_order; }
    const CNorvastID& GetOrderTarget() const { return m_orderTarget; }
    const CNorvastID& GetLeader() const { return m_leader; }
    const KyVector<CNorvastID>& GetUnitTypes() const { return m_unitTypes; }
    bool GetUseFacing() const { return m_useFacing; }
    int32_t GetFacing() const { return m_facing; }
    const KyVector<Modifier>& GetModifiers() const { return m_modifiers; }

    // Fields the editor writes directly.
    void SetOwner(const CNorvastID& owner) { m_owner = owner; }
    void SetSubRace(const CNorvastID& subRace) { m_subRace = subRace; }
    void SetName(const char* name) { m_name.SetText(name); }
    void SetLeader(const CNorvastID& leaderType) { m_leader = leaderType; }
    void SetUseFacing(bool use) { m_useFacing = use; }
    // Refused above 7.
    bool SetFacing(int32_t facing);
    // Appends a type to the list; refused beyond six types and for the empty id.
    bool AddUnitType(const CNorvastID& unitType);
    // Puts a listed type (or the empty id) on a place 0..5; refused for anything else.
    bool SetUnitAtPosition(int32_t place, const CNorvastID& unitType);

    // The standing order and its target, as the order visitor sets them.
    bool ChangeOrder(const CScenarioVisitor& visitor, const LOrderCategory& order, const CNorvastID& target);

private:
    void StreamModifiers(INorvastStreamEnv* env);

    CNorvastID m_owner;
    CNorvastID m_subRace;
    LOrderCategory m_order = LOrderCategory::L_STAND;
    CNorvastID m_orderTarget;
    ScenarioText m_name;
    CNorvastID m_leader;
    KyVector<CNorvastID> m_unitTypes;
    CNorvastID m_places[kPlaceCount];
    bool m_useFacing = false;
    uint8_t m_facing = 0;
    KyVector<Modifier> m_modifiers;
};

// The template under `id`, for reading or for change; null when absent or of another class.
CNorStackTemplate* GetStackTemplate(const INorvastObjectMap* map, const CNorvastID& id);
CNorStackTemplate* GetStackTemplateForChange(INorvastObjectMap* map, const CNorvastID& id);
