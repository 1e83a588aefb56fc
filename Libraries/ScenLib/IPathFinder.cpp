/*
 * Defines the virtual destructor for deleting implementations through this interface.
 */
#include "ScenLib/IPathFinder.h"

IPathFinder::~IPathFinder() = default;
