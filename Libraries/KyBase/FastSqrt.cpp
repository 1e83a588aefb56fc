/*
 * Hands out the table built at compile time, by reference.
 */
#include "KyBase/FastSqrt.h"

const std::array<uint8_t, 256>& FastSqrtTable() {
    return fastsqrt_detail::kTable;
}
