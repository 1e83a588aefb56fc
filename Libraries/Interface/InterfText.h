#pragma once
// The interface text table of the process: the texts of the screens and dialogs by their text
// identifier, loaded once at start from a dBASE table ("Tapp.dbf" in the game's Interf folder) and
// kept until exit. A text that is missing is logged and read as empty.
#include "KyBase/b_s.h"

#include <utility>

class CLogFile;
class CNorvastID;

// Loads the table `file` of `folder`; missing texts are reported to `errorLog` from then on.
// (true, "") on success; (false, "") when a table is loaded already or no log is given, leaving
// what is loaded as it was; (false, the loader's message) when the table does not load.
std::pair<bool, b_s> LoadInterfText(const char* file, const char* folder, CLogFile* errorLog);

// The text of the identifier; never null. A missing one logs "InterfText: Missing string '<id>'.
// File '<path>'" and gives "". Before the table is loaded every identifier gives "", and the first
// such look-up writes one line to the error stream (there is no log yet).
const char* InterfText(const CNorvastID& id);

// Releases the table at exit, after which it may be loaded again (and a look-up before that is
// reported again).
void ReleaseInterfText();
