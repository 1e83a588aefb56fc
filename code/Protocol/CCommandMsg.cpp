/*
 * Streams the part commands share and keeps the party list, which is created on first use.
 */
#include "Protocol/CCommandMsg.h"

#include "Network2/NetMsgSequence.h"

CCommandMsg::~CCommandMsg() = default;

bool CCommandMsg::Stream(CKyStream& stream) {
    if (!CNetMsg::Stream(stream)) return false;
    // The id passes through a raw local, so one path serves both directions and m_player changes
    // only once both fields have streamed.
    uint32_t raw = m_player.GetRaw();
    if (!NetStreamU32(stream, raw) || !NetStreamI32(stream, m_sequence)) return false;
    // A raw value that is no identifier reads as the invalid one, which means every player.
    if (stream.IsReading()) m_player = CNorvastID::FromRaw(raw);
    return true;
}

bool CCommandMsg::CanIgnore(const INorvastObjectMap*, const KyVector<CNorvastID>&, const CNorvastID*) const {
    return false;
}

void CCommandMsg::AssignSequenceNumber() {
    m_sequence = TakeBroadcastSequenceNumber();
}

void CCommandMsg::AddParty(const CNorvastID& player) {
    if (!m_parties) m_parties = std::make_unique<KyVector<CNorvastID>>();
    m_parties->push_back(player);
}

bool CCommandMsg::IsParty(const CNorvastID& player) const {
    // No list means no restriction; the first AddParty narrows the answer from everyone to that
    // one player.
    if (!m_parties) return true;
    for (const CNorvastID& party : *m_parties)
        if (party == player) return true;
    return false;
}
