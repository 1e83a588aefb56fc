#pragma once
// A strategic spell ("GSpells.dbf"): what it costs, its level, what it does on the map (damage,
// healing, a modifier, a summoned unit, fog, movement) and how far it reaches.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CTextRef.h"
#include "GlobalData/GlobalRecords.h"
#include "GlobalData/LEnumerations.h"

#include <cstdint>
#include <memory>
#include <optional>

class CDBTable;
class CGlobalData;
class CGlobalDataTables;
class IDBenvironment;

class TStrategicSpell : public CGlobalRecord {
public:
    static constexpr const char* kFileName = "GSpells.dbf";
    static constexpr int32_t kMinLevel = 1;
    static constexpr int32_t kMaxLevel = 5;
    // AREA: the stack on the target cell only, or the whole map.
    static constexpr int32_t kAreaSingle = 1;
    static constexpr int32_t kAreaWholeMap = 999;

    // Reads the current row of "GSpells.dbf" and checks it by category; failures throw a
    // KyDbException. The holder answers the texts, the enumerations and, later, the lords.
    TStrategicSpell(CDBTable& table, const CGlobalData& holder);
    ~TStrategicSpell() override;

    // Boost and lower spells: the modifier exists and raises (lowers); summons: the unit type exists
    // and is a summon.
    void Link(const CGlobalData& holder) override;

    const LSpellCategory& GetCategory() const { return m_r->category; }
    const LAiSpellCategory& GetAiCategory() const { return m_r->aiCategory; }
    const char* GetName() const { return m_r->name.GetText(); }
    const char* GetDescription() const { return m_r->description.GetText(); }
    const char* GetModifierText() const { return m_r->modifierText.GetText(); }
    int32_t GetLevel() const { return m_r->level; }
    // The cost of one cast, or null when `lord` is not in the lords table.
    const CCurrency* GetCastingCost(const CNorvastID& lord) const;
    const CCurrency& GetBuyCost() const { return m_r->buyCost; }
    const CNorvastID& GetUnitId() const { return m_r->unitId; }
    const CNorvastID& GetModifierId() const { return m_r->modifierId; }
    // The movement given back, or null when the spell gives none.
    const CPercent* GetRestoreMove() const { return m_r->restoreMove ? &*m_r->restoreMove : nullptr; }
    int32_t GetArea() const { return m_r->area; }
    bool IsWholeMap() const { return m_r->area == kAreaWholeMap; }
    bool HasAreaRadius() const { return m_r->area != kAreaSingle && m_r->area != kAreaWholeMap; }
    int32_t GetDamageQty() const { return m_r->damageQty; }
    int32_t GetHealQty() const { return m_r->healQty; }
    // The source of the damage, or null when none is set.
    const LAttackSource* GetDamageSource() const { return m_r->damageSource ? &*m_r->damageSource : nullptr; }

private:
    struct Record {
        LSpellCategory category;
        LAiSpellCategory aiCategory;
        CTextRef name;
        CTextRef description;
        CTextRef modifierText;
        int32_t level = 0;
        CCurrency castingCost;
        CCurrency buyCost;
        CNorvastID unitId;
        CNorvastID modifierId;
        std::optional<CPercent> restoreMove;
        int32_t area = 0;
        int32_t damageQty = 0;
        std::optional<LAttackSource> damageSource;
        int32_t healQty = 0;
    };

    // The checks of the row that depend on the category.
    void CheckCategory() const;
    [[noreturn]] void ThrowSpellError(const char* format) const;
    [[noreturn]] void ThrowMissingValue() const;

    std::unique_ptr<Record> m_r;
    // The holder that loaded the spell, for the lords of GetCastingCost.
    const CGlobalData* m_holder;
};

// The loader of slot 36: every row of "GSpells.dbf" in `folder`.
std::unique_ptr<CGlobalObjectTable> LoadStrategicSpells(CGlobalDataTables& tables, const char* folder,
                                                        IDBenvironment* env, CGlobalData& holder);
