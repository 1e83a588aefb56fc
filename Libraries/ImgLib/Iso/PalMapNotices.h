#pragma once
// The minimap's side of the map display's notices: each one goes to the process-wide minimap's
// operations, which do nothing while no minimap exists. This is the notices' target from the start;
// SetMinimapNotices replaces it (null disconnects, PalMapNotices() reconnects).
#include "ImgLib/Iso/MinimapNotices.h"

IMinimapNotices* PalMapNotices();
