#pragma once
// A text of a scenario object (a name, title or description): the owner's identifier, the text's
// index among the owner's texts and the text itself. StreamText carries only the text.
#include "GlobalData/CNorvastID.h"
#include "KyBase/b_s.h"

#include <cstdint>

class ScenarioText {
public:
    explicit ScenarioText(const CNorvastID& owner = CNorvastID()) : m_owner(owner) {}

    const CNorvastID& GetOwnerId() const { return m_owner; }
    int32_t GetIndex() const { return m_index; }
    // A negative index is ignored.
    void SetIndex(int32_t index) {
        if (index >= 0) m_index = index;
    }
    const b_s& GetText() const { return m_text; }
    const char* c_str() const { return m_text.c_str(); }
    void SetText(const char* text) { m_text = text ? text : ""; }
    void SetText(const b_s& text) { m_text = text; }

private:
    CNorvastID m_owner;
    int32_t m_index = 0;
    b_s m_text;
};
