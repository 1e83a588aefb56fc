/*
 * Brings up the fonts, the interface texts and the dialog registry in that order, and takes them
 * down again in the destructor. Run stops at the first failure; the two flags and the registry
 * pointer record how far it got, so the destructor releases just what was made. The key names are
 * registered once the texts are loaded, because they are looked up there.
 */
#include "CNorInterfStartup.h"

#include "CNorAutoDlgProviders.h"
#include "GlobalData/CNorvastID.h"
#include "Interface/CButtonInterf.h"
#include "Interface/CInterfFontSet.h"
#include "Interface/InterfText.h"
#include "Interface/InterfUtils.h"
#include "KyFile/CLogFile.h"

#include <cstdio>

namespace {

void StartupStep(CLogFile* log, const char* name) {
    if (log) log->Write(name);
}

// The keys whose names come from the interface texts; all others are named by their character.
void RegisterKeyNames() {
    RegisterKeyName(9, InterfText(CNorvastID("X130TA0001")));
    RegisterKeyName(32, InterfText(CNorvastID("X130TA0004")));
    for (int f = 0; f < 12; ++f) {
        char id[16];
        // The id and the key code advance together: f = 0 pairs X130TA0011 with key 112, f = 11
        // pairs X130TA0022 with key 123.
        std::snprintf(id, sizeof(id), "X130TA%04d", 11 + f);
        RegisterKeyName(112 + f, InterfText(CNorvastID(id)));
    }
}

} // namespace

CNorInterfStartup::~CNorInterfStartup() {
    // The global pointer is cleared before the object it points at is deleted, and left alone if
    // another registry has been set since.
    if (m_registry && GetDialogRegistry() == m_registry.get()) SetDialogRegistry(nullptr);
    m_registry.reset();
    if (m_textLoaded) ReleaseInterfText();
    if (m_fontsLoaded) ReleaseFonts();
}

bool CNorInterfStartup::Run(const std::string& interfFolder, CLogFile* log, std::string& error) {
    StartupStep(log, "  Fonts...");
    if (!LoadFonts(interfFolder.c_str())) {
        error = "Unable to load fonts";
        return false;
    }
    m_fontsLoaded = true;
    StartupStep(log, "  Interface text...");
    const auto text = LoadInterfText("Tapp.dbf", interfFolder.c_str(), log);
    if (!text.first) {
        if (log && !text.second.empty()) log->Write(text.second.c_str());
        error = "the interface texts of " + interfFolder + "/Tapp.dbf do not load";
        return false;
    }
    m_textLoaded = true;
    RegisterKeyNames();
    StartupStep(log, "  Dialogs...");
    m_registry = std::make_unique<CAutoDialog>(
        refcount_ptr<CAutoDialog::IImageLoader>(new CNorAutoDlgImages(interfFolder + "/Interf.ff", log)),
        refcount_ptr<CAutoDialog::ILogError>(new CNorAutoDlgLog(log)),
        refcount_ptr<CAutoDialog::ITextLoader>(new CNorAutoDlgTextLoader));
    const std::string script = interfFolder + "/Interf.dlg";
    if (!m_registry->LoadScript(script.c_str())) {
        if (log) log->WriteFormat("AutoDlg: Error loading script '%s'", script.c_str());
        error = "AutoDlg: Error loading script '" + script + "'";
        return false;
    }
    // Published only once the script has loaded. After a failed load m_registry still holds the
    // object, and the destructor deletes it.
    SetDialogRegistry(m_registry.get());
    return true;
}
