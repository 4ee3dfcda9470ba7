// Cover pages: the three styles drawn on A4 against their pictures, the design page stretched over
// other papers, the captions' languages, the logo's place and size, and the style dialog with the
// user's defaults, driven as a user.
#include "CCoverPageStyleDlg.h"
#include "CoverPage.h"
#include "FaxDialogsTestSupport.h"

#include "controls/QVRMessageBox.h"
#include "controls/SystemDialogs.h"
#include "controls/UserHook.h"
#include "plat/path.h"

#include <faxcommon/RegistryUtil.h>

#include <plat/folders.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr const wchar_t* kDefaultsKey = L"SOFTWARE\\CALDER\\PC Fax\\CoverDefaults";

CoverPageInfo Sample(const std::wstring& style = L"Standard")
{
    CoverPageInfo info;
    info.From = L"Anna Berg, Office 4";
    info.To = L"Bernd Kaiser";
    info.Subject = L"The quarterly figures";
    info.Message = L"Dear Bernd,\r\nhere are the figures we spoke about.\r\nBest regards";
    info.Date = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    info.Style = style;
    info.Language = 1033;
    return info;
}

QImage Render(const CoverPageInfo& info, int width = 1678, int height = 2292)
{
    QImage page;
    EXPECT_EQ(RenderCoverPage(L"Fax", info, width, height, page), S_OK);
    return page;
}

// The share of pixels whose grey differs by more than a quarter.
double Difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 1;
    long long differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64)
                ++differ;
    return static_cast<double>(differ) / (a.width() * a.height());
}

// The dark pixels' bounding box within the region.
QRect DarkBox(const QImage& page, const QRect& region)
{
    QRect box;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// A black square logo of the size at the resolution.
fs::path Logo(int pixels, int ppi)
{
    QImage logo(pixels, pixels, QImage::Format_RGB32);
    logo.fill(Qt::black);
    logo.setDotsPerMeterX(static_cast<int>(ppi / 0.0254 + 0.5));
    logo.setDotsPerMeterY(static_cast<int>(ppi / 0.0254 + 0.5));
    const fs::path file = plat::tempDir() / ("logo" + std::to_string(pixels) + ".png");
    EXPECT_TRUE(logo.save(QString::fromStdString(file.string())));
    return file;
}

class CoverPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvrtest::qtApp();
        faxtest::UsePrinter(L"FAX1");
    }
    void TearDown() override
    {
        SetFaxPrinterReader({});
        UserHook<CCoverPageStyleDlg>::Set({});
        DialogHook<QVRMessageBox>::Set({});
        SystemDialogs::SetFileTestHook({});
    }
};

} // namespace

TEST_F(CoverPageTest, ThreeStylesOnA4AsTheirPictures)
{
    for (const wchar_t* style : kCoverStyles) {
        const QImage page = Render(Sample(style));
        ASSERT_FALSE(page.isNull());
        const QString name = QString::fromWCharArray(style).toLower();
        page.save(QStringLiteral(QVR_SCREENSHOTS "/cover-%1.png").arg(name));
        if (std::getenv("QVR_WRITE_GOLDEN"))
            page.save(QStringLiteral(COVER_GOLDEN "/cover-%1.png").arg(name));
        const QImage golden(QStringLiteral(COVER_GOLDEN "/cover-%1.png").arg(name));
        ASSERT_FALSE(golden.isNull()) << name.toStdString();
        EXPECT_LT(Difference(page.convertToFormat(QImage::Format_RGB32), golden.convertToFormat(QImage::Format_RGB32)),
                  0.002)
            << name.toStdString();
    }
    // An empty style is the standard one; a message's line breaks are taken out.
    CoverPageInfo empty = Sample(L"");
    EXPECT_EQ(Render(empty), Render(Sample()));
    CoverPageInfo joined = Sample();
    joined.Message = L"Dear Bernd,here are the figures we spoke about.Best regards";
    EXPECT_EQ(Render(joined), Render(Sample()));
    // A style the file does not have: a white page.
    const QImage none = Render(Sample(L"Unknown']|//style[@id='Standard"));
    EXPECT_TRUE(DarkBox(none, none.rect()).isEmpty());
}

TEST_F(CoverPageTest, LegalStretchesTheDesignPage)
{
    // The standard style's rule at 55 mm from 15 mm to 195 mm.
    const auto rule = [](const QImage& page) {
        const int x = page.width() / 2;
        return DarkBox(page, QRect(x, static_cast<int>(page.height() * 50 / 297.0), 1,
                                   static_cast<int>(page.height() * 10 / 297.0)));
    };
    const QImage a4 = Render(Sample(), 1678, 2292), legal = Render(Sample(), 1728, 2744);
    EXPECT_NEAR(rule(a4).center().y(), 55 * 2292 / 297.0, 3);
    EXPECT_NEAR(rule(legal).center().y(), 55 * 2744 / 297.0, 3);
    const int row = rule(legal).center().y();
    const QRect line = DarkBox(legal, QRect(0, row, legal.width(), 1));
    EXPECT_NEAR(line.left(), 15 * 1728 / 210.0, 3);
    EXPECT_NEAR(line.right(), 195 * 1728 / 210.0, 3);
    EXPECT_EQ(CoverPaperSize(2744), QSizeF(216, 356));
    EXPECT_EQ(CoverPaperSize(1234), QSizeF(210, 297));
}

TEST_F(CoverPageTest, LanguageIdsAndCaptions)
{
    struct Case {
        const wchar_t* text;
        std::optional<WORD> id;
    };
    for (const Case& c : {Case{L"0x0407", 1031}, Case{L"407h", 1031}, Case{L"1031", 1031}, Case{L"0x10407", 0x0407},
                          Case{L"0", std::nullopt}, Case{L"", std::nullopt}, Case{L"abc", std::nullopt},
                          Case{L"h", std::nullopt}})
        EXPECT_EQ(ParseLangIdText(c.text), c.id) << std::string(QString::fromWCharArray(c.text).toUtf8());
    // German captions differ from English ones on the page.
    CoverPageInfo german = Sample();
    german.Language = 1031;
    EXPECT_GT(Difference(Render(german), Render(Sample())), 0.0);
    // The language box: English always, German for a German user, the machine's language.
    ::setenv("LANGUAGE", "de", 1);
    ASSERT_EQ(faxutil::RegWriteDword(HKEY_LOCAL_MACHINE, L"SOFTWARE\\CALDER\\PC Fax", L"LangID", 1040), S_OK);
    QComboBox box;
    FillLanguageCombo(&box);
    std::vector<unsigned> ids;
    for (int i = 0; i < box.count(); ++i)
        ids.push_back(box.itemData(i).toUInt());
    EXPECT_EQ(ids, (std::vector<unsigned>{1033, 1031, 1040}));
    SelectLanguageItem(&box, 0x0807); // Swiss German: the German item
    EXPECT_EQ(box.currentData().toUInt(), 1031u);
    SelectLanguageItem(&box, 0x0411);
    EXPECT_EQ(box.currentIndex(), 0);
}

TEST_F(CoverPageTest, LogoPlacedInItsFrameAndSizedByItsResolution)
{
    const double pxPerMm = 1678 / 210.0;
    // The standard style's frame: 120, 15, 75 x 35 mm; above the rule at 55 mm, right of the title.
    const QRect area(static_cast<int>(116 * pxPerMm), 0, 1678 - static_cast<int>(116 * pxPerMm),
                     static_cast<int>(53 * 2292 / 297.0));
    CoverPageInfo info = Sample();
    info.LogoFile = plat::toWide(Logo(300, 300));
    info.Zoom = 2;
    info.LogoPos = 8;
    QRect box = DarkBox(Render(info), area);
    EXPECT_NEAR(box.width(), 50.8 * pxPerMm, 2);
    EXPECT_NEAR(box.right() + 1, 195 * pxPerMm, 2); // the lower right corner
    info.Zoom = 1;
    info.LogoPos = 4;
    box = DarkBox(Render(info), area);
    EXPECT_NEAR(box.width(), 25.4 * pxPerMm, 2);
    EXPECT_NEAR(box.center().x(), 157.5 * pxPerMm, 2);
    EXPECT_NEAR(box.center().y(), 32.5 * 2292 / 297.0, 2);
    // A file that is no picture draws nothing.
    const fs::path text = plat::tempDir() / "logo.png";
    std::ofstream(text) << "no picture";
    info.LogoFile = plat::toWide(text);
    EXPECT_TRUE(DarkBox(Render(info), area).isEmpty());
}

TEST_F(CoverPageTest, NoQueueNoPage)
{
    SetFaxPrinterReader([](const std::wstring&, FaxPrinterInfo&) {
        return HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME);
    });
    QImage page(10, 10, QImage::Format_RGB32);
    EXPECT_EQ(RenderCoverPage(L"gone", Sample(), 1678, 2292, page), HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME));
    EXPECT_TRUE(page.isNull());
}

TEST_F(CoverPageTest, DefaultsAsStoredAndReadBack)
{
    CoverPageInfo saved = Sample(L"Business");
    saved.SaveAsDefault = true;
    saved.LogoFile = plat::toWide(Logo(30, 96));
    saved.LogoPos = 2;
    saved.Zoom = 1.5f;
    ASSERT_TRUE(SaveCoverDefaults(saved));
    // Not kept as defaults: only the flag is written, the earlier values still read.
    CoverPageInfo off = Sample(L"Personal");
    ASSERT_TRUE(SaveCoverDefaults(off));
    EXPECT_EQ(faxutil::RegReadDword(HKEY_CURRENT_USER, kDefaultsKey, L"_$SaveAsDefault", 7), 0u);
    CoverPageInfo read;
    ASSERT_TRUE(LoadCoverDefaults(read));
    EXPECT_FALSE(read.SaveAsDefault);
    EXPECT_EQ(read.Style, L"Business");
    EXPECT_EQ(read.From, saved.From);
    EXPECT_EQ(read.LogoFile, saved.LogoFile);
    EXPECT_EQ(read.LogoPos, 2u);
    EXPECT_FLOAT_EQ(read.Zoom, 1.5f);
    // Empty texts: "_Use" 0 and empty values; reading keeps the current style and logo.
    CoverPageInfo blank;
    blank.SaveAsDefault = true;
    blank.Style = L"Personal";
    ASSERT_TRUE(SaveCoverDefaults(blank));
    EXPECT_EQ(faxutil::RegReadDword(HKEY_CURRENT_USER, kDefaultsKey, L"_Use", 7), 0u);
    EXPECT_EQ(faxutil::RegReadString(HKEY_CURRENT_USER, kDefaultsKey, L"Style", L"x"), L"");
    CoverPageInfo current = Sample(L"Business");
    current.LogoFile = saved.LogoFile;
    ASSERT_TRUE(LoadCoverDefaults(current));
    EXPECT_EQ(current.Style, L"Business");
    EXPECT_EQ(current.LogoFile, saved.LogoFile);
    EXPECT_TRUE(current.IsEmpty());
    // Values out of their ranges.
    struct Zoom {
        DWORD stored;
        float read;
    };
    for (const Zoom& z : {Zoom{50, 0.1f}, Zoom{20000, 10.0f}, Zoom{1500, 1.5f}}) {
        ASSERT_EQ(faxutil::RegWriteDword(HKEY_CURRENT_USER, kDefaultsKey, L"Zoom", z.stored), S_OK);
        CoverPageInfo i;
        LoadCoverDefaults(i);
        EXPECT_FLOAT_EQ(i.Zoom, z.read) << z.stored;
    }
    ASSERT_EQ(faxutil::RegWriteDword(HKEY_CURRENT_USER, kDefaultsKey, L"LogoPos", 9), S_OK);
    ASSERT_EQ(faxutil::RegWriteString(HKEY_CURRENT_USER, kDefaultsKey, L"Style", L"business"), S_OK);
    CoverPageInfo kept = Sample(L"Personal");
    kept.LogoPos = 6;
    LoadCoverDefaults(kept);
    EXPECT_EQ(kept.LogoPos, 6u);
    EXPECT_EQ(kept.Style, L"Personal");
}

TEST_F(CoverPageTest, StyleDialogAsAUserAnswersIt)
{
    const fs::path text = plat::tempDir() / "notes.txt";
    std::ofstream(text) << "no picture";
    std::vector<std::wstring> boxes;
    DialogHook<QVRMessageBox>::Set([&](QVRMessageBox& box) {
        boxes.push_back(box.text().toStdWString());
        return 1;
    });
    UserHook<CCoverPageStyleDlg>::Set([&](CCoverPageStyleDlg& d) {
        // The first preview 200 ms after the pages reported their values.
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.Renders() == 1; }, 3000));
        EXPECT_FALSE(d.PreviewBitmap().isNull());
        // Quick typing: one render after the last key.
        auto* message = d.findChild<QPlainTextEdit*>("1035");
        message->moveCursor(QTextCursor::End);
        QTest::keyClicks(message, "Hello there");
        EXPECT_EQ(d.Renders(), 1);
        QTest::qWait(500);
        EXPECT_EQ(d.Renders(), 2);
        EXPECT_EQ(d.GetCoverPageInfo().Message, L"The text of the fax message.Hello there");
        // A logo that is no picture: the message, the logo stays.
        d.findChild<QCheckBox*>("1060")->click();
        SystemDialogs::SetFileTestHook([&](QFileDialog&, std::wstring& path) {
            path = plat::toWide(text);
            return true;
        });
        d.Advanced()->OnBrowse();
        EXPECT_EQ(boxes, std::vector<std::wstring>{L"Error opening image."});
        EXPECT_TRUE(d.GetCoverPageInfo().LogoFile.empty());
        const fs::path logo = Logo(30, 96);
        SystemDialogs::SetFileTestHook([&](QFileDialog&, std::wstring& path) {
            path = plat::toWide(logo);
            return true;
        });
        d.Advanced()->OnBrowse();
        EXPECT_EQ(d.GetCoverPageInfo().LogoFile, plat::toWide(logo));
        EXPECT_EQ(d.findChild<QLineEdit*>("1062")->text(), "logo30.png");
        // 5000 in the size edit is the largest zoom.
        auto* size = d.findChild<QLineEdit*>("1075");
        size->setText("5000");
        EXPECT_FLOAT_EQ(d.GetCoverPageInfo().Zoom, 10.0f);
        // The style box.
        auto* style = d.findChild<QComboBox*>("1057");
        style->setCurrentIndex(style->findData(1));
        emit style->activated(style->currentIndex());
        EXPECT_EQ(d.GetCoverPageInfo().Style, L"Business");
        QTest::qWait(300);
        d.grab().save(QStringLiteral(QVR_SCREENSHOTS "/fax-cover-style.png"));
        d.findChild<QCheckBox*>("1082")->setChecked(true);
        d.accept();
    });
    CCoverPageStyleDlg dlg(L"FAX");
    CoverPageInfo start;
    start.From = L"From value";
    start.To = L"To value";
    start.Subject = L"The subject of the fax message";
    start.Message = L"The text of the fax message.";
    dlg.SetCoverPageInfo(start);
    EXPECT_EQ(dlg.DoModal(), 1);
    CoverPageInfo read;
    ASSERT_TRUE(LoadCoverDefaults(read));
    EXPECT_TRUE(read.SaveAsDefault);
    EXPECT_EQ(read.Style, L"Business");
    EXPECT_EQ(read.Message, L"The text of the fax message.Hello there");
}
