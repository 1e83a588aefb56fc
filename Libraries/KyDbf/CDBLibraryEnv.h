#pragma once
// What the table engine keeps for the environment as a whole: the outcome of the last open. Only a
// negative code is a failure. The environment that owns it guards it with its critical section.
#include "PlatformDbf/KyDbfError.h"

struct CDBLibraryEnv {
    ky::DbfError errorCode = ky::DbfError::None;
};
