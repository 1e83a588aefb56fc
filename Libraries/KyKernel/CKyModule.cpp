/*
 * Keeps a module's texts by number and copies them out as zero-terminated strings, cut to the
 * caller's buffer.
 */
#include "KyKernel/CKyModule.h"

#include <algorithm>
#include <cstring>

CKyModule::CKyModule(std::string_view name) : m_name(name) {}

void CKyModule::SetString(uint32_t id, std::string_view text) {
    m_strings.insert_or_assign(id, b_s(text));
}

bool CKyModule::HasString(uint32_t id) const {
    return m_strings.find(id) != m_strings.end();
}

int CKyModule::LoadString(uint32_t id, char* buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    auto it = m_strings.find(id);
    if (it == m_strings.end()) {
        buffer[0] = '\0';
        return 0;
    }
    // With a size of 4, "Hello" gives "Hel" and the zero at index 3.
    const size_t count = std::min(it->second.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, it->second.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}
