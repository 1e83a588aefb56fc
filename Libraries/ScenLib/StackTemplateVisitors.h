#pragma once
// The visitors of the stack records that outlive stacks: the standing order of a stack template
// and the list of destroyed stacks, each with its wrapper.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"
#include "ScenLib/CScenarioVisitor.h"

// Sets a template's standing order and its target. A neutral owner never gets L_NORMAL; a template
// of the neutral sub-race never defends a stack or secures a city; the target must fit the order.
class CVisitorChangeStackTemplateOrder : public CScenarioVisitor {
public:
    CVisitorChangeStackTemplateOrder(const CNorvastID& stackTemplate, const LOrderCategory& order,
                                     const CNorvastID& target, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_template(stackTemplate), m_order(order), m_target(target) {}
    bool CanApply() override;
    bool Apply() override;

private:
    CNorvastID m_template;
    LOrderCategory m_order;
    CNorvastID m_target;
};

bool VisitorChangeStackTemplateOrder(const CNorvastID& stackTemplate, const LOrderCategory& order,
                                     const CNorvastID& target, INorvastObjectMap* map, int mode);
