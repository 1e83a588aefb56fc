#pragma once
// The strategic layer's reaction: it reacts to no command message.
#include "ai/IAiReaction.h"

class CAiReactionStrat : public CAiReactionNull {};
