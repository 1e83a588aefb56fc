/*
 * Hands out process-wide message numbers from a mutex-guarded table that only grows, so a number
 * stays bound to its upper-cased name.
 */
#include "PlatformWindow/KyRegisteredMessages.h"

#include "PlatformWindow/KyMsg.h"

#include <map>
#include <mutex>
#include <string>

namespace ky {

uint32_t RegisterWindowMessage(std::string_view name) {
    if (name.empty()) return 0;
    static std::mutex mutex;
    static std::map<std::string, uint32_t> ids;
    static uint32_t next = WM_REGISTERED_FIRST;

    std::string key(name);
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    std::lock_guard lock(mutex);
    auto it = ids.find(key);
    if (it != ids.end()) return it->second;
    // Once the range is used up, known names still resolve above; only new ones get 0.
    if (next > WM_REGISTERED_LAST) return 0;
    ids.emplace(std::move(key), next);
    return next++;
}

} // namespace ky
