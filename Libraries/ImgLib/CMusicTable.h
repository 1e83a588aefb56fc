#pragma once
// The music table: two lists of track names (the media start-up's row reader decides which row goes
// to which list), built from the table "IMusic.dbf" of the image data folder.
#include "KyBase/b_s.h"

#include <functional>
#include <vector>

class CDBTable;
class IDBenvironment;

class CMusicTable {
public:
    static constexpr const char* kTableName = "IMusic.dbf";
    // Reads the current row of the table into the lists.
    using RowReader = std::function<void(CDBTable& row, std::vector<b_s>& listA, std::vector<b_s>& listB)>;

    // Empties both lists, opens the table in `folder` and hands every row, in table order, to the
    // reader; the table is closed at the end, also when the reader throws. A table that does not
    // open, or a reader's refusal, throws the dBASE error (the lists keep the rows read before).
    void Build(IDBenvironment* env, const char* folder, const RowReader& reader);

    const std::vector<b_s>& GetListA() const { return m_listA; }
    const std::vector<b_s>& GetListB() const { return m_listB; }

private:
    std::vector<b_s> m_listA;
    std::vector<b_s> m_listB;
};
