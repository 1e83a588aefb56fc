/*
 * Casts the object found to the effects interface, so another class gives null like a missing
 * event.
 */
#include "ScenLib/IEventEffects.h"

#include "ScenLib/Common/INorvastObjectMap.h"
#include "ScenLib/INorScenarioObject.h"

const IEventEffects* FindEventEffects(const INorvastObjectMap* map, const CNorvastID& event) {
    return map ? dynamic_cast<const IEventEffects*>(map->FindObject(event)) : nullptr;
}
