/*
 * Wraps a heap-allocated recursive mutex in free functions; each enter needs its own leave on the
 * same thread.
 */
#include "PlatformBase/KyCriticalSection.h"

namespace ky {

CriticalSection* CreateCriticalSection() { return new CriticalSection; }
void DeleteCriticalSection(CriticalSection* cs) { delete cs; }
void EnterCriticalSection(CriticalSection* cs) { cs->mutex.lock(); }
void LeaveCriticalSection(CriticalSection* cs) { cs->mutex.unlock(); }

} // namespace ky
