#pragma once
// The visitors that add and remove mountain pieces, each with its wrapper. The ground under a new
// piece must already be mountain ground.
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "ScenLib/CScenarioVisitor.h"
#include "ScenLib/StreamFieldHelpers.h"

#include <cstdint>

// Adds a piece: its rectangle lies inside the map, every cell of it is mountain ground and no
// piece overlaps it; the race must be a loaded constant, or the piece could not be saved. The new
// piece's number is written to `number` when given.
class CVisitorCreateMountain : public CScenarioVisitor {
public:
    CVisitorCreateMountain(const CKyPoint& position, const CScenSize& size, int32_t image,
                           const LRaceCategory& race, int32_t* number, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_position(position), m_size(size), m_image(image), m_race(race),
          m_number(number) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    CKyPoint m_position;
    CScenSize m_size;
    int32_t m_image;
    LRaceCategory m_race;
    int32_t* m_number;
};

// Removes the piece of a number.
class CVisitorDestroyMountain : public CScenarioVisitor {
public:
    CVisitorDestroyMountain(int32_t number, INorvastObjectMap* map)
        : CScenarioVisitor(map), m_number(number) {}
    bool CanApply() const override;
    bool Apply() override;

private:
    int32_t m_number;
};

bool VisitorCreateMountain(const CKyPoint& position, const CScenSize& size, int32_t image,
                           const LRaceCategory& race, int32_t* number, INorvastObjectMap* map, int mode);
bool VisitorDestroyMountain(int32_t number, INorvastObjectMap* map, int mode);
