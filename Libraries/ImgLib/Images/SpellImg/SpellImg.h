#pragma once
// The pictures of a spell on the isometric map: the spell's own pictures of the spell pack, each on
// the iso layer its name gives, or, for a spell without pictures, a blank picture that shows the
// spell's identifier as text.
#include "Display2/IKyAnimation.h"
#include "Display2/IKyImage2.h"
#include "GlobalData/CNorvastID.h"

#include <cstdint>
#include <memory>
#include <vector>

class CImage2Text;
class IKyAnimator2;

// A 128 x 128 text picture of a spell's identifier (white on black, centred) that counts 15 frames
// round on the animator's 66-millisecond list while it runs.
class CBlankSpellImg : public IKyImage2, public IKyAnimation {
public:
    static constexpr uint32_t kFrameCount = 15;
    static constexpr int32_t kSide = 128;

    // Ticks with the presentation manager's animator, or with `animator` when one is given; without
    // either it does not tick.
    explicit CBlankSpellImg(const CNorvastID& spell, IKyAnimator2* animator = nullptr);
    ~CBlankSpellImg() override;
    CBlankSpellImg(const CBlankSpellImg&) = delete;
    CBlankSpellImg& operator=(const CBlankSpellImg&) = delete;

    CKyPoint* GetSize(CKyPoint* size) override;
    // Stored as given; the next tick starts again from 0 when it lies past the last frame.
    void SetFrame(uint32_t frame) override { m_frame = frame; }
    uint32_t GetFrame() override { return m_frame; }
    uint32_t GetFrameCount() override { return kFrameCount; }
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override { m_running = false; }
    void StartAnimation() override { m_running = true; }
    void Refresh() override;
    void Update() override;

    bool IsRunning() const { return m_running; }
    // The marked-up text the picture shows.
    const char* GetText() const;

private:
    std::unique_ptr<CImage2Text> m_text;
    IKyAnimator2* m_animator = nullptr;
    uint32_t m_frame = 0;
    bool m_running = true;
};

// One picture of a spell: the picture, the name of its iso layer and the number its name carries
// (the blank picture's is half its frame count).
struct SpellMapImage {
    std::unique_ptr<IKyImage2> image;
    const char* layer = "";
    int32_t number = 0;
};

// The iso layer of a two-character layer code of a spell picture's name ("G1" "SPELLS_GROUND1" ...
// "T1" "SPELLS_TOP1"); "SPELLS_TOP2" for any other code.
const char* SpellLayerName(const char* code);

// Appends the spell's pictures: those of the spell pack named by the identifier and five more
// characters (layer code, three digits), in the pack's order, leaving out any that does not load; a
// blank picture on "SPELLS_TOP1" with number 7 when the pack has none. False, with nothing appended,
// for more than four names.
bool GetSpellMapImages(const CNorvastID& spell, std::vector<SpellMapImage>& out);
