/*
 * Expands the action list into rows; the ids come from the same list, so an id's value indexes its
 * row.
 */
#include "Server/ServerActionRows.h"

const std::array<ServerActionRow, kServerActionCount> kServerActionRows = {{
#define KY_SERVER_ACTION_ROW(name, ret, current, form, trigger, playing, forCurrent, request)                \
    {ServerActionId::name,         #name,   current,   ServerActionForm::form,                               \
     ServerActionTrigger::trigger, playing, forCurrent},
    KY_SERVER_ACTIONS(KY_SERVER_ACTION_ROW)
#undef KY_SERVER_ACTION_ROW
}};

// Adding or removing an action means changing this number too.
static_assert(kServerActionCount == 48, "the server has 48 actions");
