#pragma once
// Over the interface fixture: a dialog registry loaded from a script text, remembered as the
// process's registry, whose image loader answers a small picture for every name but those it is
// told to miss and notes each request, and whose error log notes every message.
#include "Interface/CAutoDialog.h"
#include "InterfTestFixture.h"
#include "TestSupport/KyTestSupport.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kytest {

struct DialogRecords {
    std::vector<std::string> log;
    // "<name> <w>x<h>" per request.
    std::vector<std::string> images;
    std::set<std::string> missing;
};

class DialogTest : public InterfTest {
protected:
    void TearDown() override;
    // Loads the script into a new registry and makes it the process's; false when it does not load.
    bool LoadDialogs(const std::string& script);
    // The log lines, emptied.
    std::vector<std::string> TakeLog();

    TempDir dir;
    DialogRecords records;
    std::unique_ptr<CAutoDialog> registry;
};

} // namespace kytest
