#include "ImgLib/Images/SpellImg/SpellImg.h"

#include "Display2/CKyPresentationManager.h"
#include "Display2/IKyRenderer2.h"
#include "ImgLib/CImageLibrary.h"
#include "ImgLib/Images/ObjectImg/ImagePick.h"
#include "Interface/CImage2Text.h"
#include "Interface/IFormatString.h"
#include "Interface/IFormattedText.h"
#include "KyBase/refcount_ptr.h"

#include <strings.h>

CBlankSpellImg::CBlankSpellImg(const CNorvastID& spell, IKyAnimator2* animator)
    : m_text(std::make_unique<CImage2Text>(kSide, kSide)) {
    const b_s id = spell.ToString();
    refcount_ptr<IFormattedText> engine = GetFormattedText();
    IFormatString* format = engine ? engine->GetFormatString() : nullptr;
    if (format) {
        // Each writer appends its code to the text it is given.
        b_s markup, step;
        format->AddColour(markup, 0xFFFFFF, "");
        format->AddBackColour(step, 0x000000, markup.c_str());
        format->AddHAlign(markup, 1, step.c_str());
        format->AddVAlign(step, 1, markup.c_str());
        format->Concat(markup, step.c_str(), id.c_str());
        m_text->SetText(markup.c_str());
    } else {
        m_text->SetText(id.c_str());
    }
    if (!animator) {
        refcount_ptr<CKyPresentationManager> manager = GetPresentationManager();
        animator = manager ? manager->GetAnimator() : nullptr;
    }
    if (animator && animator->AddAnimation(this)) m_animator = animator;
}

CBlankSpellImg::~CBlankSpellImg() {
    if (m_animator) m_animator->RemoveAnimation(this);
}

CKyPoint* CBlankSpellImg::GetSize(CKyPoint* size) {
    return m_text->GetSize(size);
}

void CBlankSpellImg::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                          const CKyPoint* size, const CKyRect* clip) {
    m_text->Draw(target, position, srcOffset, size, clip);
}

void CBlankSpellImg::Refresh() {
    m_text->Refresh();
}

void CBlankSpellImg::Update() {
    if (!m_running) return;
    ++m_frame;
    if (m_frame >= kFrameCount) m_frame = 0;
}

const char* CBlankSpellImg::GetText() const {
    return m_text->GetText();
}

const char* SpellLayerName(const char* code) {
    struct Row {
        const char* code;
        const char* layer;
    };
    static constexpr Row kLayers[] = {
        {"G1", "SPELLS_GROUND1"}, {"G2", "SPELLS_GROUND2"}, {"U1", "SPELLS_UNDER1"},
        {"U2", "SPELLS_UNDER2"},  {"F1", "SPELLS_FRONT1"},  {"F2", "SPELLS_FRONT2"},
        {"O1", "SPELLS_OVER1"},   {"O2", "SPELLS_OVER2"},   {"T1", "SPELLS_TOP1"}};
    for (const Row& row : kLayers)
        if (code && strncasecmp(code, row.code, 2) == 0) return row.layer;
    return "SPELLS_TOP2";
}

namespace {

constexpr int32_t kSpellPictureSuffix = 5;
constexpr size_t kMaxSpellPictures = 4;

// The three characters after the layer code as a decimal number; its leading digits only.
int32_t SpellPictureNumber(const char* digits) {
    int32_t value = 0;
    for (int i = 0; i < 3 && digits[i] >= '0' && digits[i] <= '9'; ++i)
        value = value * 10 + (digits[i] - '0');
    return value;
}

} // namespace

bool GetSpellMapImages(const CNorvastID& spell, std::vector<SpellMapImage>& out) {
    CFFImgFactory* pack = ImageLibraryPack(kImageSlotIsoSpell);
    const b_s id = spell.ToString();
    ImageNames names;
    MatchImageNamesOfLength(names, pack, id, kSpellPictureSuffix);
    if (names.empty()) {
        SpellMapImage blank;
        blank.image = std::make_unique<CBlankSpellImg>(spell);
        blank.layer = SpellLayerName("T1");
        blank.number = static_cast<int32_t>(CBlankSpellImg::kFrameCount / 2);
        out.push_back(std::move(blank));
        return true;
    }
    if (names.size() > kMaxSpellPictures) return false;
    for (const b_s& name : names) {
        SpellMapImage picture;
        picture.image.reset(ImageLibraryLoadImage(pack, name.c_str(), false, false));
        if (!picture.image) continue;
        const char* suffix = name.c_str() + id.length();
        picture.layer = SpellLayerName(suffix);
        picture.number = SpellPictureNumber(suffix + 2);
        out.push_back(std::move(picture));
    }
    return true;
}
