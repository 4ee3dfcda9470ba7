#include "controls/CImageEx.h"

#include "controls/ControlsResources.h"

#include <QApplication>
#include <QFile>
#include <QMetaObject>
#include <QPainter>
#include <QPalette>

#include <condition_variable>
#include <string_view>

namespace {

// The timed wait: ends early when the stop is requested.
bool timedSleep(std::chrono::milliseconds wait, std::stop_token stop)
{
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, stop, wait, [] { return false; }) || stop.stop_requested();
}

// Decodes a one-frame GIF, keeping only the frame's own area when the decoder gave the whole screen.
QImage decodeFrame(const GifWalk::Frame& f, const GifWalk& walk)
{
    QImage image =
        QImage::fromData(reinterpret_cast<const uchar*>(f.gif.data()), static_cast<int>(f.gif.size()), "GIF");
    if (image.isNull())
        return image;
    if (image.size() == QSize(walk.Width(), walk.Height()) && image.size() != QSize(f.width, f.height))
        image = image.copy(f.left, f.top, f.width, f.height);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

CImageEx::CImageEx(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Stops the worker before anything it uses goes away.
CImageEx::~CImageEx()
{
    Unload();
}

// Loads a resource of the program.
BOOL CImageEx::Load(const wchar_t* name, const wchar_t* type)
{
    if (name == nullptr || type == nullptr)
        return FALSE;
    InitControlsResources();
    QFile file(QStringLiteral(":/%1/%2").arg(QString::fromWCharArray(type), QString::fromWCharArray(name)));
    if (!file.open(QIODevice::ReadOnly))
        return FALSE;
    return Load(file.readAll());
}

// Loads a still picture, a one-frame GIF or an animation.
BOOL CImageEx::Load(const QByteArray& data)
{
    Unload();
    if (!data.startsWith("GIF"))
        return LoadStill(data) && Prepare() ? TRUE : FALSE;
    GifWalk walk(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
    if (!walk.IsGif())
        return FALSE;
    gif_ = true;
    width_ = walk.Width();
    height_ = walk.Height();
    const int count = walk.CountFrames();
    if (count == 0)
        return FALSE;
    if (count == 1) {
        still_ = QImage::fromData(data, "GIF");
        if (still_.isNull())
            return FALSE;
        return Prepare() ? TRUE : FALSE;
    }
    walk.Rewind();
    GifWalk::Frame cut;
    while (walk.CutFrame(cut)) {
        QImage picture = decodeFrame(cut, walk);
        if (picture.isNull())
            continue; // a frame that does not decode is dropped
        frames_.push_back({picture, cut.width, cut.height, cut.left, cut.top, cut.delay, cut.disposal});
    }
    if (frames_.empty())
        return FALSE;
    return Prepare() ? TRUE : FALSE;
}

// Decodes a picture that is not a GIF.
bool CImageEx::LoadStill(const QByteArray& data)
{
    still_ = QImage::fromData(data);
    if (still_.isNull())
        return false;
    width_ = still_.width();
    height_ = still_.height();
    return true;
}

// Sizes the control to the picture and fills the off-screen picture with the menu colour.
bool CImageEx::Prepare()
{
    if (width_ <= 0 || height_ <= 0)
        return false;
    resize(width_, height_);
    QImage picture(width_, height_, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return false;
    const QPalette palette = QApplication::palette();
    picture.fill(palette.color(QPalette::Window));
    std::lock_guard<std::mutex> l(pictureLock_);
    offscreen_ = std::move(picture);
    background_ = palette.color(QPalette::Button);
    initialised_ = true;
    return true;
}

// Stops the animation and empties the control.
void CImageEx::Unload()
{
    Stop();
    still_ = QImage();
    frames_.clear();
    {
        std::lock_guard<std::mutex> l(pictureLock_);
        offscreen_ = QImage();
        background_ = QColor(255, 255, 255);
    }
    current_ = 0;
    width_ = height_ = 0;
    gif_ = false;
    initialised_ = false;
}

// Draws the still picture, or starts the worker once.
BOOL CImageEx::Draw()
{
    if (!initialised_)
        return FALSE;
    if (IsAnimated()) {
        if (!worker_.joinable())
            worker_ = std::jthread([this](std::stop_token stop) { Play(stop); });
        return FALSE;
    }
    if (still_.isNull())
        return FALSE;
    {
        std::lock_guard<std::mutex> l(pictureLock_);
        QPainter p(&offscreen_);
        p.drawImage(QRect(0, 0, width_, height_), still_);
    }
    update();
    return TRUE;
}

// Asks the worker to end and waits for it; its waits end at once on the request.
void CImageEx::Stop()
{
    if (!worker_.joinable())
        return;
    worker_.request_stop();
    worker_.join();
    worker_ = std::jthread();
}

// The background for disposal and the loop's clearing.
void CImageEx::SetBackgroundColor(QColor colour)
{
    if (!initialised_)
        return;
    {
        std::lock_guard<std::mutex> l(pictureLock_);
        background_ = colour;
        offscreen_.fill(colour);
    }
    update();
}

QColor CImageEx::BackgroundColor() const
{
    std::lock_guard<std::mutex> l(pictureLock_);
    return background_;
}

QImage CImageEx::Picture() const
{
    std::lock_guard<std::mutex> l(pictureLock_);
    return offscreen_.copy();
}

// 100 ms for the short delays and for a frame without one, else the delay.
std::chrono::milliseconds CImageEx::WaitFor(std::uint32_t delay)
{
    if (delay < 5 || delay == GifWalk::kNoDelay)
        return std::chrono::milliseconds(100);
    return std::chrono::milliseconds(std::uint64_t(delay) * 10);
}

void CImageEx::SetSleeper(Sleeper sleeper)
{
    Stop();
    sleeper_ = std::move(sleeper);
}

// Repaints on the GUI thread; a request left when the control is gone is dropped with it. The slot
// is called by name: a call object of ours, made here and dropped by whichever thread lets it go
// last, would be freed under Qt's own reference count, which the thread checker cannot see.
void CImageEx::Repaint()
{
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
}

// Restores the frame's area before the next frame.
void CImageEx::Dispose(const ImageFrame& frame, QImage& saved)
{
    std::lock_guard<std::mutex> l(pictureLock_);
    if (frame.disposal == 2) {
        QPainter p(&offscreen_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(frame.left, frame.top, frame.width, frame.height), background_);
    } else if (frame.disposal == 3 && !saved.isNull()) {
        QPainter p(&offscreen_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(frame.left, frame.top, saved);
    }
    saved = QImage();
}

// Plays the frames from the current one until the stop is requested.
void CImageEx::Play(std::stop_token stop)
{
    const Sleeper sleep = sleeper_ ? sleeper_ : Sleeper(timedSleep);
    QImage saved;
    Dispose(frames_[static_cast<std::size_t>(current_.load())], saved);
    while (!stop.stop_requested()) {
        const ImageFrame& frame = frames_[static_cast<std::size_t>(current_.load())];
        {
            std::lock_guard<std::mutex> l(pictureLock_);
            if (frame.disposal == 3)
                saved = offscreen_.copy(frame.left, frame.top, frame.width, frame.height);
            QPainter p(&offscreen_);
            p.drawImage(QRect(frame.left, frame.top, frame.width, frame.height), frame.picture);
        }
        Repaint();
        if (stop.stop_requested() || sleep(WaitFor(frame.delay), stop) || stop.stop_requested())
            break;
        Dispose(frame, saved);
        int next = current_.load() + 1;
        if (next >= static_cast<int>(frames_.size())) {
            next = 0;
            std::lock_guard<std::mutex> l(pictureLock_);
            offscreen_.fill(background_);
        }
        current_ = next;
    }
}

// Copies the off-screen picture to the window.
void CImageEx::paintEvent(QPaintEvent*)
{
    QImage picture = Picture();
    if (picture.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, picture);
}
