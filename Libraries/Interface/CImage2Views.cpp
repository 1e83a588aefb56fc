/*
 * Passes each image call on to whatever Viewed() returns, asking anew every time, so the derived
 * view alone decides which image is meant and how it is held.
 */
#include "Interface/CImage2Views.h"

CKyPoint* CImage2View::GetSize(CKyPoint* size) {
    if (IKyImage2* image = Viewed()) return image->GetSize(size);
    // With no image a null size is accepted and handed back; with one, null goes on to the image
    // as it is.
    if (size) *size = CKyPoint(0, 0);
    return size;
}

void CImage2View::SetFrame(uint32_t frame) {
    if (IKyImage2* image = Viewed()) image->SetFrame(frame);
}

uint32_t CImage2View::GetFrame() {
    IKyImage2* image = Viewed();
    return image ? image->GetFrame() : 0;
}

uint32_t CImage2View::GetFrameCount() {
    IKyImage2* image = Viewed();
    return image ? image->GetFrameCount() : 1;
}

void CImage2View::Draw(IKyRenderer2* target, const CKyPoint* position, const CKyPoint* srcOffset,
                       const CKyPoint* size, const CKyRect* clip) {
    if (IKyImage2* image = Viewed()) image->Draw(target, position, srcOffset, size, clip);
}

void CImage2View::StopAnimation() {
    if (IKyImage2* image = Viewed()) image->StopAnimation();
}

void CImage2View::StartAnimation() {
    if (IKyImage2* image = Viewed()) image->StartAnimation();
}

void CImage2View::Refresh() {
    if (IKyImage2* image = Viewed()) image->Refresh();
}
