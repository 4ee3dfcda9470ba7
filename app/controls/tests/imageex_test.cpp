// The animated picture: frames as gifsicle reads them, the waits, disposal, the loop, stop and
// resume, still pictures, and pictures the walk refuses.
#include "controls/CImageEx.h"
#include "controls/GifWalk.h"

#include "qvrtest/child.h"

#include "screenshot.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <regex>
#include <sstream>

namespace {

using testapp::app;

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString gifPath(const char* name)
{
    return QStringLiteral(QVR_TEST_GIFS "/") + QString::fromLatin1(name);
}

// A frame as `gifsicle --info` lists it.
struct InfoFrame {
    int width = 0, height = 0, left = 0, top = 0;
    int delayMs = 0;
};

// Runs gifsicle --info on the file and reads its frame lines.
std::vector<InfoFrame> gifsicleInfo(const std::string& path)
{
    qvrtest::ChildResult r = qvrtest::runChild("gifsicle", {"--info", path}, {}, 10000);
    EXPECT_TRUE(r.ok()) << r.describe();
    std::vector<InfoFrame> frames;
    std::istringstream in(r.out);
    std::string line;
    const std::regex image(R"(\+ image #\d+ (\d+)x(\d+)(?: at (\d+),(\d+))?)");
    const std::regex delay(R"(delay (\d+)\.(\d+)s)");
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, image)) {
            InfoFrame f;
            f.width = std::stoi(m[1]);
            f.height = std::stoi(m[2]);
            if (m[3].matched) {
                f.left = std::stoi(m[3]);
                f.top = std::stoi(m[4]);
            }
            frames.push_back(f);
        } else if (std::regex_search(line, m, delay) && !frames.empty()) {
            frames.back().delayMs = std::stoi(m[1]) * 1000 + std::stoi(m[2]) * 10;
        }
    }
    return frames;
}

// A sleeper the test steps by hand: each wait is recorded with the picture then shown, and lasts
// until the test lets it go (or the stop comes).
class StepSleeper {
public:
    CImageEx::Sleeper Make(CImageEx& image)
    {
        return [this, &image](std::chrono::milliseconds wait, std::stop_token stop) {
            std::unique_lock<std::mutex> l(m_);
            waits_.push_back(wait);
            shots_.push_back({image.CurrentFrame(), image.Picture()});
            cv_.notify_all();
            std::condition_variable_any& cv = cv_;
            cv.wait(l, stop, [&] { return released_ > 0; });
            if (stop.stop_requested())
                return true;
            --released_;
            return false;
        };
    }
    // Waits until `n` waits began (a guard against a hang, not a time limit).
    bool WaitForWaits(std::size_t n)
    {
        std::unique_lock<std::mutex> l(m_);
        return cv_.wait_for(l, std::chrono::seconds(30), [&] { return waits_.size() >= n; });
    }
    // Lets one wait end.
    void Release()
    {
        std::lock_guard<std::mutex> l(m_);
        ++released_;
        cv_.notify_all();
    }
    std::vector<std::chrono::milliseconds> Waits()
    {
        std::lock_guard<std::mutex> l(m_);
        return waits_;
    }
    std::pair<int, QImage> Shot(std::size_t i)
    {
        std::lock_guard<std::mutex> l(m_);
        return shots_.at(i);
    }

private:
    std::mutex m_;
    std::condition_variable_any cv_;
    std::vector<std::chrono::milliseconds> waits_;
    std::vector<std::pair<int, QImage>> shots_;
    int released_ = 0;
};

// Loads a test picture and plays it with the stepping sleeper.
struct Player {
    explicit Player(const char* name)
    {
        loaded = image.Load(readFile(gifPath(name)));
        image.SetBackgroundColor(Qt::white);
        image.SetSleeper(steps.Make(image));
    }
    // Plays until `n` waits began.
    void PlayTo(std::size_t n)
    {
        if (!image.IsPlaying())
            image.Draw();
        while (steps.Waits().size() < n) {
            std::size_t had = steps.Waits().size();
            if (had > 0 && had < n)
                steps.Release();
            ASSERT_TRUE(steps.WaitForWaits(had + 1));
        }
    }
    QApplication& application = app();
    StepSleeper steps;
    CImageEx image;
    BOOL loaded = FALSE;
};

} // namespace

TEST(CImageEx, FramesAsGifsicleReadsThem)
{
    app();
    const struct {
        QString path;
        bool animated;
    } cases[] = {
        {QStringLiteral(QVR_CONTROLS_RESOURCES "/472.gif"), true},
        {gifPath("delays.gif"), true},
        {gifPath("disposal.gif"), true},
        {gifPath("comment.gif"), true},
        {gifPath("nogce.gif"), true},
        {gifPath("loop.gif"), true},
        {gifPath("still.gif"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::vector<InfoFrame> info = gifsicleInfo(c.path.toStdString());
        CImageEx image;
        ASSERT_EQ(image.Load(readFile(c.path)), TRUE);
        EXPECT_EQ(image.IsAnimated(), c.animated);
        if (!c.animated) {
            EXPECT_EQ(info.size(), 1u);
            EXPECT_EQ(image.Draw(), TRUE);
            EXPECT_FALSE(image.IsPlaying());
            continue;
        }
        ASSERT_EQ(image.Frames().size(), info.size());
        for (std::size_t i = 0; i < info.size(); ++i) {
            const CImageEx::ImageFrame& f = image.Frames()[i];
            EXPECT_EQ(f.width, info[i].width);
            EXPECT_EQ(f.height, info[i].height);
            EXPECT_EQ(f.left, info[i].left);
            EXPECT_EQ(f.top, info[i].top);
            EXPECT_EQ(f.picture.size(), QSize(f.width, f.height));
            EXPECT_EQ(f.delay == GifWalk::kNoDelay ? 0 : int(f.delay) * 10, info[i].delayMs);
        }
    }
}

TEST(CImageEx, LoadingAnimationIsTwelveFramesOfAHundredMilliseconds)
{
    app();
    CImageEx image;
    ASSERT_EQ(image.Load(L"472", L"GIF"), TRUE);
    EXPECT_EQ(image.PictureSize(), QSize(32, 32));
    EXPECT_EQ(image.size(), QSize(32, 32));
    ASSERT_EQ(image.Frames().size(), 12u);
    for (const auto& f : image.Frames()) {
        EXPECT_EQ(f.disposal, 2u);
        EXPECT_EQ(CImageEx::WaitFor(f.delay), std::chrono::milliseconds(100));
    }
    EXPECT_EQ(image.Load(L"473", L"GIF"), FALSE);
}

TEST(CImageEx, WaitsFollowTheDelays)
{
    using ms = std::chrono::milliseconds;
    EXPECT_EQ(CImageEx::WaitFor(0), ms(100));
    EXPECT_EQ(CImageEx::WaitFor(4), ms(100));
    EXPECT_EQ(CImageEx::WaitFor(5), ms(50));
    EXPECT_EQ(CImageEx::WaitFor(200), ms(2000));
    EXPECT_EQ(CImageEx::WaitFor(65535), ms(655350));
    // A frame without a control extension waits as a short delay, not 0xFFFFFFF6 ms.
    EXPECT_EQ(CImageEx::WaitFor(GifWalk::kNoDelay), ms(100));

    Player p("delays.gif");
    ASSERT_EQ(p.loaded, TRUE);
    p.PlayTo(5);
    std::vector<ms> waits = p.steps.Waits();
    EXPECT_EQ(std::vector<ms>(waits.begin(), waits.begin() + 5),
              (std::vector<ms>{ms(100), ms(100), ms(50), ms(2000), ms(100)}));
}

TEST(CImageEx, LoopClearsThePictureAndStopThenDrawResumes)
{
    Player p("loop.gif");
    ASSERT_EQ(p.loaded, TRUE);
    const QRgb white = qRgb(255, 255, 255);
    p.PlayTo(3);
    auto [frame1, second] = p.steps.Shot(1);
    auto [frame0, third] = p.steps.Shot(2);
    EXPECT_EQ(frame1, 1);
    EXPECT_NE(second.pixel(10, 5), white); // both frames kept in place
    EXPECT_NE(second.pixel(1, 1), white);
    EXPECT_EQ(frame0, 0);
    EXPECT_EQ(third.pixel(10, 5), white); // cleared before frame 0 came again
    EXPECT_NE(third.pixel(1, 1), white);

    p.image.Stop();
    EXPECT_FALSE(p.image.IsPlaying());
    EXPECT_EQ(p.image.CurrentFrame(), 0);
    p.steps.Release();
    p.PlayTo(4);
    EXPECT_EQ(p.steps.Shot(3).first, 0); // resumed at the kept frame
    // A second Draw while playing starts nothing more.
    EXPECT_EQ(p.image.Draw(), FALSE);
    p.image.Unload();
    EXPECT_FALSE(p.image.IsPlaying());
    EXPECT_EQ(p.image.CurrentFrame(), 0);
    EXPECT_EQ(p.image.Draw(), FALSE);
}

TEST(CImageEx, RestoreToPreviousPutsTheSavedAreaBack)
{
    Player p("disposal.gif");
    ASSERT_EQ(p.loaded, TRUE);
    ASSERT_EQ(p.image.Frames()[0].disposal, 3u);
    p.PlayTo(2);
    // Frame 0 was drawn over white and is restored to it before frame 1 goes to (4, 2).
    QImage shown = p.steps.Shot(1).second;
    EXPECT_EQ(shown.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_NE(shown.pixel(5, 3), qRgb(255, 255, 255));
}

TEST(CImageEx, StillPicturesAndRefusedData)
{
    app();
    QImage source(7, 5, QImage::Format_RGB32);
    source.fill(qRgb(10, 200, 30));
    for (const char* format : {"PNG", "BMP"}) {
        SCOPED_TRACE(format);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(source.save(&buffer, format));
        CImageEx image;
        ASSERT_EQ(image.Load(bytes), TRUE);
        EXPECT_FALSE(image.IsAnimated());
        EXPECT_EQ(image.size(), QSize(7, 5));
        EXPECT_EQ(image.Draw(), TRUE);
        EXPECT_EQ(image.Picture().pixel(3, 3), qRgb(10, 200, 30));
        EXPECT_FALSE(image.IsPlaying());
    }

    const QByteArray whole = readFile(gifPath("delays.gif"));
    const QByteArray header = whole.left(13 + 6); // header, screen and a 2-colour table
    const QByteArray refused[] = {
        QByteArray(),
        QByteArray("GIF89a"),
        header + ";",                 // no image
        whole.left(whole.size() / 2), // cut inside a run of sub-blocks: only whole frames
        QByteArray("not a picture at all"),
    };
    CImageEx image;
    EXPECT_EQ(image.Load(refused[0]), FALSE);
    EXPECT_EQ(image.Load(refused[1]), FALSE);
    EXPECT_EQ(image.Load(refused[2]), FALSE);
    EXPECT_EQ(image.Draw(), FALSE);
    image.SetBackgroundColor(Qt::red); // nothing prepared: nothing happens
    EXPECT_TRUE(image.Picture().isNull());
    EXPECT_EQ(image.Load(refused[4]), FALSE);
    if (image.Load(refused[3]) == TRUE) {
        EXPECT_LT(image.Frames().size(), 4u);
    }

    // A run of sub-blocks whose size bytes run past the end is cut off, not read on.
    std::string forged = header.toStdString() + std::string("\x2c\0\0\0\0\x10\0\x08\0\0\x02\xff", 12);
    GifWalk walk(forged);
    EXPECT_EQ(walk.CountFrames(), 0);
}
