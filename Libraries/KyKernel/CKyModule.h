#pragma once
// A program module, where the platform would have a module instance: its name and its table of
// texts by number (the string resources), from which message boxes load their texts. The entry point
// makes one, fills its texts and hands it to the UI kernel.
#include "KyBase/b_s.h"
#include "KyBase/KyMap.h"

#include <cstdint>
#include <string_view>

class CKyModule {
public:
    explicit CKyModule(std::string_view name = {});

    const b_s& GetName() const { return m_name; }
    // Sets (or replaces) the text of a string number.
    void SetString(uint32_t id, std::string_view text);
    bool HasString(uint32_t id) const;

    // Copies the text of `id` into `buffer` of `size` bytes: at most size - 1 bytes and a closing
    // zero. Answers the bytes copied; 0, with an empty buffer, for an unknown id. Nothing is written
    // when the buffer is null or its size is not positive.
    int LoadString(uint32_t id, char* buffer, int size) const;

private:
    b_s m_name;
    KyMap<uint32_t, b_s> m_strings;
};

// The module instance as the kernel and its callers pass it around (none: null).
using KyInstance = CKyModule*;
