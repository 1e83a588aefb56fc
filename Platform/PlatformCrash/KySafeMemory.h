#pragma once
// Reads this process's own memory without the risk of faulting, for dumps taken after a crash.
#include <cstddef>
#include <cstdint>

namespace ky {

// The x86-64 page: the unit in which memory is mapped and protected.
inline constexpr uint64_t kPageSize = 4096;

// Copies up to `size` bytes starting at `address` into `out`, stopping at the first byte that cannot
// be read. Returns the number of bytes copied. Safe inside a signal handler.
size_t SafeReadMemory(uint64_t address, void* out, size_t size);

} // namespace ky
