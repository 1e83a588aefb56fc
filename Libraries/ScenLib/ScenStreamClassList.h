#pragma once
// The one list of the streamable scenario classes, in the order of registration: the class, its
// registered name written out, its identifier type and its table (the stream name its records go
// to; none for a class that streams only counts). Registration, factory, class name, the checks of
// the class's own type constant and the scenario tables' columns (recorded from each class's Stream,
// ScenTableSchema.h) all come from these rows; adding a class is its include and its row here.
// Classes that share a table stand in the order in which their columns first come in it.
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
#include "ScenLib/ScenIdTypes.h"
#include "ScenLib/ScenStreamNames.h"

// X(class, registered name, id type, table)
#define SCENLIB_STREAM_CLASSES(X)                                                                            \
    X(CCapital, ".?AVCCapital@@", kIdTypeFortification, scenstream::kFort)                                   \
    X(CNorVillage, ".?AVCNorVillage@@", kIdTypeFortification, scenstream::kFort)                             \
    X(CNorvastMap, ".?AVCNorvastMap@@", kIdTypeMap, nullptr)                                                 \
    X(CNorvastMapBlock, ".?AVCNorvastMapBlock@@", kIdTypeMapBlock, scenstream::kMapBlock)                    \
    X(CNorvastMapFog, ".?AVCNorvastMapFog@@", kIdTypeFog, scenstream::kFog)                                  \
    X(CNorvastPlan, ".?AVCNorvastPlan@@", kIdTypePlan, scenstream::kMapElements)                             \
    X(CNorPlayer, ".?AVCNorPlayer@@", kIdTypePlayer, scenstream::kPlayer)                                    \
    X(CPlayerKnownSpells, ".?AVCPlayerKnownSpells@@", kIdTypeKnownSpells, scenstream::kKnownSpells)          \
    X(CNorRoad, ".?AVCNorRoad@@", kIdTypeRoad, scenstream::kRoad)                                            \
    X(CScenarioInfo, ".?AVCScenarioInfo@@", kIdTypeScenarioInfo, scenstream::kInfo)                          \
    X(CNorStack, ".?AVCNorStack@@", kIdTypeStack, scenstream::kStack)                                        \
    X(CNorTalismanCharges, ".?AVCNorTalismanCharges@@", kIdTypeTalismanCharges,                              \
      scenstream::kTalismanCharges)                                                                          \
    X(CNorUnit, ".?AVCNorUnit@@", kIdTypeUnit, scenstream::kUnit)                                            \
    X(CNorLandmark, ".?AVCNorLandmark@@", kIdTypeLandmark, scenstream::kLandmark)                            \
    X(CNorItem, ".?AVCNorItem@@", kIdTypeItem, scenstream::kItem)                                            \
    X(CNorBag, ".?AVCNorBag@@", kIdTypeBag, scenstream::kBag)                                                \
    X(CNorRuin, ".?AVCNorRuin@@", kIdTypeRuin, scenstream::kRuin)                                            \
    X(CNorTomb, ".?AVCNorTomb@@", kIdTypeTomb, scenstream::kTomb)                                            \
    X(CPlayerBuildings, ".?AVCPlayerBuildings@@", kIdTypePlayerBuildings, scenstream::kBuildings)            \
    X(CNorSpellEffects, ".?AVCNorSpellEffects@@", kIdTypeSpellEffects, scenstream::kSpellEffects)            \
    X(CNorCrystal, ".?AVCNorCrystal@@", kIdTypeCrystal, scenstream::kCrystal)                                \
    X(CNorRod, ".?AVCNorRod@@", kIdTypeRod, scenstream::kRod)                                                \
    X(CNorDiplomacy, ".?AVCNorDiplomacy@@", kIdTypeDiplomacy, scenstream::kDiplomacy)                        \
    X(CNorLocation, ".?AVCNorLocation@@", kIdTypeLocation, scenstream::kLocation)                            \
    X(CNorMountains, ".?AVCNorMountains@@", kIdTypeMountains, scenstream::kMountains)                        \
    X(CNorSubRace, ".?AVCNorSubRace@@", kIdTypeSubRace, scenstream::kSubRace)                                \
    X(CNorQuestLog, ".?AVCNorQuestLog@@", kIdTypeQuestLog, scenstream::kQuestLog)                            \
    X(CNorStackTemplate, ".?AVCNorStackTemplate@@", kIdTypeStackTemplate, scenstream::kStackTemplate)        \
    X(CNorStackDestroyed, ".?AVCNorStackDestroyed@@", kIdTypeStackDestroyed, scenstream::kStackDestroyed)    \
    X(CTurnSummary, ".?AVCTurnSummary@@", kIdTypeTurnSummary, scenstream::kTurnSummary)                      \
    X(CNorSiteMerchant, ".?AVCNorSiteMerchant@@", kIdTypeSite, scenstream::kSite)                            \
    X(CNorSiteMercs, ".?AVCNorSiteMercs@@", kIdTypeSite, scenstream::kSite)                                  \
    X(CNorSiteMage, ".?AVCNorSiteMage@@", kIdTypeSite, scenstream::kSite)                                    \
    X(CNorSiteTrainer, ".?AVCNorSiteTrainer@@", kIdTypeSite, scenstream::kSite)                              \
    X(CNorSpellCast, ".?AVCNorSpellCast@@", kIdTypeSpellCast, scenstream::kSpellCast)                        \
    X(CNorEvent, ".?AVCNorEvent@@", kIdTypeEvent, scenstream::kEvent)

// A row's checks, made where the list is included: the id type stands in the row and is the
// class's own kType. An empty column counts as no type.
constexpr int ScenClassRowIdType(int type = -1) {
    return type;
}
#define SCENLIB_CHECK_CLASS_ROW(cls, name, idType, ...)                                                      \
    static_assert(ScenClassRowIdType(idType) == cls::kType,                                                  \
                  #cls ": the class list's row lacks the id type or names another than the class's kType");
SCENLIB_STREAM_CLASSES(SCENLIB_CHECK_CLASS_ROW)
