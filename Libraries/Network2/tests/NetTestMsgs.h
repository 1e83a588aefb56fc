#pragma once
// Small message classes for the network library's tests and fuzz target.
#include "Network2/CNetMsg.h"

#include <cstdint>
#include <vector>

namespace net2test {

// No fields: exactly the header.
class CTestEmptyMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CTestEmptyMsg, ".?AVCTestEmptyMsg@@")
};

// A player id and a sequence number, as a command's common part.
class CTestCloseMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CTestCloseMsg, ".?AVCTestCloseMsg@@")
    bool Stream(CKyStream& s) override {
        return CNetMsg::Stream(s) && NetStreamU32(s, m_player) && NetStreamI32(s, m_sequence);
    }
    uint32_t m_player = 0;
    int32_t m_sequence = -1;
};

// The shortest kind of name.
class eem : public CNetMsg {
public:
    KY_NET_MSG_NAME(eem, ".?AVeem@@")
    bool Stream(CKyStream& s) override { return CNetMsg::Stream(s) && NetStreamU8(s, m_flag); }
    uint8_t m_flag = 0;
};

// A counted run of bytes, for sizes up to the largest message.
class CTestBlobMsg : public CNetMsg {
public:
    KY_NET_MSG_NAME(CTestBlobMsg, ".?AVCTestBlobMsg@@")
    bool Stream(CKyStream& s) override {
        uint32_t count = uint32_t(m_bytes.size());
        if (!CNetMsg::Stream(s) || !NetStreamU16(s, m_tag) || !NetStreamU32(s, count)) return false;
        // Never trust a count beyond what the largest message can hold.
        if (count > kNetMsgMaxSize) return false;
        if (s.IsReading()) m_bytes.assign(count, 0);
        return NetStreamBytes(s, m_bytes.data(), int32_t(count));
    }
    uint16_t m_tag = 0;
    std::vector<uint8_t> m_bytes;
};

// A name of the longest length the field holds (35 characters).
class CTestName35CharactersLongMsgX : public CNetMsg {
public:
    KY_NET_MSG_NAME(CTestName35CharactersLongMsgX, ".?AVCTestName35CharactersLongMsgX@@")
};

} // namespace net2test
