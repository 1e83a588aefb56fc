#pragma once
// What a battle means for each of its sides, by the kind of the side's owner: a stack, a town or
// capital, or a ruin. At the start a side prepares the battle (a fortification lends its protection
// to its defenders); at the end it appends the effects the outcome brings (a beaten stack removed or
// stepping back, a town taken, a ruin visited and looted) to the list of the battle's end.
#include "GlobalData/CNorvastID.h"
#include "KyBase/KyGeometry.h"

#include <memory>

class CBatLogic;
class CBattleState;
class EffectList;
class INorMsgSender;
class INorvastObjectMap;

class IBattleResult {
public:
    virtual ~IBattleResult() = default;
    virtual bool OnBattleStart(INorMsgSender& sender, INorvastObjectMap& map, CBattleState& battle) = 0;
    virtual bool OnBattleEnd(const INorvastObjectMap& map, EffectList& effects, const CBatLogic& logic,
                             const CBattleState& battle) = 0;
};

class CBattleResultStack : public IBattleResult {
public:
    CBattleResultStack(const CNorvastID& stack, bool netService) : m_stack(stack), m_netService(netService) {}
    bool OnBattleStart(INorMsgSender& sender, INorvastObjectMap& map, CBattleState& battle) override;
    bool OnBattleEnd(const INorvastObjectMap& map, EffectList& effects, const CBatLogic& logic,
                     const CBattleState& battle) override;

private:
    void AppendRetreat(const INorvastObjectMap& map, EffectList& effects, const CBattleState& battle,
                       const CKyPoint& enemy) const;

    CNorvastID m_stack;
    bool m_netService;
};

class CBattleResultVillage : public IBattleResult {
public:
    CBattleResultVillage(const CNorvastID& fortification, bool netService)
        : m_fortification(fortification), m_netService(netService) {}
    bool OnBattleStart(INorMsgSender& sender, INorvastObjectMap& map, CBattleState& battle) override;
    bool OnBattleEnd(const INorvastObjectMap& map, EffectList& effects, const CBatLogic& logic,
                     const CBattleState& battle) override;

private:
    CNorvastID m_fortification;
    bool m_netService;
};

class CBattleResultRuin : public IBattleResult {
public:
    explicit CBattleResultRuin(const CNorvastID& ruin) : m_ruin(ruin) {}
    bool OnBattleStart(INorMsgSender& sender, INorvastObjectMap& map, CBattleState& battle) override;
    bool OnBattleEnd(const INorvastObjectMap& map, EffectList& effects, const CBatLogic& logic,
                     const CBattleState& battle) override;

private:
    CNorvastID m_ruin;
};

// The outcome of the side by its id's type: a stack, a fortification or a ruin; null for any other.
// `netService`: the game is played over a network service (a removal or capture reads it).
std::unique_ptr<IBattleResult> MakeBattleResult(const CNorvastID& side, bool netService);

// The cells a stack beaten back tries, in order: the direction away from `enemy` first, then its
// neighbours alternately on either side; (0, 0) offsets when the cells coincide count as index 0.
void RetreatCells(const CKyPoint& cell, const CKyPoint& enemy, CKyPoint (&out)[8]);
