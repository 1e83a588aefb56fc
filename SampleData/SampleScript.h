#pragma once
// The dialog script of the sample set ("Interf/Interf.dlg", kept as it stands in the sources) and
// its named broken variants (BrokenScript/<name>.txt): a few lines of the script changed, and the
// one message loading the changed script must log. A variant is a text of "key: value" lines
// (blank lines and lines starting with '#' are skipped):
//
//   description: a control area outside its dialog
//   replace: \tIMAGE\tPIC_BANNER,16,16,208,64,...   (a line of the script, exactly)
//   with: \tIMAGE\tPIC_BANNER,16,16,900,64,...      (its replacement; several follow one another,
//                                                    none deletes the line)
//   append: DIALOG,DLG_DEMO,0,0,9,9                 (a line added at the end)
//   loaded: DLG_DEMO                                (the dialogs that stay loaded, blank-separated)
//   message: DLG_MESSAGE_BOX: Invalid control area  (the logged text; absent: nothing is logged)
//
// In every value \t stands for a tab, \n for a line break, \s for a blank and \\ for a backslash.
#include <string>
#include <vector>

// The script's path in the game folder.
inline constexpr char kSampleScriptPath[] = "Interf/Interf.dlg";
inline constexpr char kBrokenScriptFolder[] = "BrokenScript";

class CSampleScriptVariant {
public:
    struct Change {
        std::string kind; // replace or append
        std::string line;
        std::vector<std::string> with;
    };

    std::string name;
    std::string description;
    std::vector<Change> changes;
    std::vector<std::string> loaded;
    bool hasMessage = false;
    std::string message;

    bool Parse(const std::string& text, const std::string& source, std::string& error);
    bool Read(const std::string& path, std::string& error);
    // Applies the changes to the script's text; false when a replaced line is not in it.
    bool Apply(std::string& script, std::string& error) const;
};

// The sample script as it stands in the sources.
bool ReadSampleScript(const std::string& sourceDir, std::string& script, std::string& error);
// Writes the sample script, changed by the named variant unless `variant` is empty, into the game
// folder.
bool WriteSampleScript(const std::string& sourceDir, const std::string& gameDir, const std::string& variant,
                       std::string& error);
// The names of every script variant, sorted.
std::vector<std::string> ListSampleScriptVariants(const std::string& sourceDir);
