#include "Protocol/CCmdEraseObjMsg.h"

bool CCmdEraseObjMsg::Stream(CKyStream& stream) {
    if (!CCommandMsg::Stream(stream)) return false;
    int32_t count = static_cast<int32_t>(m_objects.size());
    if (!NetStreamI32(stream, count)) return false;
    if (!stream.IsReading()) {
        for (const CNorvastID& id : m_objects) {
            uint32_t raw = id.GetRaw();
            if (!NetStreamU32(stream, raw)) return false;
        }
        return true;
    }
    m_objects.clear();
    if (count < 0) return false;
    // Each id is read before it is kept: a count beyond the bytes left stops at the end of the data.
    for (int32_t i = 0; i < count; ++i) {
        uint32_t raw = 0;
        if (!NetStreamU32(stream, raw)) return false;
        m_objects.insert(CNorvastID::FromRaw(raw));
    }
    return true;
}
