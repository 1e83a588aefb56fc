#pragma once
// The assist assignment: which fighting stack each of a player's assisting stacks follows.
class CNorvastID;
class INorvastObjectMap;
class IAiServerActions;

// Gives every assisting stack of the player without a target a fighter to follow: the first two
// fighters (strongest first) take two assistants each (and, of thieves, two for a diplomat lord's
// first fighter, else one), every further fighter one and one; when all are full the least
// followed one, the first on ties. Without any fighter the assisting stacks go back to L_NORMAL.
// Nothing for a neutral player.
void AiAssignAssistants(const INorvastObjectMap* map, IAiServerActions& actions, const CNorvastID& player);
