#pragma once
// The rows of the players' requests beside the protocol's table: what the check of one request sees,
// the check each class of PlayerRequestClasses must have, and a class's slot for the server's handler.
#include "GlobalData/CNorvastID.h"
#include "Network2/CNetMsg.h"
#include "Protocol/RequestMsgs.h"

#include <array>
#include <cstddef>
#include <type_traits>

class CBattleState;
class INorvastObjectMap;

// What the check of one request sees: the map, the acting player and the battle record the server
// trusts (null when none).
struct PlayerRequestScope {
    const INorvastObjectMap* map;
    const CNorvastID& player;
    const CBattleState* battle;
};

// The check of one request class against its sender: 0 or a PlayerRequestCode. Each class of
// PlayerRequestClasses has its own (PlayerRequestCheck.cpp); there is no default, so the rows of a
// class without one do not compile, and the compiler names the class.
template <class Request>
int CheckRequestOf(const PlayerRequestScope& scope, const Request& request) = delete;

using PlayerRequestCheckFn = int (*)(const PlayerRequestScope& scope, const CNetMsg& request);

template <class Request>
int CheckRequestAs(const PlayerRequestScope& scope, const CNetMsg& request) {
    return CheckRequestOf<Request>(scope, static_cast<const Request&>(request));
}

// The checks of a list of request classes, by their place on the list.
template <class... Requests>
constexpr std::array<PlayerRequestCheckFn, sizeof...(Requests)>
MakePlayerRequestChecks(PlayerRequestList<Requests...>) {
    return {&CheckRequestAs<Requests>...};
}

// The place of a request class on a list; the list's length when it is not there.
template <class Request, class... Requests>
constexpr size_t PlayerRequestSlotIn(PlayerRequestList<Requests...>) {
    size_t slot = 0;
    const bool found = ((std::is_same_v<Request, Requests> || (++slot, false)) || ...);
    return found ? slot : sizeof...(Requests);
}

// The slot of a class of PlayerRequestClasses: its place on the list, which indexes its check and
// the server's handler. A class that is not on the list does not compile.
template <class Request>
constexpr size_t PlayerRequestSlotOf() {
    constexpr size_t slot = PlayerRequestSlotIn<Request>(PlayerRequestClasses{});
    static_assert(slot < PlayerRequestClasses::kCount, "not a class of PlayerRequestClasses");
    return slot;
}
