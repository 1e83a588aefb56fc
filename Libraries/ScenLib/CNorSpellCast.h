#pragma once
// The spells each player has cast and the wands each player has used, each record with the turn up
// to which it counts; the rules read them to limit how often a player may cast. One object per
// scenario, under a fixed identifier made from the scenario's; only the cast visitors change it.
#include "GlobalData/CCurrency.h"
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyVector.h"
#include "ScenLib/INorScenarioObject.h"
#include "ScenLib/ScenIdTypes.h"

class CScenarioVisitor;

struct CSpellCastEntry {
    CNorvastID player;
    // The spell for a spell cast, the wand item for a wand cast.
    CNorvastID origin;
    TurnValue turnStop{-1};
};

class CNorSpellCast : public INorScenarioObject {
public:
    static constexpr int kType = kIdTypeSpellCast;
    using Entries = KyVector<CSpellCastEntry>;

    explicit CNorSpellCast(const CNorvastID& id);
    ~CNorSpellCast() override;

    const Entries& GetSpellCasts() const { return m_spells; }
    const Entries& GetWandCasts() const { return m_wands; }

    // Append an entry; the visitor has checked the player and the spell or item. True.
    bool AddSpellCast(const CScenarioVisitor& visitor, const CNorvastID& player, const CNorvastID& spell,
                      const TurnValue& turnStop);
    bool AddWandCast(const CScenarioVisitor& visitor, const CNorvastID& player, const CNorvastID& item,
                     const TurnValue& turnStop);
    // Erases from both lists the player's entries whose turn stop is at most `turn`; the rest keep
    // their order. True.
    bool DeleteCasts(const CScenarioVisitor& visitor, const CNorvastID& player, int32_t turn);

    int CountSpellCasts(const CNorvastID& player, const CNorvastID& spell) const;
    int CountWandCasts(const CNorvastID& player, const CNorvastID& item) const;

    // Stream "SCSpell.dbf" (count CASTSPELL) and then "SCWand.dbf" (count CASTWAND), each record
    // "PLAYER_ID", "ORIGIN", "TURN_STOP".
    void Stream(INorvastObjectMap* map, INorvastStreamEnv* env) override;
    void FillSchemaSample() override;

private:
    Entries m_spells;
    Entries m_wands;
};

// Category and number of the scenario identifier, type ST, counter 0.
CNorvastID GetSpellCastId(const CNorvastID& scenarioId);
// The map's spell casts, for reading or for change; null when absent or of another class.
CNorSpellCast* GetSpellCast(const INorvastObjectMap* map);
CNorSpellCast* GetSpellCastForChange(INorvastObjectMap* map);
