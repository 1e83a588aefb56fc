#pragma once
// A new stack made by an event or a summon spell: led by a new unit of the leader type on a free
// cell at or near the wanted one, with units of the given types at their positions, dressed from
// a stack template when one is given, then given its owner and order and announced.
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "Server/IEventEffect.h"

#include <array>
#include <cstdint>
#include <string>

class CEffectCreateStack : public CEventEffectBase {
public:
    static constexpr int kPositions = 6;
    using UnitTypes = std::array<CNorvastID, kPositions>;

    CEffectCreateStack(const CNorvastID& owner, const CNorvastID& subRace, const CNorvastID& leaderType,
                       const UnitTypes& unitTypes, const CNorvastID& sourceTemplate,
                       const CNorvastID& orderTarget, const LOrderCategory& order, const CKyPoint& position,
                       std::string leaderName, int32_t facing, bool quiet);

    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetOwner() const { return m_owner; }
    const CNorvastID& GetSubRace() const { return m_subRace; }
    const CNorvastID& GetLeaderType() const { return m_leaderType; }
    const UnitTypes& GetUnitTypes() const { return m_unitTypes; }
    const CNorvastID& GetSourceTemplate() const { return m_sourceTemplate; }
    const CNorvastID& GetOrderTarget() const { return m_orderTarget; }
    const LOrderCategory& GetOrder() const { return m_order; }
    const CKyPoint& GetPosition() const { return m_position; }
    const std::string& GetLeaderName() const { return m_leaderName; }
    int32_t GetFacing() const { return m_facing; }
    bool IsQuiet() const { return m_quiet; }

private:
    void DressFromTemplate(INorvastObjectMap& map, const CNorvastID& stack, int32_t place) const;

    CNorvastID m_owner;
    CNorvastID m_subRace;
    CNorvastID m_leaderType;
    UnitTypes m_unitTypes;
    CNorvastID m_sourceTemplate;
    CNorvastID m_orderTarget;
    LOrderCategory m_order;
    CKyPoint m_position;
    std::string m_leaderName;
    int32_t m_facing;
    bool m_quiet;
};
