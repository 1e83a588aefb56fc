/*
 * Builds the dialog registry for tests from a script text, with loaders that write image requests
 * and errors into the fixture's records. LoadDialogs publishes the new registry globally, and
 * TearDown withdraws it again.
 */
#include "DialogTestFixture.h"

#include "Interface/CImage2Drawn.h"
#include "Interface/InterfUtils.h"

namespace kytest {

namespace {

class RecordingImageLoader : public CAutoDialog::IImageLoader {
public:
    explicit RecordingImageLoader(DialogRecords* r) : m_records(r) {}
    IKyImage2* GetImage(const char* name, const CKyPoint& size) override {
        m_records->images.push_back(std::string(name) + " " + std::to_string(size.x) + "x" +
                                    std::to_string(size.y));
        // Names listed as missing play an absent picture; others get an 8x8 fill whatever size was
        // asked.
        if (m_records->missing.count(name)) return nullptr;
        return new CImage2Fill(8, 8);
    }

private:
    DialogRecords* m_records;
};

class RecordingErrorLog : public CAutoDialog::ILogError {
public:
    explicit RecordingErrorLog(DialogRecords* r) : m_records(r) {}
    void LogError(const char* text) override { m_records->log.push_back(text); }

private:
    DialogRecords* m_records;
};

} // namespace

void DialogTest::TearDown() {
    InterfTest::TearDown();
    // The global pointer is cleared before the registry it names is destroyed.
    SetDialogRegistry(nullptr);
    registry.reset();
}

bool DialogTest::LoadDialogs(const std::string& script) {
    // The assignment below destroys any earlier registry, so it must not stay published meanwhile.
    SetDialogRegistry(nullptr);
    registry = std::make_unique<CAutoDialog>(
        refcount_ptr<CAutoDialog::IImageLoader>(new RecordingImageLoader(&records)),
        refcount_ptr<CAutoDialog::ILogError>(new RecordingErrorLog(&records)),
        refcount_ptr<CAutoDialog::ITextLoader>());
    const std::string path = dir / "Interf.dlg";
    WriteText(path, script);
    const bool loaded = registry->LoadScript(path.c_str());
    // Published even when loading failed; the caller learns that from the result.
    SetDialogRegistry(registry.get());
    return loaded;
}

std::vector<std::string> DialogTest::TakeLog() {
    std::vector<std::string> lines;
    lines.swap(records.log);
    return lines;
}

} // namespace kytest
