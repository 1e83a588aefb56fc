/*
 * Looks up a goal list's attitude record once, at construction; a missing player, global data or
 * table leaves the pointer null, just as an unknown category does.
 */
#include "ai/Strat/IAiStratAction.h"

#include "GlobalData/CAiAttitudes.h"
#include "GlobalData/CGlobalData.h"
#include "ScenLib/CNorPlayer.h"

CAiStratActionListSimple::CAiStratActionListSimple(const INorvastObjectMap* map, const CNorvastID& player)
    : m_player(player) {
    const CNorPlayer* object = GetPlayer(map, player);
    const CGlobalData* globals = GlobalDataGet();
    const CAiAttitudesTable* table = globals ? globals->GetAiAttitudes() : nullptr;
    if (object && table) m_attitudes = table->Find(object->GetAttitude());
}
