#pragma once
// The scoped lock of the engine's guarded services. A lock object enters its critical section at most
// once however often Enter is called, and leaves it on every exit path, exceptions included.
#include "PlatformBase/KyCriticalSection.h"

class CKyLock {
public:
    // Bound to `section`, not entered yet. A null section makes Enter and Leave do nothing.
    explicit CKyLock(ky::CriticalSection* section) : m_section(section) {}
    ~CKyLock() { Leave(); }
    CKyLock(const CKyLock&) = delete;
    CKyLock& operator=(const CKyLock&) = delete;

    void Enter();
    void Leave();
    bool IsEntered() const { return m_entered; }

private:
    ky::CriticalSection* m_section;
    bool m_entered = false;
};
