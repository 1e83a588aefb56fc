/*
 * m_entered pairs one section entry with one leave; repeated calls do nothing.
 */
#include "KyBase/CKyLock.h"

void CKyLock::Enter() {
    if (m_entered || !m_section) return;
    ky::EnterCriticalSection(m_section);
    m_entered = true;
}

void CKyLock::Leave() {
    if (!m_entered) return;
    m_entered = false;
    ky::LeaveCriticalSection(m_section);
}
