/*
 * Keeps a tooltip's text; a null never reaches the stored string.
 */
#include "Interface/CTooltipInfo.h"

CTooltipInfo::CTooltipInfo(const char* text, int32_t placement)
    : m_text(text ? text : ""), m_placement(placement) {}

void CTooltipInfo::SetText(const char* text) {
    if (text) m_text = text;
}
