#pragma once
// The visitors of the spell and potion effects on units and of the players' spell and wand casts,
// each with its wrapper.
#include "GlobalData/CNorvastID.h"
#include "ScenLib/CScenarioVisitor.h"

#include <cstdint>

// Puts the modifier of a boosting or lowering spell, or of a boosting potion, on a unit and records
// the effect until the given turn. The modifier goes on before the record: when the record is
// refused the modifier stays on the unit.
class CVisitorAddSpellEffect : public CScenarioVisitor {
public:
    CVisitorAddSpellEffect(const CNorvastID& unit, const CNorvastID& origin, const CNorvastID& caster,
                           const CNorvastID& modifier, int32_t turnStop, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit), m_origin(origin), m_caster(caster), m_modifier(modifier),
          m_turnStop(turnStop) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_unit;
    CNorvastID m_origin;
    CNorvastID m_caster;
    CNorvastID m_modifier;
    int32_t m_turnStop;
};

// Takes the origin's modifier off the unit (when the unit is still there) and removes the record.
class CVisitorDelSpellEffect : public CScenarioVisitor {
public:
    CVisitorDelSpellEffect(const CNorvastID& unit, const CNorvastID& origin, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_unit(unit), m_origin(origin) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_unit;
    CNorvastID m_origin;
};

// Records that a player cast a spell of the global data, counting until the given turn.
class CVisitorAddSpellCast : public CScenarioVisitor {
public:
    CVisitorAddSpellCast(const CNorvastID& player, const CNorvastID& spell, int32_t turnStop,
                         INorvastObjectMap* map)
        : CScenarioVisitor(map), m_player(player), m_spell(spell), m_turnStop(turnStop) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_player;
    CNorvastID m_spell;
    int32_t m_turnStop;
};

// Records that a player used a wand item of the scenario, counting until the given turn.
class CVisitorAddWandCast : public CScenarioVisitor {
public:
    CVisitorAddWandCast(const CNorvastID& player, const CNorvastID& item, int32_t turnStop,
                        INorvastObjectMap* map)
        : CScenarioVisitor(map), m_player(player), m_item(item), m_turnStop(turnStop) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_player;
    CNorvastID m_item;
    int32_t m_turnStop;
};

// Erases the player's spell and wand casts that count up to the given turn at most.
class CVisitorDelCast : public CScenarioVisitor {
public:
    CVisitorDelCast(const CNorvastID& player, int32_t turn, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_player(player), m_turn(turn) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_player;
    int32_t m_turn;
};

bool VisitorAddSpellEffect(const CNorvastID& unit, const CNorvastID& origin, const CNorvastID& caster,
                           const CNorvastID& modifier, int32_t turnStop, INorvastObjectMap* map, int mode);
bool VisitorDelSpellEffect(const CNorvastID& unit, const CNorvastID& origin, INorvastObjectMap* map,
                           int mode);
bool VisitorAddSpellCast(const CNorvastID& player, const CNorvastID& spell, int32_t turnStop,
                         INorvastObjectMap* map, int mode);
bool VisitorAddWandCast(const CNorvastID& player, const CNorvastID& item, int32_t turnStop,
                        INorvastObjectMap* map, int mode);
bool VisitorDelCast(const CNorvastID& player, int32_t turn, INorvastObjectMap* map, int mode);
