#include "ScenLib/CStreamKeys.h"

#include "GlobalData/CNorvastID.h"

void CStreamKeys::AddId(const char* name, const CNorvastID& id) {
    char text[CNorvastID::kTextSize];
    AddString(name, id.ToString(text));
}

void CStreamKeys::AddString(const char* name, const char* value) {
    if (!m_keys) m_keys = new Entries();
    CStreamKey* key = &m_keys->first;
    if (m_keys->count > 0) key = &m_keys->more.emplace_back();
    key->name.Assign(name);
    key->value.Assign(value);
    ++m_keys->count;
}

const CStreamKey* CStreamKeys::GetKey(int32_t index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return index == 0 ? &m_keys->first : &m_keys->more[static_cast<size_t>(index - 1)];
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
