/*
 * Streams the common command part first, then the id set; if the common part fails, the set is not
 * touched.
 */
#include "Protocol/CCmdEraseObjMsg.h"

#include "Protocol/ProtocolFields.h"

bool CCmdEraseObjMsg::Stream(CKyStream& stream) {
    return CCommandMsg::Stream(stream) && NetStreamIdSet(stream, m_objects);
}
