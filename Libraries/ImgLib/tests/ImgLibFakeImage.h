/*
 * Turns draws and animation calls into lines of text, each led by the image's name, so that
 * several images can share one log and a test can compare the order of their calls. The log and
 * the destruction counter are borrowed: either may be null, and otherwise both must outlive the
 * image.
 */
#pragma once
// An image of a given size and frame count that records what is asked of it, for the tests of the
// images built from other images.
#include "Display2/IKyImage2.h"

#include <cstdint>
#include <string>
#include <vector>

namespace imglibtest {

class FakeImage : public IKyImage2 {
public:
    FakeImage(int32_t w, int32_t h, uint32_t frames, std::vector<std::string>* log = nullptr,
              const char* name = "", int* destroyed = nullptr)
        : m_size(w, h), m_frames(frames), m_log(log), m_name(name), m_destroyed(destroyed) {}
    ~FakeImage() override {
        // Lets a test see that an owner deletes the image exactly once.
        if (m_destroyed) ++*m_destroyed;
    }

    CKyPoint* GetSize(CKyPoint* size) override {
        *size = m_size;
        return size;
    }
    void SetFrame(uint32_t frame) override {
        // A frame past the end is ignored: with 3 frames, SetFrame(3) keeps the current one.
        if (frame < m_frames) m_frame = frame;
    }
    uint32_t GetFrame() override { return m_frame; }
    uint32_t GetFrameCount() override { return m_frames; }
    void Draw(IKyRenderer2*, const CKyPoint* position, const CKyPoint* srcOffset, const CKyPoint* size,
              const CKyRect* clip) override {
        // Optional arguments appear only when given, as in "a draw 3,4 src 1,2 clip" for an image
        // named a.
        Note("draw " + std::to_string(position->x) + "," + std::to_string(position->y) +
             (srcOffset ? " src " + std::to_string(srcOffset->x) + "," + std::to_string(srcOffset->y) : "") +
             (size ? " size " + std::to_string(size->x) + "," + std::to_string(size->y) : "") +
             (clip ? " clip" : ""));
    }
    void StopAnimation() override { Note("stop"); }
    void StartAnimation() override { Note("start"); }
    void Refresh() override { Note("refresh"); }

private:
    void Note(const std::string& what) {
        if (m_log) m_log->push_back(m_name + " " + what);
    }
    CKyPoint m_size;
    uint32_t m_frames;
    uint32_t m_frame = 0;
    std::vector<std::string>* m_log;
    std::string m_name;
    int* m_destroyed;
};

} // namespace imglibtest
