#pragma once
// The operational layer of a computer player: it casts the player's strategic spells and posts its
// city defenders, but never moves a stack. Mode 0 runs after the strategic layer: it heals weakened
// free stacks, gives the defenders of cities to the fortifications farthest from the capital, and
// answers enemy stacks, thieves and rod planters near the player's fortifications and crystals with
// attack and summoning spells. Mode 1 runs after the tactical layer and only heals. One pass per
// Think, so every step stays short.
#include "ai/AiLayers.h"
#include "ai/AiSharedEvaluations.h"
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"

#include <cstdint>
#include <vector>

class IAiServerActions;
class INorvastObjectMap;

// What the spell routines of the layer are handed.
class IAiOperationalInternal {
public:
    virtual IAiServerActions& GetServerActions() = 0;
    virtual const CNorvastID* GetPlayerId() const = 0;

protected:
    ~IAiOperationalInternal() = default;
};

// One entry of a request list: spells of the category with a level within lowest..highest.
struct AiSpellRequest {
    const LSpellCategory* category = nullptr;
    int32_t lowest = 0;
    int32_t highest = 0;
};

class CAiOperational : public CAiLayerBase, public IAiOperationalInternal {
public:
    enum State { kStart = 0, kHeal, kDefenders, kThreats, kHealOnly, kDone };

    CAiOperational(const AiLayerContext& context, int32_t mode) : CAiLayerBase(context), m_mode(mode) {}

    void PrepareTurn(int32_t turn, bool flagA, bool flagB) override;
    // Done at once for a captured player.
    void BeginTurn(int32_t turn) override;
    // One pass; always true.
    bool Think() override;
    bool IsDone() const override { return m_state == kDone; }
    // Saves nothing.
    bool Stream(CKyStream&, int32_t) override { return true; }
    IAiReaction& GetReaction() override { return m_reaction; }

    IAiServerActions& GetServerActions() override { return *m_context.actions; }
    const CNorvastID* GetPlayerId() const override { return &m_context.player; }

    int32_t GetMode() const { return m_mode; }
    int GetState() const { return m_state; }
    int32_t GetTurn() const { return m_turn; }

private:
    int32_t m_mode;
    int m_state = kStart;
    int32_t m_turn = -1;
    CAiReactionOper m_reaction;
};

// A stack with units whose average hit points are at most half its average maximum (integer
// divisions); a stack without units is never weak.
bool AiStackIsWeak(const INorvastObjectMap* map, const CNorvastID& stack);

// Each weak listed stack outside fortifications gets the player's best single-target heal up to
// the level of its strength class that the rules let the player cast on it.
void AiHealWeakStacks(INorvastObjectMap* map, IAiOperationalInternal& layer,
                      const std::vector<CNorvastID>& free);

// The player's L_DEFEND_CITY stacks that guard nothing, something not the player's, or a city not
// among the two farthest from the capital go, nearest first, one to each city from the farthest;
// the rest are freed to L_NORMAL.
void AiAssignCityDefenders(INorvastObjectMap* map, IAiOperationalInternal& layer);

// Spells against listed enemy stacks within 7 cells and unallied thieves within 5 cells of each of
// the player's unvisited fortifications.
void AiDefendFortifications(INorvastObjectMap* map, IAiOperationalInternal& layer,
                            const std::vector<CNorvastID>& enemies, int32_t turn);

// Spells against unallied rod planters within 5 cells of crystals on plain or forest of the player's
// own terrain.
void AiDefendCrystals(INorvastObjectMap* map, IAiOperationalInternal& layer, int32_t turn);

// The attack and summon levels that answer the stack's strength class, raised by the turn: at least
// 1 to turn 10, 2 to turn 20, 3 to turn 40, 4 after.
AiSpellLevels AiThreatLevels(const INorvastObjectMap* map, const CNorvastID& stack, int32_t turn);
void AiThreatSpells(INorvastObjectMap* map, IAiOperationalInternal& layer, const CNorvastID& stack,
                    int32_t turn);

// Casts up to `count` of the player's single-target spells that the requests allow, worth casting
// on the target's group and allowed by the rules, the highest levels kept, drawn with the game's
// generator. Without any, and unless `retry`, one level-2 attack spell (up to one level below the
// lowest attack request above 2) is tried instead.
void AiCastSpells(INorvastObjectMap* map, IAiOperationalInternal& layer, const CNorvastID& target,
                  const CKyPoint& position, int32_t count, const std::vector<AiSpellRequest>& requests,
                  bool retry);
