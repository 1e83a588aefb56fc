#pragma once
// The spells a player knows. The list keeps the order of its additions until it is streamed;
// streaming sorts it by identifier and checks every spell against the global data.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

class CScenarioVisitor;

class CPlayerKnownSpells : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeKnownSpells;
    using const_iterator = KyVector<CNorvastID>::const_iterator;

    explicit CPlayerKnownSpells(const CNorvastID& id);
    // A list built in code, kept in the given order.
    CPlayerKnownSpells(const CNorvastID& id, const KyVector<CNorvastID>& spells);
    ~CPlayerKnownSpells() override;

    const_iterator Begin() const { return m_spells.begin(); }
    const_iterator End() const { return m_spells.end(); }
    size_t GetCount() const { return m_spells.size(); }
    // The position of the spell, or End.
    const_iterator Find(const CNorvastID& spell) const;
    bool IsKnown(const CNorvastID& spell) const { return Find(spell) != End(); }

    // Refused when the spell is known already.
    bool AddKnownSpell(const CScenarioVisitor& visitor, const CNorvastID& spell);

    // Stream "SSpell.dbf" keyed by "KSPELLS_ID", its length under the count type KNOWN_SPELLS.
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;

private:
    KyVector<CNorvastID> m_spells;
};
