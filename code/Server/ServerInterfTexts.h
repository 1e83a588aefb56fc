#pragma once
// The process's interface texts as the servers use them (the system chat line): the first server to
// start loads the table of its game folder, the last to end releases it, so that no look-up outlives
// the table or the log its misses go to, and nothing is left to free after the process's exit.
#include <string>

class CLogFile;

class ServerInterfTexts {
public:
    // Loads "Interf/Tapp.dbf" of the game folder unless it is loaded; a load that fails says why
    // in `log` (the texts then read as empty).
    ServerInterfTexts(const std::string& gameFolder, CLogFile* log);
    ~ServerInterfTexts();
    ServerInterfTexts(const ServerInterfTexts&) = delete;
    ServerInterfTexts& operator=(const ServerInterfTexts&) = delete;
};
