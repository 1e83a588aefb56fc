/*
 * Turns landmark rows into records and collects them in an identifier table. TLandmark::Read fills
 * and checks one record, and LoadLandmarks calls it row by row and settles who owns the result.
 */
#include "GlobalData/TLandmark.h"

#include "GlobalData/CGlobalData.h"
#include "GlobalData/GlobalDbRead.h"
#include "GlobalData/KyDbException.h"

TLandmark::~TLandmark() = default;

std::unique_ptr<TLandmark> TLandmark::Read(CDBTable& table, const CGlobalData& holder) {
    auto landmark = std::make_unique<TLandmark>();
    Data& d = landmark->m_data;
    CNorvastID id;
    DbReadId(id, table, "LMARK_ID");
    landmark->SetId(id);
    DbReadTextRef(d.name, table, "NAME_TXT", holder.GetTexts());
    DbReadTextRef(d.description, table, "DESC_TXT", holder.GetTexts());
    DbReadIntPair(d.cx, d.cy, table, "CX", "CY");
    DbReadBool(d.mountain, table, "MOUNTAIN");
    ReadEnumField(d.category, table, "CATEGORY", holder.GetLandmarkCategoryTable());
    // Once cx equals cy, the range test on cx covers both sides: 3:3 passes, while 3:2, 0:0 and
    // 11:11 throw.
    if (d.cx != d.cy || d.cx < 1 || d.cx > 10) {
        char idText[CNorvastID::kTextSize];
        ThrowDbFormatted("Landmark: Invalid size '%d:%d'. Landmark '%s'", d.cx, d.cy, id.ToString(idText));
    }
    return landmark;
}

void TLandmark::Link(const CGlobalData&) {}

std::unique_ptr<CGlobalObjectTable> LoadLandmarks(CGlobalDataTables&, const char* folder, IDBenvironment* env,
                                                  CGlobalData& holder) {
    auto landmarks = std::make_unique<CGlobalObjectTable>();
    CDBTable table = OpenGlobalDbTableAll(env, folder, "GLmark.dbf");
    for (; !table.Eof(); table.Next()) {
        std::unique_ptr<TLandmark> landmark = TLandmark::Read(table, holder);
        // When Add refuses the record, `landmark` still owns it and deletes it at the end of this
        // pass; release is right only once the table holds the pointer.
        if (landmarks->Add(landmark.get())) landmark.release();
    }
    landmarks->Compact();
    return landmarks;
}
