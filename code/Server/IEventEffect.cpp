/*
 * Supplies default answers for effect steps, so a derived class overrides only what differs, and
 * resolves an effect's subject id into stack ids.
 */
#include "Server/IEventEffect.h"

#include "ScenLib/CNorStack.h"
#include "ScenLib/Common/iterator_omap.h"
#include "ScenLib/ScenIdTypes.h"

bool CEventEffectBase::AfterApply(INorvastObjectMap&, INorMsgSender&, bool) {
    return true;
}

bool CEventEffectBase::InterruptsMove() const {
    return true;
}

bool CEventEffectBase::StopsEvents() const {
    return false;
}

void CollectStacksOf(std::vector<CNorvastID>& out, const INorvastObjectMap& map, const CNorvastID& id,
                     bool firstOnly) {
    if (id.IsEmpty() || id.IsInvalid()) return;
    if (id.GetType() == kIdTypeStack) {
        out.push_back(id);
        return;
    }
    for (iterator_omap walk(&map, kIdTypeStack); !walk.IsEnd(); walk.Next()) {
        const auto* stack = dynamic_cast<const CNorStack*>(walk.GetObject());
        // A failed cast is skipped like a foreign template; the null test must come first because
        // the template comparison dereferences the pointer.
        if (!stack || stack->GetSourceTemplate() != id) continue;
        out.push_back(*walk.GetId());
        if (firstOnly) return;
    }
}
