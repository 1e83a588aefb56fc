#pragma once
// The removal of stacks killed in battle, by a spell or by an event: assist orders on them are
// dropped, their items go to a player's killer, each is recorded as destroyed and announced.
// CEffectKillStackVerified removes them only when no unit of the stack has a hit point left.
#include "Server/IEventEffect.h"

class CEffectKillStack : public CEventEffectBase {
public:
    // `subject` is a stack or a stack template (every stack made from it, or the first only).
    CEffectKillStack(const CNorvastID& killer, const CNorvastID& killerOwner, const CNorvastID& subject,
                     bool quiet, bool firstOnly);

    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
    const CNorvastID& GetKiller() const { return m_killer; }
    const CNorvastID& GetKillerOwner() const { return m_killerOwner; }
    const CNorvastID& GetSubject() const { return m_subject; }
    bool IsQuiet() const { return m_quiet; }
    bool IsFirstOnly() const { return m_firstOnly; }

protected:
    CNorvastID m_killer;
    CNorvastID m_killerOwner;
    CNorvastID m_subject;
    bool m_quiet;
    bool m_firstOnly;

private:
    void KillOne(INorvastObjectMap& map, INorMsgSender& sender, const CNorvastID& stackId,
                 bool killerNotNeutral) const;
};

class CEffectKillStackVerified : public CEffectKillStack {
public:
    using CEffectKillStack::CEffectKillStack;
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;
};
