#pragma once
// Locates an address of a loaded module in the sections of the module's ELF file, reading the file
// with plain system calls so that it works inside a signal handler.
#include <cstdint>

namespace ky {

// `path` is the module's file and `base` the address where its file offset 0 is mapped. False when
// the file cannot be read as a 64-bit little-endian ELF file. Otherwise `section` is the index of the
// first allocated section whose range [address, address + size] (both ends included) holds the
// address, and `offset` the distance from that section's start; both 0 when no section holds it.
// Section indexes count from 1, index 0 being the ELF null section.
bool FindElfSection(const char* path, uint64_t base, uint64_t address, uint32_t& section, uint64_t& offset);

} // namespace ky
