/*
 * Defines the virtual destructor through which derived objects can be deleted.
 */
#include "ScenLib/IAiPriority.h"

IAiPriority::~IAiPriority() = default;
