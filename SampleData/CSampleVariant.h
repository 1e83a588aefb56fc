#pragma once
// A named variant of the sample data set: a few changes to its tables, and what loading the
// changed set must give. Read from a text file of "key: value" lines (blank lines and lines
// starting with '#' are skipped); tables are named by their path in the game folder:
//
//   description: LRes.dbf with the values of L_YELLOW and L_ORANGE swapped
//   set: Globals/LRes.dbf TEXT=L_ORANGE ID=2       (field of the selected row gets the value)
//   set-raw: Globals/GVars.dbf #1 BAT_INIT=x1      (the same, the value stored as it stands)
//   delete: Globals/LGround.dbf TEXT=L_MOUNTAIN    (the selected row goes)
//   add: Globals/TGlobal.dbf X000TA0001,A text     (one CSV record in the table's field order)
//   remove: Globals/LAttS.dbf                      (the table is not written at all)
//   drop-field: Globals/GVars.dbf TALIS_CHRG       (the field goes from the table)
//   overwrite: Scens/SFog.dbf #1 FOG@2=~~          (the value's characters from place 2 on become
//                                                   these, stored as they stand; the value grows
//                                                   where they run past its end)
//   cut: Scens/SFog.dbf #1 FOG@7                   (the value ends before its character 7)
//   loader: globals                                (which loader checks it; globals by default)
//   step: 2                                        (the call that fails)
//   result: -1
//   message: DB: Error mismatch value '2' in table 'LRes.dbf'
//
// A row is selected by "#N" (the N-th row from 1, as the table stands after the changes before)
// or by FIELD=value (or several joined by '&': NO_SCEN=S001SC0000&TYPE=TEXT), which must match
// exactly one row; a value with blanks is written
// FIELD="a value" (a quote inside written twice), or, for delete, simply to the end of the line. In the
// message, \n stands for a line break, \\ for a backslash and %GLOBALS% for the Globals folder's path as the
// loader is given it.
//
// The variants of the sample scenario tables (BrokenTables/<name>.txt) change the tables of the
// game folder's Scens folder ("Scens/SPlayer.dbf") and give "loader: tables": the load of the
// sample scenario from those tables must fail with the message, where %SCENS% stands for the
// tables' folder. They have no step and no result.
#include "SampleData/CSampleTable.h"

#include <map>
#include <string>
#include <vector>

class CSampleVariant {
public:
    struct Change {
        std::string kind; // set, set-raw, delete, add, remove, drop-field, overwrite, cut
        std::string table;
        std::string selector;
        std::string field;
        std::string value;
        int position = 0; // overwrite and cut: the place in the value, from 0
        int line = 0;
    };

    std::string name;
    std::string description;
    std::string loader = "globals";
    std::vector<Change> changes;
    int step = 0;
    int result = 0;
    // With its escapes resolved; %GLOBALS% still in place.
    std::string message;

    bool Parse(const std::string& text, const std::string& source, std::string& error);
    bool Read(const std::string& path, std::string& error);

    // Applies every change, in order, to a set of tables keyed by their path in the game folder.
    bool Apply(std::map<std::string, CSampleTable>& tables, std::string& error) const;

    // The message with the tag (%GLOBALS%, or %SCENS% for the tables' variants) replaced by the folder.
    std::string ExpectedMessage(const std::string& folder, const std::string& tag = "%GLOBALS%") const;
};
