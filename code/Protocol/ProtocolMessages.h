#pragma once
// The one table of the game protocol's message classes, each with its wire name and a factory (a
// command also with its type id, a request with its slot), and the one function that registers them
// on a receiver's message map.
#include "Network2/CNetMsg.h"
#include "Network2/CNetMsgMap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Who sends a class: the server's commands, the players' requests, the session, lobby, menu and
// chat messages, and the refresh of scenario objects.
enum class EProtocolMsgKind : uint8_t { Command, Request, Session, Refresh };

struct ProtocolMsgClass {
    const char* wireName;
    EProtocolMsgKind kind;
    // A new default-constructed message of the class.
    std::unique_ptr<CNetMsg> (*create)();
    // A command's type id, by which CreateCommandMsg makes it; -1 for the other kinds.
    int32_t commandType;
    // A request's place in PlayerRequestClasses, the slot of its check and of the server's handler;
    // -1 for the other kinds.
    int32_t requestSlot;
};

// The table, in a fixed order; `count` receives its length.
const ProtocolMsgClass* GetProtocolMsgClasses(size_t& count);
// The row of a wire name; null for a name the protocol does not have.
const ProtocolMsgClass* FindProtocolMsgClass(const char* wireName);

// Receives a message that streamed whole, with its sender and addressee.
using ProtocolMsgHandler = std::function<bool(const CNetMsg& message, uint32_t from, uint32_t to)>;
// Which rows to register; all when null.
using ProtocolMsgFilter = bool (*)(const ProtocolMsgClass& row);

// Adds to `map` one entry per row of the table that `filter` keeps: each reads its class and calls
// `handler`. A message that does not read whole, or whose header names another class, is refused
// without calling it. Rows whose name the map already has keep the map's entry.
void RegisterProtocolMessages(CNetMsgMap& map, ProtocolMsgHandler handler,
                              ProtocolMsgFilter filter = nullptr);
