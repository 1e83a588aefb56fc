/*
 * Holds one atomic counter; the acquire load pairs with the releasing increment, so whoever reads
 * the new number also sees earlier writes.
 */
#include "GlobalData/CEnumConstant.h"

#include <atomic>

namespace {

std::atomic<uint32_t> s_resolutionGeneration{0};

} // namespace

CEnumTableBase::~CEnumTableBase() = default;

uint32_t EnumResolutionGeneration() {
    return s_resolutionGeneration.load(std::memory_order_acquire);
}

void AdvanceEnumResolutionGeneration() {
    s_resolutionGeneration.fetch_add(1, std::memory_order_acq_rel);
}
