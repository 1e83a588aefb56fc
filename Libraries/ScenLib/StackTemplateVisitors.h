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
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_template;
    LOrderCategory m_order;
    CNorvastID m_target;
};

bool VisitorChangeStackTemplateOrder(const CNorvastID& stackTemplate, const LOrderCategory& order,
                                     const CNorvastID& target, INorvastObjectMap* map, int mode);

// Records a destroyed stack with its killer and source template. The stack is gone: only the type
// of its id is tested. A stack listed already is not listed again, and the answer is true then too.
class CVisitorCreateStackDestroyed : public CScenarioVisitor {
public:
    CVisitorCreateStackDestroyed(const CNorvastID& stack, const CNorvastID& killer,
                                 const CNorvastID& sourceTemplate, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_stack(stack), m_killer(killer), m_sourceTemplate(sourceTemplate) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CNorvastID m_stack;
    CNorvastID m_killer;
    CNorvastID m_sourceTemplate;
};

bool VisitorCreateStackDestroyed(const CNorvastID& stack, const CNorvastID& killer,
                                 const CNorvastID& sourceTemplate, INorvastObjectMap* map, int mode);
