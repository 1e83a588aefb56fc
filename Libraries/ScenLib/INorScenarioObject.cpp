#include "ScenLib/INorScenarioObject.h"

INorScenarioObject::~INorScenarioObject() = default;

bool INorScenarioObject::IsValid(INorvastObjectMap*) {
    return true;
}

void INorScenarioObject::FillSchemaSample() {}
