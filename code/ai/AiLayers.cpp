#include "ai/AiLayers.h"

void CAiStrategic::PrepareTurn(int32_t turn, bool, bool) {
    if (turn == 1) Reset();
}

bool CAiStrategic::Stream(CKyStream& stream, int32_t) {
    return m_memory.Stream(stream);
}

bool CAiTactic::Stream(CKyStream& stream, int32_t version) {
    if (!m_history.Stream(stream)) return false;
    return version >= 34 || m_legacy.Stream(stream);
}
