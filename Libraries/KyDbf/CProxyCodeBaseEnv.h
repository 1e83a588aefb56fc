#pragma once
// What each user of the dBASE layer holds: a counted reference to the process's one shared
// environment, counted as one user from construction to destruction. Every operation forwards to
// the shared environment, so handles are bound to it and outlive the proxy safely. The shared
// environment is made by the first proxy and lives until process exit.
#include "KyBase/refcount_ptr.h"
#include "KyDbf/CDBcodeBaseEnv.h"
#include "KyDbf/IDBenvironment.h"

class CProxyCodeBaseEnv : public IDBenvironment {
public:
    CProxyCodeBaseEnv();
    // The last proxy's going closes every table of the shared environment.
    ~CProxyCodeBaseEnv() override;
    CProxyCodeBaseEnv(const CProxyCodeBaseEnv&) = delete;
    CProxyCodeBaseEnv& operator=(const CProxyCodeBaseEnv&) = delete;

    CDBTable OpenTable(const char* name, const char* filter, int unused = 0) override;
    const char* TrueLiteral() override;
    const char* ErrorText() override;
    IDBTable* Resolve(IDBTable* table) override;
    void AddRef(CDBTable* handle, IDBTable* table) override;
    void Release(CDBTable* handle, IDBTable* table) override;
    CDBTable MakeHandle(IDBTable* table) override;

    CDBcodeBaseEnv* Shared() const { return m_shared.get(); }

private:
    refcount_ptr<CDBcodeBaseEnv> m_shared;
};
