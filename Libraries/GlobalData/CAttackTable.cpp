/*
 * Builds the attack table from its database file and answers look-ups by identifier, creating
 * missing attacks on demand. The loading constructor offers each row to AddLoaded and calls
 * FinishLoading after the last one.
 */
#include "GlobalData/CAttackTable.h"

#include "GlobalData/CAttackImpl.h"
#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"

CAttackTable::CAttackTable(const char* folder, IDBenvironment* env, const CGlobalData& holder) {
    CDBTable table = OpenGlobalDbTable(env, folder, CAttackImpl::kFileName, "");
    for (; !table.Eof(); table.Next()) {
        auto attack = std::make_unique<CAttackImpl>(table, holder);
        // Ownership passes only on success: a refused attack still belongs to `attack`, so its
        // identifier can go into the message and the throw frees it.
        if (!AddLoaded(attack.get())) ThrowDbDuplicateRecord(table.GetName(), attack->GetId());
        attack.release();
    }
    FinishLoading();
}

CAttackTable::~CAttackTable() = default;

IAttack* CAttackTable::FindOrAdd(const CNorvastID& id, const MakeAttack& make) {
    // An empty `make` yields null here, where calling it would throw std::bad_function_call.
    return static_cast<IAttack*>(CSharedObjectTable::FindOrAdd(
        id, [&make]() -> std::unique_ptr<INorObject> { return make ? make() : nullptr; }));
}

std::unique_ptr<CAttackTable> LoadAttacks(const char* folder, IDBenvironment* env,
                                          const CGlobalData& holder) {
    return std::make_unique<CAttackTable>(folder, env, holder);
}

const IAttack* FindGlobalAttack(const CNorvastID& id) {
    if (id.IsEmpty()) return nullptr;
    const CGlobalData* globals = GlobalDataGet();
    const CAttackTable* attacks = globals ? globals->GetAttacks() : nullptr;
    return attacks ? attacks->Find(id) : nullptr;
}
