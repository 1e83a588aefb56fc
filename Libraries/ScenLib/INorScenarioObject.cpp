/*
 * Supplies the defaults that derived objects override; the map element cast works on the object's
 * dynamic type.
 */
#include "ScenLib/INorScenarioObject.h"

#include "ScenLib/IMapElement.h"

INorScenarioObject::~INorScenarioObject() = default;

bool INorScenarioObject::IsValid(INorvastObjectMap*) {
    return true;
}

void INorScenarioObject::FillSchemaSample() {}

const IMapElement* INorScenarioObject::GetMapElement() const {
    return dynamic_cast<const IMapElement*>(this);
}
