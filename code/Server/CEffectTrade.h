#pragma once
// A trade of an item or a spell against gold between two players: the proposal that reaches the
// receiver, and the receiver's answer, which moves the goods and the gold when accepted.
#include "GlobalData/CNorvastID.h"
#include "Server/IEventEffect.h"

#include <cstdint>

class CEffectProposeTrade : public CEventEffectBase {
public:
    // `offered` is an item or a spell; `second` the holder of an offered item.
    CEffectProposeTrade(const CNorvastID& proposer, const CNorvastID& receiver, const CNorvastID& offered,
                        const CNorvastID& second, int32_t gold)
        : m_proposer(proposer), m_receiver(receiver), m_offered(offered), m_second(second), m_gold(gold) {}
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_proposer;
    CNorvastID m_receiver;
    CNorvastID m_offered;
    CNorvastID m_second;
    int32_t m_gold;
};

class CEffectAcceptTrade : public CEventEffectBase {
public:
    CEffectAcceptTrade(const CNorvastID& answering, const CNorvastID& proposer, const CNorvastID& offered,
                       const CNorvastID& holder, int32_t gold, bool accepted)
        : m_answering(answering), m_proposer(proposer), m_offered(offered), m_holder(holder), m_gold(gold),
          m_accepted(accepted) {}
    // The answer reaches the proposer with the accepted flag set only when the goods and the gold
    // moved: a trade the rules refuse is reported as refused.
    bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) override;

private:
    CNorvastID m_answering;
    CNorvastID m_proposer;
    CNorvastID m_offered;
    CNorvastID m_holder;
    int32_t m_gold;
    bool m_accepted;
};
