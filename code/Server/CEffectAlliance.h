#pragma once
// Alliances between two players: the proposal that reaches the receiver, and the change that makes,
// breaks or refuses an alliance.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

class CEffectProposeAlliance : public CEventEffectBase {
public:
    CEffectProposeAlliance(const CNorvastID& proposer, const CNorvastID& receiver)
        : m_proposer(proposer), m_receiver(receiver) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_proposer;
    CNorvastID m_receiver;
};

// With `make`: A and B become allies (A accepts B's proposal, or an event joins them). Without:
// allied players break their alliance (A breaks it), otherwise A refuses B's proposal, silently
// when `quiet`.
class CEffectChangeAlliance : public CEventEffectBase {
public:
    CEffectChangeAlliance(const CNorvastID& playerA, const CNorvastID& playerB, bool make, bool quiet)
        : m_a(playerA), m_b(playerB), m_make(make), m_quiet(quiet) {}
    // An alliance the rules refuse is answered as not accepted.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetPlayerA() const { return m_a; }
    const CNorvastID& GetPlayerB() const { return m_b; }
    bool IsMake() const { return m_make; }
    bool IsQuiet() const { return m_quiet; }

private:
    CNorvastID m_a;
    CNorvastID m_b;
    bool m_make;
    bool m_quiet;
};
