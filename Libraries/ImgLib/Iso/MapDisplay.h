#pragma once
// The process-wide objects of the map display on the client: the ground layer set, the animated-map
// switch with the picture behind the map, the fog-visibility registry the fog-wrapped map images
// register with, and the drifting clouds. Set up when a game starts, after the iso engine exists,
// and torn down when the game phase ends. UI thread only.
#include "ImgLib/Iso/FogVisibilityRegistry.h"
#include "KyBase/refcount_ptr.h"

class CMapClouds;

// Makes the ground layer set over the image library's ground pictures (replacing one made before),
// applies the animated-map switch, makes a new fog-visibility registry and switches the clouds.
// False when the ground layer set could not be made (no iso engine); the rest is set up anyway.
bool SetUpMapDisplay(bool animated, bool clouds);
// Destroys the clouds, drops the registry handle (fog images still alive keep the registry) and
// destroys the ground layer set.
void TearDownMapDisplay();

// Stores the switch (IsAnimatedMap) and gives the iso engine's ground its background: when on, one
// of the animation pack's water pictures drawn at random, starting at a random frame (none when the
// pack has none); when off, the still background of the ground pictures.
void ApplyAnimatedMap(bool animated);

// The player switched the animated map in the options while a game runs: the image library re-filters
// its ground tiles for the new value, then ApplyAnimatedMap. The caller re-places the objects whose
// pictures depend on the switch.
void ChangeAnimatedMapOption(bool animated);

// On: new clouds, placed at once (replacing clouds made before). Off: the clouds' pictures removed
// and the clouds destroyed.
void SetMapClouds(bool on);
// Places the clouds' pictures again (after a full redraw of the map); nothing without clouds.
void RefreshMapClouds();
// The clouds while they are on; null otherwise.
CMapClouds* GetMapClouds();

// A counted copy of the registry made by the last set-up; empty before it and after tear-down.
refcount_ptr<FogVisibilityRegistry> GetFogVisibilityRegistry();
