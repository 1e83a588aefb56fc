#pragma once
// An image of a fixed size that draws nothing but notes "<name> at x,y" (with " clip x1,y1,x2,y2"
// when clipped, " from x,y" with a source offset, " size w,h" with a size) for every draw, and "<name>
// deleted" when it goes, in a journal the test keeps.
#include "Display2/IKyImage2.h"

#include <string>
#include <vector>

namespace kytest {

class NotingImage : public IKyImage2 {
public:
    NotingImage(std::vector<std::string>* journal, std::string name, CKyPoint size);
    ~NotingImage() override;

    CKyPoint* GetSize(CKyPoint* size) override;
    void SetFrame(uint32_t) override {}
    uint32_t GetFrame() override { return 0; }
    uint32_t GetFrameCount() override { return 1; }
    void Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override;
    void StopAnimation() override {}
    void StartAnimation() override {}
    void Refresh() override {}

    CKyPoint size;

private:
    std::vector<std::string>* m_journal;
    std::string m_name;
};

} // namespace kytest
