#include "KyDbf/CProxyCodeBaseEnv.h"

#include "KyBase/CKyLock.h"
#include "KyBase/KyHeap.h"

namespace {

// The process-wide holder of the shared environment. Its section also guards every copy and
// release of the counted reference, whose count is not atomic while proxies come and go on
// several threads.
struct SharedHolder {
    ky::CriticalSection section;
    refcount_ptr<CDBcodeBaseEnv> env;
    // The environment's containers allocate from the default allocator, which therefore has to be
    // made before the holder so that it is destroyed after it.
    SharedHolder() { KyDefaultAllocator(); }
    ~SharedHolder() {
        CKyLock lock(&section);
        lock.Enter();
        env.reset();
    }
};

SharedHolder& Holder() {
    static SharedHolder holder;
    return holder;
}

} // namespace

CProxyCodeBaseEnv::CProxyCodeBaseEnv() {
    SharedHolder& holder = Holder();
    {
        CKyLock lock(&holder.section);
        lock.Enter();
        if (!holder.env) holder.env.reset(new CDBcodeBaseEnv());
        m_shared = holder.env;
    }
    m_shared->AddUser();
}

CProxyCodeBaseEnv::~CProxyCodeBaseEnv() {
    m_shared->RemoveUser();
    SharedHolder& holder = Holder();
    CKyLock lock(&holder.section);
    lock.Enter();
    m_shared.reset();
}

CDBTable CProxyCodeBaseEnv::OpenTable(const char* name, const char* filter, int unused) {
    return m_shared->OpenTable(name, filter, unused);
}

const char* CProxyCodeBaseEnv::TrueLiteral() {
    return m_shared->TrueLiteral();
}

const char* CProxyCodeBaseEnv::ErrorText() {
    return m_shared->ErrorText();
}

IDBTable* CProxyCodeBaseEnv::Resolve(IDBTable* table) {
    return m_shared->Resolve(table);
}

void CProxyCodeBaseEnv::AddRef(CDBTable* handle, IDBTable* table) {
    m_shared->AddRef(handle, table);
}

void CProxyCodeBaseEnv::Release(CDBTable* handle, IDBTable* table) {
    m_shared->Release(handle, table);
}

CDBTable CProxyCodeBaseEnv::MakeHandle(IDBTable* table) {
    return m_shared->MakeHandle(table);
}
