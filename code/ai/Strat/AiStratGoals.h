#pragma once
// The strategic goals a race's player runs.
#include "ai/Strat/AiCapital.h"
#include "ai/Strat/AiDiplomacy.h"
#include "ai/Strat/AiGrowCities.h"
#include "ai/Strat/AiHealRevive.h"
#include "ai/Strat/AiHireLeaders.h"
#include "ai/Strat/AiHireUnits.h"
#include "ai/Strat/AiSpellResearch.h"
#include "ai/Strat/AiUpgradeLeader.h"
