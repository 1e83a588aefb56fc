#pragma once
// The objects the server erased since its last refresh, as a set of ids written in ascending order.
#include "KyBase/KySet.h"
#include "Protocol/CCommandMsg.h"

class CCmdEraseObjMsg : public CCommandMsgTempl<0, kCommandPlain> {
public:
    using IdSet = KySet<CNorvastID>;

    KY_NET_MSG_NAME(CCmdEraseObjMsg, ".?AVCCmdEraseObjMsg@@")
    using CCommandMsgTempl::CCommandMsgTempl;

    // After the common part: int32 k, then k raw ids in ascending order. Reading replaces the set;
    // duplicates collapse. A negative count, or fewer ids than it announces, refuses the message.
    bool Stream(CKyStream& stream) override;

    void AddObject(const CNorvastID& id) { m_objects.insert(id); }
    const IdSet& GetObjects() const { return m_objects; }

private:
    IdSet m_objects;
};
