/*
 * Answers a dialog's requests for pictures and texts and passes its error messages to the log. A
 * picture or text that cannot be found is reported through the return value, and the dialog
 * decides how to go on.
 */
#include "CNorAutoDlgProviders.h"

#include "Display2/IKyImage2.h"
#include "FFImgFactory/CFFImgFactory.h"
#include "GlobalData/CNorvastID.h"
#include "Interface/InterfText.h"
#include "KyFile/CLogFile.h"

CNorAutoDlgImages::CNorAutoDlgImages(const std::string& packPath, CLogFile* log)
    : m_path(packPath), m_pack(CFFImgFactory::Create(packPath.c_str(), false)), m_log(log) {}

CNorAutoDlgImages::~CNorAutoDlgImages() = default;

bool CNorAutoDlgImages::IsOpen() const {
    return m_pack != nullptr;
}

// The caller takes ownership of the returned image. The requested size is ignored.
IKyImage2* CNorAutoDlgImages::GetImage(const char* name, const CKyPoint&) {
    // A control without a picture asks for the empty name: nothing to load, nothing to report.
    if (!name || !*name) return nullptr;
    std::unique_ptr<IKyImage2> image;
    if (m_pack && m_pack->CreateImage(name, false, image) && image) return image.release();
    if (m_log) m_log->WriteFormat("InterfUtils: Error loading image %s from %s", name, m_path.c_str());
    return nullptr;
}

void CNorAutoDlgLog::LogError(const char* text) {
    if (m_log) m_log->Write(text ? text : "");
}

bool CNorAutoDlgTextLoader::LoadText(b_s& text) {
    // The length test keeps ordinary texts from being parsed as identifiers. On every false return
    // the text is left as it came.
    if (text.size() != 10) return false;
    const CNorvastID id = CNorvastID::FromString(text.c_str());
    if (id.IsEmpty() || id.IsInvalid()) return false;
    const char* found = InterfText(id);
    if (!found || !*found) return false;
    text = b_s(found);
    return true;
}
