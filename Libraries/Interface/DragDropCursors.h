#pragma once
// The cursor pictures of drag and drop, from the dialog registry's image loader (16 x 16 asked).
// Each answers a new picture owned by the caller, or null.
class IKyImage2;

IKyImage2* GetDragDropCursor(bool valid, bool large);
IKyImage2* GetDragDropInventCursor(bool valid);
IKyImage2* GetDragDropMercenaryCursor();
IKyImage2* GetDragDropMageCursor();
IKyImage2* GetDragDropCoverTargetCursor(bool valid);
IKyImage2* GetDragDropCoverListCursor(bool valid);
// right: the face dragged from the right side.
IKyImage2* GetDragDropBigFaceCursor(bool right);
