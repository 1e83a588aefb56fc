#pragma once
// The start-up steps of the interface, in the application's order, until the application shell
// has its own: "  Fonts..." (the seven interface fonts), "  Interface text..." ("Tapp.dbf"),
// "  Dialogs..." (the dialog registry with the game's providers and the script "Interf.dlg", then
// remembered for the interface utilities), and the key names of the hot keys. Each step's name is
// written to the log before it runs; a failing step stops the start-up.
#include "Interface/CAutoDialog.h"

#include <memory>
#include <string>

class CLogFile;

class CNorInterfStartup {
public:
    // Undoes what the steps made: the registry is forgotten and deleted, the texts and fonts released.
    ~CNorInterfStartup();

    // Runs the steps over the interface folder; false with the failing step's reason in `error`.
    bool Run(const std::string& interfFolder, CLogFile* log, std::string& error);
    CAutoDialog* GetRegistry() const { return m_registry.get(); }

private:
    std::unique_ptr<CAutoDialog> m_registry;
    bool m_textLoaded = false;
    bool m_fontsLoaded = false;
};
