#include "ai/AiLayers.h"

bool CAiTactic::Stream(CKyStream& stream, int32_t version) {
    if (!m_history.Stream(stream)) return false;
    return version >= 34 || m_legacy.Stream(stream);
}
