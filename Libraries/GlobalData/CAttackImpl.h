#pragma once
// An attack of "GAttacks.dbf", or a generated copy of one. Its class decides which of the fields
// POWER, QTY_DAM, QTY_HEAL, LEVEL, INFINITE and ALT_ATTACK the table row supplies (the fields column
// of AttackClassList.h).
#include "GlobalData/IAttack.h"

class CDBTable;

class CAttackImpl : public IAttack {
public:
    static constexpr const char* kFileName = "GAttacks.dbf";

    // Reads and checks the current row.
    CAttackImpl(CDBTable& table, const CGlobalData& holder);
    // Copies every field; the power is capped at 100 (a value below -100 leaves it 0). No other
    // check.
    explicit CAttackImpl(const CAttackData& data);
    ~CAttackImpl() override;

    const char* GetName() const override;
    const char* GetDescription() const override;
    const LAttackClass& GetAttackClass() const override { return m_class; }
    const LAttackSource& GetAttackSource() const override { return m_source; }
    int GetInitiative() const override { return m_initiative; }
    CPercent& GetPower(CPercent& out) const override;
    const LAttackReach& GetAttackReach() const override { return m_reach; }
    // A generated copy may store more; the answer never exceeds kAttackDamageMax.
    int GetQtyDamage() const override;
    int GetQtyHeal() const override { return m_heal; }
    // 0 for every damage.
    int GetDrain(int damage) const override;
    int GetLevel() const override { return m_level; }
    const CNorvastID& GetAltAttackId() const override { return m_altAttack; }
    bool IsInfinite() const override { return m_infinite; }
    void GetData(CAttackData& out) const override;

private:
    int32_t m_initiative = 0;
    CPercent m_power;
    int32_t m_damage = 0;
    int32_t m_heal = 0;
    CTextRef m_name;
    CTextRef m_description;
    LAttackClass m_class;
    LAttackSource m_source;
    LAttackReach m_reach;
    int32_t m_level = -1;
    CNorvastID m_altAttack;
    bool m_infinite = false;
};
