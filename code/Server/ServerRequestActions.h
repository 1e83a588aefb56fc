#pragma once
// The players' requests that ask for a game action: for each row of ServerActionRows.h that names a
// request class, the handler that turns the checked request into the action's arguments and runs
// the action.
#include "GlobalData/CNorvastID.h"
#include "Protocol/CPlayerRequestHandlers.h"
#include "Protocol/RequestMsgs.h"
#include "Server/ServerActionRows.h"
#include "Server/ServerActionSeams.h"

#include <functional>
#include <type_traits>

// Whether a row's request column names a request.
template <class Request>
inline constexpr bool kServerRowHasRequest = !std::is_same_v<Request, ServerNoRequest>;

// Runs one action; what the action answers.
using ServerActionRunner = std::function<bool(ServerActionId action, const ServerActionArgs& args)>;

// Sets the handler of every request that asks for an action: its arguments, then `run`.
void SetServerRequestActions(CPlayerRequestHandlers& handlers, const ServerActionRunner& run);
