#pragma once
// The dialog registry: loads the dialog script once at start-up, keeps one prototype per dialog
// for the whole run and builds live dialogs from them. Images, error messages and texts come
// through three providers that the program supplies.
#include "Interface/CAutoDialogProviders.h"
#include "KyBase/KyGeometry.h"
#include "KyBase/PoolHeap.h"
#include "KyBase/b_s.h"
#include "KyBase/refcount_ptr.h"

#include <cstdint>
#include <map>
#include <string>

class CAutoDialogFile;
class CDialogInterf;
class CDlgProtoDialog;
class CDlgTokens;
class CInterface;
class IKyImage2;

class CAutoDialog : public CAutoDialogProviders {
public:
    CAutoDialog(const refcount_ptr<IImageLoader>& imageLoader, const refcount_ptr<ILogError>& errorLog,
                const refcount_ptr<ITextLoader>& textLoader);
    ~CAutoDialog();
    CAutoDialog(const CAutoDialog&) = delete;
    CAutoDialog& operator=(const CAutoDialog&) = delete;

    // Loads every dialog block of the script. False (nothing logged) when the file cannot be read
    // and when two blocks share a name; false after logging the message of the first error
    // otherwise. Dialogs loaded before a failure stay.
    bool LoadScript(const char* path);
    // The prototype of that name (compared with case), or null.
    CDlgProtoDialog* FindPrototype(const char* name) const;
    // A new live dialog of the prototype for the parent and the screen rectangle; null for no name
    // or parent, and after logging "Can't create dialog '<name>'" for an unknown name.
    CDialogInterf* BuildDialog(const char* name, CInterface* parent, const CKyRect& rect);

    refcount_ptr<IImageLoader> GetImageLoader() const { return m_imageLoader; }
    refcount_ptr<ILogError> GetErrorLog() const { return m_errorLog; }
    refcount_ptr<ITextLoader> GetTextLoader() const { return m_textLoader; }
    refcount_ptr<PoolHeap> GetPool() const { return m_pool; }
    // The loaded dialogs by name, in ascending byte order.
    const std::map<std::string, CDlgProtoDialog*>& GetPrototypes() const { return m_prototypes; }

    // Logs a message through the error log (nothing without one).
    void Log(const char* text) const;

private:
    // Parses the block at the file's current line; logs and returns null on an error.
    CDlgProtoDialog* ParseDialog(CAutoDialogFile& file);
    void ParseControlLine(CDlgProtoDialog& dialog, const CDlgTokens& tokens);
    void FreeDialog(CDlgProtoDialog* dialog);

    refcount_ptr<IImageLoader> m_imageLoader;
    refcount_ptr<ILogError> m_errorLog;
    refcount_ptr<ITextLoader> m_textLoader;
    refcount_ptr<PoolHeap> m_pool;
    std::map<std::string, CDlgProtoDialog*> m_prototypes;
};
