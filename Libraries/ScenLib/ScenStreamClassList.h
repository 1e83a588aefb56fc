#pragma once
// The one list of the streamable scenario classes, in the order of registration: the class and its
// registered name, written out. Registration, factory and class name all come from these rows;
// adding a class is its include and its row here.
#include "ScenLib/CCapital.h"
#include "ScenLib/CNorBag.h"
#include "ScenLib/CNorDiplomacy.h"
#include "ScenLib/CNorItem.h"
#include "ScenLib/CNorMountains.h"
#include "ScenLib/CNorPlayer.h"
#include "ScenLib/CNorQuestLog.h"
#include "ScenLib/CNorSpellEffects.h"
#include "ScenLib/CNorStack.h"
#include "ScenLib/CNorSubRace.h"
#include "ScenLib/CNorTalismanCharges.h"
#include "ScenLib/CNorUnit.h"
#include "ScenLib/CNorVillage.h"
#include "ScenLib/CNorvastMap.h"
#include "ScenLib/CNorvastMapBlock.h"
#include "ScenLib/CNorvastMapFog.h"
#include "ScenLib/CNorvastPlan.h"
#include "ScenLib/CPlayerBuildings.h"
#include "ScenLib/CPlayerKnownSpells.h"
#include "ScenLib/CScenarioInfo.h"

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
    X(CScenarioInfo, ".?AVCScenarioInfo@@")                                                                  \
    X(CNorStack, ".?AVCNorStack@@")                                                                          \
    X(CNorTalismanCharges, ".?AVCNorTalismanCharges@@")                                                      \
    X(CNorUnit, ".?AVCNorUnit@@")                                                                            \
    X(CNorItem, ".?AVCNorItem@@")                                                                            \
    X(CNorBag, ".?AVCNorBag@@")                                                                              \
    X(CPlayerBuildings, ".?AVCPlayerBuildings@@")                                                            \
    X(CNorSpellEffects, ".?AVCNorSpellEffects@@")                                                            \
    X(CNorDiplomacy, ".?AVCNorDiplomacy@@")                                                                  \
    X(CNorMountains, ".?AVCNorMountains@@")                                                                  \
    X(CNorSubRace, ".?AVCNorSubRace@@")                                                                      \
    X(CNorQuestLog, ".?AVCNorQuestLog@@")
