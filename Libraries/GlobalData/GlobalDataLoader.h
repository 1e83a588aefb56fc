#pragma once
// The staged loader of the global data: six steps, one per call, that fill the holder's slots from
// the Globals folder in a fixed order and then link the tables. Loading happens once per process.
#include "GlobalData/CGlobalData.h"

// Runs at most one step: "Invalid global pointer" without a holder, "Global already loaded" once
// loaded, else CGlobalData::Load.
GlobalLoadResult GlobalDataLoad(const char* folder, IDBenvironment* env);
// The same, with the message in `message` and the code returned.
int GlobalDataLoad(b_s& message, const char* folder, IDBenvironment* env);

// For tests and tools that load more than once in one process: destroys the holder, sets the step
// counter back to 0 and creates an empty holder. The game never calls it.
void GlobalDataResetForTests();

// One load step: the slot array, the Globals folder, the dBASE environment and the holder.
using GlobalStepFunction = void (*)(CGlobalDataTables& tables, const char* folder, IDBenvironment* env,
                                    CGlobalData& holder);
// For tests: puts `step` (0..5) in place of the step of that index and answers the one it
// replaced (null for another index). Reset does not restore it.
GlobalStepFunction GlobalDataReplaceStepForTests(int index, GlobalStepFunction step);
