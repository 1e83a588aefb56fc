#pragma once
// The engine's string hash, used by every hash table keyed by a name. Stored files and the bucket
// order of the tables depend on its exact values.
#include <cstdint>

// h starts as the length; for each byte c, read as a signed 8-bit value:
// h = (h << 5) ^ (h >> 27, arithmetic) ^ c. The length itself for a length of 0 or less.
uint32_t StrHash(const void* bytes, int length);
