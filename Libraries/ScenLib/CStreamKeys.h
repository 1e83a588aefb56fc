#pragma once
// The key list that, with a stream name, identifies a stream: an owner that streams a list of its
// own opens the list's stream with one key naming itself ("INV_ID" = the inventory's identifier).
// Copies share the same entries.
#include "KyBase/KyVector.h"
#include "KyBase/b_s.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <string>

class CNorvastID;

struct CStreamKey {
    static constexpr int32_t kMaxName = 10;
    static constexpr int32_t kMaxValue = 256;

    b_s name;
    b_s value;
};

class CStreamKeys {
public:
    CStreamKeys() = default;

    // Appends a key whose value is the identifier's ten-character text ("INVALID-ID" for the
    // invalid identifier).
    void AddId(const char* name, const CNorvastID& id);
    // Appends a key with a text value. Names beyond 10 and values beyond 256 characters are cut.
    void AddString(const char* name, const char* value);

    int32_t GetCount() const;
    // The key at `index`, or null when the index is not below the count.
    const CStreamKey* GetKey(int32_t index) const;
    // Per key in order: the name, "=", the value and one blank.
    b_s ToText() const;
    // The same text, appended to `text`.
    void AppendText(std::string& text) const;

private:
    refcount_ptr<KyVector<CStreamKey>> m_keys;
};
