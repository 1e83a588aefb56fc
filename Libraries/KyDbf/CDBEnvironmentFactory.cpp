/*
 * Makes a separate proxy on each call and ignores the name.
 */
#include "KyDbf/CDBEnvironmentFactory.h"

CProxyCodeBaseEnv* CDBEnvironmentFactory(const char*) {
    return new CProxyCodeBaseEnv();
}
