#pragma once
// Message map entries: each turns a framed buffer back into an object of its message class and
// calls the member function its receiver registered for that class.
#include "Network2/CNetMsg.h"

#include <cstdint>

// What an entry did with a buffer.
enum class ENetMsgDispatch : uint8_t {
    NoEntry,  // no entry for the buffer's class
    Refused,  // the message did not stream (a field past its size): the handler was not called
    Declined, // the handler ran and answered false
    Handled,  // the handler ran and answered true
};

inline bool NetMsgDelivered(ENetMsgDispatch result) {
    return result == ENetMsgDispatch::Declined || result == ENetMsgDispatch::Handled;
}

class CNetMsgMapEntry {
public:
    CNetMsgMapEntry() = default;
    CNetMsgMapEntry(const CNetMsgMapEntry&) = delete;
    CNetMsgMapEntry& operator=(const CNetMsgMapEntry&) = delete;
    virtual ~CNetMsgMapEntry() = default;
    // The wire name of the entry's message class.
    virtual const char* GetMessageName() const = 0;
    // `buffer` is a framed message that passed NetMsgCheckHeader, its class this entry's.
    virtual ENetMsgDispatch Dispatch(const uint8_t* buffer, uint32_t from, uint32_t to) = 0;
};

template <class Msg>
class CNetMsgMapEntry_template : public CNetMsgMapEntry {
public:
    const char* GetMessageName() const override { return Msg().GetTypeName(); }

    ENetMsgDispatch Dispatch(const uint8_t* buffer, uint32_t from, uint32_t to) override {
        uint32_t size = NetMsgCheckHeader(buffer);
        if (!size) return ENetMsgDispatch::Refused;
        CStreamBits stream(buffer, int32_t(size), false);
        Msg msg;
        // A message whose fields run past its size is refused, not delivered half-read.
        if (!StreamNetMsg(msg, stream)) return ENetMsgDispatch::Refused;
        // Nothing of the entry is used after the handler: it may destroy the map that holds it.
        return Invoke(&msg, from, to) ? ENetMsgDispatch::Handled : ENetMsgDispatch::Declined;
    }

    virtual bool Invoke(const CNetMsg* message, uint32_t from, uint32_t to) = 0;
};

// Calls Receiver::fn(const Msg*, from).
template <class Msg, class Receiver>
class CNetMsgMapEntry_member : public CNetMsgMapEntry_template<Msg> {
public:
    using Handler = bool (Receiver::*)(const Msg*, uint32_t from);
    CNetMsgMapEntry_member(Receiver* receiver, Handler handler) : m_receiver(receiver), m_handler(handler) {}

    bool Invoke(const CNetMsg* message, uint32_t from, uint32_t) override {
        auto* msg = dynamic_cast<const Msg*>(message);
        return msg && m_receiver && m_handler && (m_receiver->*m_handler)(msg, from);
    }

private:
    Receiver* m_receiver;
    Handler m_handler;
};

// Calls Receiver::fn(const Msg*, from, to).
template <class Msg, class Receiver>
class CNetMsgMapEntryWReceiver_member : public CNetMsgMapEntry_template<Msg> {
public:
    using Handler = bool (Receiver::*)(const Msg*, uint32_t from, uint32_t to);
    CNetMsgMapEntryWReceiver_member(Receiver* receiver, Handler handler)
        : m_receiver(receiver), m_handler(handler) {}

    bool Invoke(const CNetMsg* message, uint32_t from, uint32_t to) override {
        auto* msg = dynamic_cast<const Msg*>(message);
        return msg && m_receiver && m_handler && (m_receiver->*m_handler)(msg, from, to);
    }

private:
    Receiver* m_receiver;
    Handler m_handler;
};

// A new entry for a member handler, of the kind its signature asks for; the map takes it.
template <class Msg, class Receiver>
CNetMsgMapEntry* NewNetMsgEntry(Receiver* receiver, bool (Receiver::*handler)(const Msg*, uint32_t)) {
    return new CNetMsgMapEntry_member<Msg, Receiver>(receiver, handler);
}
template <class Msg, class Receiver>
CNetMsgMapEntry* NewNetMsgEntry(Receiver* receiver,
                                bool (Receiver::*handler)(const Msg*, uint32_t, uint32_t)) {
    return new CNetMsgMapEntryWReceiver_member<Msg, Receiver>(receiver, handler);
}
