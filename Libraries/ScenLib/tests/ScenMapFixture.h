#pragma once
// What the tests of the map, its fog, its mountains and its visitors share: a scenario of a map
// with every block, its mountains and its players' fogs built in code over the sample Globals, the
// cell words as the tests expect them, and edits of saved bytes.
#include "GlobalData/LEnumerations.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/KyVector.h"
#include "ScenLib/Common/CNorvastScenarioMap.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace scentest {

// A cell word of the constants' values.
uint32_t Word(const LTerrainCategory& terrain, const LGroundCategory& ground, uint32_t tileIndex = 0,
              uint32_t variation = 0);

// The map of `side`, all neutral plain, and an empty mountains object.
void BuildMapWorld(CNorvastScenarioMap& map, int32_t side = 48);
// A scenario of a 48 map laid through the visitors, seeded first (the modulo generator with 99,
// R250 at index 5 of its start words): human land in the top left corner, undead
// land in the top right, dwarf land in the bottom right, neutral land elsewhere; forest, a lake,
// mountain ground of 5 x 5 (human), 4 x 4 (dwarf), 3 x 3 (undead) and 2 x 2 (neutral) on which
// FillMountains laid its pieces; an empty plan; the fogs of players 1 to 3, fogged but for a corner
// each.
void BuildMapScenario(CNorvastScenarioMap& map);
// The word of a cell of the map; the test fails when its block is missing.
uint32_t CellWord(const INorvastObjectMap& map, const CKyPoint& cell);
// The cells of the rectangle (x1, y1 exclusive), row by row.
KyVector<CKyPoint> MapRectCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Sets terrain and ground of cells directly, as a scenario built in code does.
void PaintCells(CNorvastScenarioMap& map, const KyVector<CKyPoint>& cells, const LTerrainCategory& terrain,
                const LGroundCategory& ground);

// Bytes of a save: a text's characters, byte values, and pieces one after another.
std::vector<uint8_t> Chars(const std::string& text);
std::vector<uint8_t> Octets(std::initializer_list<int> values);
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> pieces);
// A field of a save: its name and a little-endian int32.
std::vector<uint8_t> IntField(const std::string& name, int32_t value);
// Replaces the one occurrence of `from` after the save's header with `to`; the test fails when
// there is none or more than one.
void ReplaceOnce(std::vector<uint8_t>& file, const std::vector<uint8_t>& from,
                 const std::vector<uint8_t>& to);

} // namespace scentest
