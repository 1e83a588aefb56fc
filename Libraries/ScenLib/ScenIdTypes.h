#pragma once
// The identifier parts the scenario model builds its own identifiers from.
inline constexpr int kIdCategoryScenario = 2;  // "S": every scenario object
inline constexpr int kIdTypeObjectMap = 23;    // "OB": the object count of a scenario
inline constexpr int kIdTypeScenario = 24;     // "SC": a scenario
inline constexpr int kIdTypeScenarioInfo = 27; // "IF"
