#pragma once
// The one list of the streamable scenario classes, in the order of registration: the class and its
// registered name, written out. Registration, factory and class name all come from these rows;
// adding a class is its include and its row here.
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorCrystal.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorEvent.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorLandmark.h"
#include "ScenLib/CNorLocation.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorRoad.h"
#include "ScenLib/CNorRod.h"
#include "ScenLib/CNorRuin.h"
#include "ScenLib/CNorSite.h"
#include "ScenLib/CNorSpellCast.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorStackDestroyed.h"
#include "ScenLib/CNorStackTemplate.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorTomb.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"
#include "ScenLib/CTurnSummary.h"

// X(class, registered name)
#define SCENLIB_STREAM_CLASSES(X)                                                                            \
    X(CCapital, ".?AVCCapital@@")                                                                            \
    X(CNorVillage, ".?AVCNorVillage@@")                                                                      \
    X(CNorvastMap, ".?AVCNorvastMap@@")                                                                      \
    X(CNorvastMapBlock, ".?AVCNorvastMapBlock@@")                                                            \
    X(CNorvastMapFog, ".?AVCNorvastMapFog@@")                                                                \
    X(CNorvastPlan, ".?AVCNorvastPlan@@")                                                                    \
    X(CNorPlayer, ".?AVCNorPlayer@@")                                                                        \
    X(CPlayerKnownSpells, ".?AVCPlayerKnownSpells@@")                                                        \
    X(CNorRoad, ".?AVCNorRoad@@")                                                                            \
    X(CScenarioInfo, ".?AVCScenarioInfo@@")                                                                  \
    X(CNorStack, ".?AVCNorStack@@")                                                                          \
    X(CNorTalismanCharges, ".?AVCNorTalismanCharges@@")                                                      \
    X(CNorUnit, ".?AVCNorUnit@@")                                                                            \
    X(CNorLandmark, ".?AVCNorLandmark@@")                                                                    \
    X(CNorItem, ".?AVCNorItem@@")                                                                            \
    X(CNorBag, ".?AVCNorBag@@")                                                                              \
    X(CNorRuin, ".?AVCNorRuin@@")                                                                            \
    X(CNorTomb, ".?AVCNorTomb@@")                                                                            \
    X(CPlayerBuildings, ".?AVCPlayerBuildings@@")                                                            \
    X(CNorSpellEffects, ".?AVCNorSpellEffects@@")                                                            \
    X(CNorCrystal, ".?AVCNorCrystal@@")                                                                      \
    X(CNorRod, ".?AVCNorRod@@")                                                                              \
    X(CNorDiplomacy, ".?AVCNorDiplomacy@@")                                                                  \
    X(CNorLocation, ".?AVCNorLocation@@")                                                                    \
    X(CNorMountains, ".?AVCNorMountains@@")                                                                  \
    X(CNorSubRace, ".?AVCNorSubRace@@")                                                                      \
    X(CNorQuestLog, ".?AVCNorQuestLog@@")                                                                    \
    X(CNorStackTemplate, ".?AVCNorStackTemplate@@")                                                          \
    X(CNorStackDestroyed, ".?AVCNorStackDestroyed@@")                                                        \
    X(CTurnSummary, ".?AVCTurnSummary@@")                                                                    \
    X(CNorSiteMage, ".?AVCNorSiteMage@@")                                                                    \
    X(CNorSiteMercs, ".?AVCNorSiteMercs@@")                                                                  \
    X(CNorSiteMerchant, ".?AVCNorSiteMerchant@@")                                                            \
    X(CNorSiteTrainer, ".?AVCNorSiteTrainer@@")                                                              \
    X(CNorSpellCast, ".?AVCNorSpellCast@@")                                                                  \
    X(CNorEvent, ".?AVCNorEvent@@")
