#include "ImgLib/CMusicTable.h"

#include "GlobalData/GlobalDbRead.h"
#include "KyDbf/CDBTable.h"

void CMusicTable::Build(IDBenvironment* env, const char* folder, const RowReader& reader) {
    m_listA.clear();
    m_listB.clear();
    // The table closes with its handle, whichever way this returns.
    CDBTable table = OpenGlobalDbTable(env, folder, kTableName, nullptr);
    for (; !table.Eof(); table.Next())
        if (reader) reader(table, m_listA, m_listB);
    table.Close();
}
