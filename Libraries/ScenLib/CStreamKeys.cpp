#include "ScenLib/CStreamKeys.h"

#include "GlobalData/CNorvastID.h"

#include <cstring>

namespace {

b_s Cut(const char* text, int32_t max) {
    if (!text) return b_s();
    return b_s(text, strnlen(text, static_cast<size_t>(max)));
}

} // namespace

void CStreamKeys::AddId(const char* name, const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    AddString(name, id.ToString(text));
}

void CStreamKeys::AddString(const char* name, const char* value) {
    if (!m_keys) m_keys.reset(new KyVector<CStreamKey>());
    m_keys->push_back(CStreamKey{Cut(name, CStreamKey::kMaxName), Cut(value, CStreamKey::kMaxValue)});
}

int32_t CStreamKeys::GetCount() const {
    return m_keys ? static_cast<int32_t>(m_keys->size()) : 0;
}

const CStreamKey* CStreamKeys::GetKey(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return &(*m_keys)[static_cast<size_t>(index)];
}

b_s CStreamKeys::ToText() const {
    std::string text;
    AppendText(text);
    return b_s(text);
}

void CStreamKeys::AppendText(std::string& text) const {
    for (int32_t i = 0; i < GetCount(); ++i) {
        const CStreamKey* key = GetKey(i);
        text.append(key->name.c_str(), key->name.size());
        text += '=';
        text.append(key->value.c_str(), key->value.size());
        text += ' ';
    }
}
