// A picture control that shows a still picture, or plays a GIF of several frames on a worker of
// its own with the GIF's delays and disposal methods. The worker draws into an off-screen picture
// under a lock; painting copies it.
#pragma once

#include "controls/GifWalk.h"

#include "plat/types.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

class CImageEx : public QWidget {
public:
    // One decoded frame of an animation.
    struct ImageFrame {
        QImage picture;
        int width = 0, height = 0;
        int left = 0, top = 0;
        std::uint32_t delay = GifWalk::kNoDelay; // hundredths of a second
        std::uint32_t disposal = 0;
    };
    // Waits the time unless the stop is requested first; true when it was.
    using Sleeper = std::function<bool(std::chrono::milliseconds, std::stop_token)>;

    explicit CImageEx(QWidget* parent = nullptr);
    ~CImageEx() override;

    // Loads the program's resource of that name and type (":/<type>/<name>").
    BOOL Load(const wchar_t* name, const wchar_t* type);
    // Loads a picture from memory; the caller keeps the bytes.
    BOOL Load(const QByteArray& data);
    // Stops the animation and forgets the picture.
    void Unload();
    // Draws a still picture once (TRUE when drawn), or starts the animation (FALSE).
    BOOL Draw();
    // Stops the animation; the current frame is kept.
    void Stop();
    // Fills the off-screen picture with the colour, once it is prepared.
    void SetBackgroundColor(QColor colour);
    bool IsAnimated() const { return gif_ && frames_.size() > 1; }

    // What the control holds, for its owner and for tests.
    const std::vector<ImageFrame>& Frames() const { return frames_; }
    int CurrentFrame() const { return current_.load(); }
    bool IsPlaying() const { return worker_.joinable(); }
    QSize PictureSize() const { return QSize(width_, height_); }
    QColor BackgroundColor() const;
    // A copy of the off-screen picture.
    QImage Picture() const;
    // The wait after a frame of that delay.
    static std::chrono::milliseconds WaitFor(std::uint32_t delay);
    // Replaces the worker's wait (tests); an empty function restores the timed wait.
    void SetSleeper(Sleeper sleeper);

protected:
    // Copies the off-screen picture.
    void paintEvent(QPaintEvent* e) override;

private:
    // Decodes a still picture.
    bool LoadStill(const QByteArray& data);
    // Makes the off-screen picture of the picture's size.
    bool Prepare();
    // The animation worker.
    void Play(std::stop_token stop);
    // Undoes what a frame left: its area to the background, or the saved area back.
    void Dispose(const ImageFrame& frame, QImage& saved);
    // Asks the GUI thread to repaint.
    void Repaint();

    int width_ = 0, height_ = 0;
    QColor background_ = QColor(255, 255, 255);
    std::atomic<int> current_{0};
    bool gif_ = false;
    bool initialised_ = false;
    QImage still_;
    std::vector<ImageFrame> frames_;
    mutable std::mutex pictureLock_; // guards offscreen_ and background_
    QImage offscreen_;
    Sleeper sleeper_;
    std::jthread worker_;
};
