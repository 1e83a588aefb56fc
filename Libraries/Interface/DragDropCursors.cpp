/*
 * Maps each drag-and-drop situation to an image name and has LoadCursorImage fetch it. Nothing is
 * cached here, so each call asks the loader again.
 */
#include "Interface/DragDropCursors.h"

#include "Interface/InterfSetup.h"

IKyImage2* GetDragDropCursor(bool valid, bool large) {
    // The two flags pick one of four names: valid and small gives DRAGDROP_SMALL_VALID.
    if (valid) return LoadCursorImage(large ? "DRAGDROP_LARGE_VALID" : "DRAGDROP_SMALL_VALID");
    return LoadCursorImage(large ? "DRAGDROP_LARGE_INVALID" : "DRAGDROP_SMALL_INVALID");
}

IKyImage2* GetDragDropInventCursor(bool valid) {
    return LoadCursorImage(valid ? "DRAGDROP_INVENT_VALID" : "DRAGDROP_INVENT_INVALID");
}

IKyImage2* GetDragDropMercenaryCursor() {
    return LoadCursorImage("DRAGDROP_MERCENARY");
}

IKyImage2* GetDragDropMageCursor() {
    return LoadCursorImage("DRAGDROP_MAGE");
}

IKyImage2* GetDragDropCoverTargetCursor(bool valid) {
    return LoadCursorImage(valid ? "DRAGDROP_COVER_TARGET_VALID" : "DRAGDROP_COVER_TARGET_INVALID");
}

IKyImage2* GetDragDropCoverListCursor(bool valid) {
    return LoadCursorImage(valid ? "DRAGDROP_COVER_LIST_VALID" : "DRAGDROP_COVER_LIST_INVALID");
}

// The flag picks only the side; this picture has no valid and invalid pair.
IKyImage2* GetDragDropBigFaceCursor(bool right) {
    return LoadCursorImage(right ? "DRAGDROP_BIGFACE_RIGHT" : "DRAGDROP_BIGFACE_LEFT");
}
