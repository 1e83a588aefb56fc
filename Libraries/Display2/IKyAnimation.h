#pragma once
// An object the animator ticks at a fixed period, after a frame has been shown.
class IKyAnimation {
public:
    virtual ~IKyAnimation() = default;
    virtual void Update() = 0;
};
