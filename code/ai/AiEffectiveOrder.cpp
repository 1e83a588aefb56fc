/*
 * Picks between a stack's two order pairs, handing back references rather than copies.
 */
#include "ai/AiEffectiveOrder.h"

#include "ScenLib/CNorStack.h"

AiOrder AiEffectiveOrder(const CNorStack& stack) {
    if (stack.GetOrder() == LOrderCategory::L_NORMAL) return {stack.GetAiOrder(), stack.GetAiOrderTarget()};
    return {stack.GetOrder(), stack.GetOrderTarget()};
}
