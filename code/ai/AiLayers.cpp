#include "ai/AiLayers.h"
