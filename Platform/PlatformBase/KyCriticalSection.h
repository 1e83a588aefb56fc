#pragma once
// Critical sections as the engine's services use them: recursive, so a thread may enter one it
// already holds.
#include <mutex>

namespace ky {

struct CriticalSection {
    std::recursive_mutex mutex;
};

CriticalSection* CreateCriticalSection();
void DeleteCriticalSection(CriticalSection* cs);
void EnterCriticalSection(CriticalSection* cs);
void LeaveCriticalSection(CriticalSection* cs);

} // namespace ky
