#pragma once
// Item and spell records of the sample Globals that the sample scenario and the large scenario
// both hand out.

inline constexpr char kSampleArmour[] = "G000IG0001";
inline constexpr char kSampleLightArmour[] = "G000IG0002";
inline constexpr char kSampleBanner[] = "G000IG0005";
inline constexpr char kSampleTalisman[] = "G000IG0008";
inline constexpr char kSampleScroll[] = "G000IG0009";
inline constexpr char kSampleWand[] = "G000IG000a";
inline constexpr char kSampleBoostPotion[] = "G000IG000b";
inline constexpr char kSampleHealPotion[] = "G000IG000d";
inline constexpr char kSampleValuable[] = "G000IG0010";
inline constexpr char kSampleRelic[] = "G000IG0011"; // a special item
inline constexpr char kSampleBoostSpell[] = "G000SS0005";
