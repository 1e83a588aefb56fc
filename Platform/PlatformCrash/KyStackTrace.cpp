/*
 * Records the calling thread's frames by lending the unwinder's callback a small state struct on
 * the stack, and names addresses through dladdr.
 */
#include "PlatformCrash/KyStackTrace.h"

#include <dlfcn.h>
#include <unwind.h>

namespace ky {

namespace {

struct Capture {
    StackFrame* frames;
    size_t capacity;
    size_t count;
    bool skippedSelf;
};

_Unwind_Reason_Code OnFrame(_Unwind_Context* context, void* arg) {
    auto* capture = static_cast<Capture*>(arg);
    if (!capture->skippedSelf) {
        capture->skippedSelf = true; // CaptureStack's own frame
        return _URC_NO_REASON;
    }
    // Tested before the slot is touched, so a capacity of 0 writes nothing.
    if (capture->count >= capture->capacity) return _URC_END_OF_STACK;
    int beforeInstruction = 0;
    StackFrame& frame = capture->frames[capture->count];
    frame.pc = _Unwind_GetIPInfo(context, &beforeInstruction);
    frame.cfa = _Unwind_GetCFA(context);
    frame.exact = beforeInstruction != 0;
    // The slot is already filled here but not yet counted, so a zero pc ends the trace without
    // appearing in the result.
    if (frame.pc == 0) return _URC_END_OF_STACK;
    ++capture->count;
    return _URC_NO_REASON;
}

} // namespace

// Must stay out of line: OnFrame drops the first frame, which would be the caller's own if this
// were inlined.
__attribute__((noinline)) size_t CaptureStack(StackFrame* frames, size_t capacity) {
    Capture capture{frames, capacity, 0, false};
    _Unwind_Backtrace(OnFrame, &capture);
    return capture.count;
}

bool FindExportedSymbol(uint64_t address, const char*& name, uint64_t& start) {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_sname || !info.dli_saddr) return false;
    name = info.dli_sname;
    start = reinterpret_cast<uint64_t>(info.dli_saddr);
    return start <= address;
}

} // namespace ky
