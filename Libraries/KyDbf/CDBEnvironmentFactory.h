#pragma once
// The way into the dBASE layer: a new proxy over the process's shared environment (made on first
// use). The caller owns the proxy and deletes it when done; the name carries nothing.
#include "KyDbf/CProxyCodeBaseEnv.h"

CProxyCodeBaseEnv* CDBEnvironmentFactory(const char* name = "");
