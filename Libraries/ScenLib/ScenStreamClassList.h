#pragma once
// The one list of the streamable scenario classes, in the order of registration: the class and its
// registered name, written out. Registration, factory and class name all come from these rows;
// adding a class is its include and its row here.
#include "ScenLib/CScenarioInfo.h"

// X(class, registered name)
#define SCENLIB_STREAM_CLASSES(X) X(CScenarioInfo, ".?AVCScenarioInfo@@")
