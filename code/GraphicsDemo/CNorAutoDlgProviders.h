#pragma once
// The game's three providers of the dialog registry, until the application shell has its own: the
// pictures of the interface image pack, the messages into the general log, and the texts of the
// interface text table.
#include "Interface/CAutoDialog.h"

#include <memory>
#include <string>

class CFFImgFactory;
class CLogFile;

// Pictures by name from the interface image pack. A picture that does not load is logged as
// "InterfUtils: Error loading image <name> from <pack>" and answered with none.
class CNorAutoDlgImages : public CAutoDialog::IImageLoader {
public:
    CNorAutoDlgImages(const std::string& packPath, CLogFile* log);
    ~CNorAutoDlgImages() override;

    // False when the pack did not open (every picture then fails).
    bool IsOpen() const;
    IKyImage2* GetImage(const char* name, const CKyPoint& size) override;

private:
    std::string m_path;
    std::unique_ptr<CFFImgFactory> m_pack;
    CLogFile* m_log;
};

// Each message becomes one entry of the log.
class CNorAutoDlgLog : public CAutoDialog::ILogError {
public:
    explicit CNorAutoDlgLog(CLogFile* log) : m_log(log) {}
    void LogError(const char* text) override;

private:
    CLogFile* m_log;
};

// A text that is a 10-character text identifier becomes its interface text, when the table has
// one.
class CNorAutoDlgTextLoader : public CAutoDialog::ITextLoader {
public:
    bool LoadText(b_s& text) override;
};
