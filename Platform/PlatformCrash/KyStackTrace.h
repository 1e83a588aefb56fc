#pragma once
// Walks the calling thread's stack with the compiler's unwinder (which also passes through a
// signal handler's frame) and names code addresses through the dynamic linker.
#include <cstddef>
#include <cstdint>

namespace ky {

struct StackFrame {
    uint64_t pc = 0;    // the frame's instruction address: a return address, or the exact address
    uint64_t cfa = 0;   // the canonical frame address (the stack pointer before the call)
    bool exact = false; // pc is the interrupted instruction itself (a frame interrupted by a signal)

    // The address to look up for this frame: inside the call instruction for a return address.
    uint64_t LookupAddress() const { return exact || pc == 0 ? pc : pc - 1; }
};

// Fills `frames` from the innermost frame (this function's caller) outwards; returns the count.
size_t CaptureStack(StackFrame* frames, size_t capacity);

// The exported symbol whose code holds `address`: its name and start. False when the dynamic
// linker knows none (the function is not exported, or the address lies in no module).
bool FindExportedSymbol(uint64_t address, const char*& name, uint64_t& start);

} // namespace ky
