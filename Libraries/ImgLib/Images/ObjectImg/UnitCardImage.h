#pragma once
// The picture of a unit type on its card in the encyclopedia, from the events pack (never mirrored).
#include "Display2/IKyImage2.h"
#include "GlobalData/CNorvastID.h"
#include "ImgLib/Images/ObjectImg/ImagePick.h"

// The one picture named by the type's identifier: a generated type's base type first (again while
// the base is generated), else the base unit its soldier view names; the picture "G000000000" when
// that name has none. Null when neither has one.
IKyImage2* GetUnitCardImage(const CNorvastID& unitType, ImageNames* chosen = nullptr);
