#pragma once
// Sends a computer player's chat lines: one text of its race's list for a message category, chosen
// with the game's generator.
#include "GlobalData/CNorvastID.h"
#include "GlobalData/LEnumerations.h"

class IAiServerActions;
class INorvastObjectMap;

class AiMessenger {
public:
    AiMessenger(INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& player)
        : m_map(map), m_actions(actions), m_player(player) {}

    // Sends nothing (and answers false) when the category has no text for the player's race.
    bool Say(const CNorvastID& to, const LAiMsgCategory& category);

private:
    INorvastObjectMap* m_map;
    IAiServerActions& m_actions;
    CNorvastID m_player;
};
