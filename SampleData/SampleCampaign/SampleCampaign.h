#pragma once
// The sample custom campaign: five quests made from the sample scenario under their own identifiers
// (S101SC0000 to S105SC0000, campaign "C000CC0001", the skirmish campaign of every custom quest),
// packed by the builder as "<game folder>/Campaign/Sample.csg" (save flag 0).
#include "GlobalData/CNorvastID.h"

#include <string>

inline constexpr char kSampleCampaignFolder[] = "Campaign";
inline constexpr char kSampleCampaignFileName[] = "Sample.csg";
inline constexpr int kSampleQuestCount = 5;

// "<game folder>/Campaign/Sample.csg".
std::string SampleCampaignPath(const std::string& gameDir);
// The scenario of quest 0..4, and its member name in the package ("Quest1.sg" ...).
CNorvastID SampleQuestId(int index);
std::string SampleQuestMember(int index);

// Builds the five quests on the global data loaded in the process and packs them; false with the
// reason in `error`.
bool WriteSampleCampaign(const std::string& gameDir, std::string& error);
