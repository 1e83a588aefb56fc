#pragma once
// One step of an action chain on the server: it finds the objects it names in the map, changes the
// scenario through visitors and tells the clients through the sender. An EffectList owns its steps;
// the chain runner of ServerActions applies them in order. Every effect class derives from
// CEventEffectBase and overrides Apply; the table of effect classes in the tests says which of them
// also override another operation, and which may answer false.
#include "GlobalData/CNorvastID.h"

#include <vector>

class INorMsgSender;
class INorvastObjectMap;

// The ids whose presence makes the runner evaluate events (normally stacks); effects may append.
using EffectTriggerList = std::vector<CNorvastID>;

class IEventEffect {
public:
    virtual ~IEventEffect() = default;
    // False stops the whole chain.
    virtual bool Apply(INorvastObjectMap& map, INorMsgSender& sender, EffectTriggerList& triggers) = 0;
    // Called for every effect of the list once all were applied; `stopped` is true when an effect of
    // the list asked that no events be evaluated. False makes the chain fail.
    virtual bool AfterApply(INorvastObjectMap& map, INorMsgSender& sender, bool stopped) = 0;
    // Asked by the move builder: true when the effects of events fired on a simulated move cell must
    // not be taken over into the move's own list.
    virtual bool InterruptsMove() const = 0;
    // True when no scenario events may be evaluated after the list holding this effect.
    virtual bool StopsEvents() const = 0;
};

// The defaults every effect class starts from: no after-apply step, interrupting a move, not
// stopping events.
class CEventEffectBase : public IEventEffect {
public:
    bool AfterApply(INorvastObjectMap& map, INorMsgSender& sender, bool stopped) override;
    bool InterruptsMove() const override;
    bool StopsEvents() const override;
};

// The stacks an effect's subject stands for. A stack id is appended as it is, also when the stack
// no longer exists (the effect then skips it); any other id stands for every stack made from that
// stack template, appended in map order, only the first one when `firstOnly` is set. The empty or
// invalid id stands for no stack.
void CollectStacksOf(std::vector<CNorvastID>& out, const INorvastObjectMap& map, const CNorvastID& id,
                     bool firstOnly);
