#pragma once
// The server's actions on the players' requests: one slot per class of PlayerRequestClasses, empty
// until the server sets it. The server checks a request (CheckPlayerRequest) before it hands it here.
#include "GlobalData/CNorvastID.h"
#include "Network2/CNetMsg.h"
#include "Protocol/PlayerRequestRows.h"
#include "Protocol/RequestMsgs.h"

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

// What Handle answers.
enum class EPlayerRequestHandling : uint8_t {
    // The request's class has no handler yet.
    NoHandler,
    // The handler acted on the request.
    Acted,
    // The handler did not act on it (the rules refused it).
    NotActed,
    // Not a request of a player.
    NotARequest,
};

class CPlayerRequestHandlers {
public:
    // Acts on a checked request from `player`; false when it did not act.
    using Handler = std::function<bool(const CNetMsg& request, const CNorvastID& player)>;

    // Sets the handler of one request class; an empty one clears the slot.
    template <class Request>
    void Set(std::function<bool(const Request& request, const CNorvastID& player)> handler) {
        Handler& slot = m_slots[PlayerRequestSlotOf<Request>()];
        if (!handler) {
            slot = nullptr;
            return;
        }
        slot = [typed = std::move(handler)](const CNetMsg& request, const CNorvastID& player) {
            return typed(static_cast<const Request&>(request), player);
        };
    }

    // Runs the handler of the request's class.
    EPlayerRequestHandling Handle(const CNetMsg& request, const CNorvastID& player) const;

private:
    std::array<Handler, PlayerRequestClasses::kCount> m_slots;
};
