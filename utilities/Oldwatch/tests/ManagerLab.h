// What the manager's tests share: the offscreen application, private buses, a program folder with
// its data file beside the executable, the registry's product key and a window of the test's own
// that records what reaches it.
#pragma once

#include <QCoreApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Oldwatch.h"
#include "plat/msgwindow.h"
#include "plat/registry.h"
#include "plat/text.h"
#include "platbus/window.h"
#include "qvrtest/home.h"
#include "qvrtest/privatebus.h"
#include "qvrtest/qtapp.h"

namespace owtest {

inline const std::wstring kProductKey = L"SOFTWARE\\Veltor\\Veltor";

// A data file naming the family, the class and the key.
inline std::string dataFile(const std::string& className = "VeltorMgrTest", const std::string& extra = "")
{
    return "[Vendor]\nMFG=Veltor\nPath=SOFTWARE\\Veltor\nClassName=" + className + "\nSmMode=1\n" + extra;
}

class Lab {
public:
    Lab() : folder_(qvrtest::currentHome().tmp() / "prog")
    {
        std::filesystem::create_directories(folder_);
        oldwatch::SetProgramFolder(folder_);
        oldwatch::SetEndProcessHook([this](int code) { ended.push_back(code); });
        // No test reaches the machine's own scheduler: a lab's sets its address over this one.
        setenv("CUPS_SERVER", "127.0.0.1:9", 1);
    }
    ~Lab()
    {
        unsetenv("ORVELMUI_TEST_USER_LANGID");
        unsetenv("CUPS_SERVER");
        oldwatch::SetEndProcessHook({});
        oldwatch::SetProgramFolder({});
    }

    bool busStarted() const { return bus_.started(); }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path executable() const { return folder_ / "Oldwatch"; }

    // Writes a file of the program folder (folders made on the way).
    void write(const std::filesystem::path& relative, const std::string& bytes) const
    {
        std::filesystem::create_directories((folder_ / relative).parent_path());
        std::ofstream(folder_ / relative, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The model's base folder: OPTS.DAT, its lang and help folders; its key names it as
    // "SMOptionPath" of the model key below the product key.
    std::filesystem::path base() const { return folder_ / "base"; }
    void writeOpts(const std::string& text, const std::wstring& model = L"AB-100") const
    {
        write("base/OPTS.DAT", text);
        setString(kProductKey + L"\\" + model, L"SMOptionPath",
                  plat::fromUtf8((base() / "SMOption.exe").string()));
    }
    // The multilingual library beside the program (a build of it), answering the language id.
    void installLanguageLibrary(const char* build, const char* langId) const
    {
        std::filesystem::copy_file(build, folder_ / "ORVELMUIDLL.so",
                                   std::filesystem::copy_options::overwrite_existing);
        setenv("ORVELMUI_TEST_USER_LANGID", langId, 1);
    }

    // Sets a value below HKEY_LOCAL_MACHINE, the key made.
    static void setDword(const std::wstring& key, const std::wstring& name, DWORD value)
    {
        plat::RegKey k;
        k.create(HKEY_LOCAL_MACHINE, key);
        k.setDword(name, value);
    }
    static void setString(const std::wstring& key, const std::wstring& name, const std::wstring& value,
                          HKEY root = HKEY_LOCAL_MACHINE)
    {
        plat::RegKey k;
        k.create(root, key);
        k.setString(name, value);
    }

    // The codes the manager ended the process with.
    std::vector<int> ended;

private:
    // The application comes before the buses, whose connections need one (a desktop test's own,
    // made before, else the offscreen one).
    bool app_ = QCoreApplication::instance() != nullptr || (qvrtest::qtApp("oldwatch_tests"), true);
    qvrtest::PrivateBus bus_;
    std::filesystem::path folder_;
};

// Keeps a picture of the widget in the build's screenshot folder.
inline void savePicture(QWidget& w, const std::string& name)
{
    const std::filesystem::path dir = QVR_SCREENSHOT_DIR;
    std::filesystem::create_directories(dir);
    w.grab().save(QString::fromStdString((dir / (name + ".png")).string()), "PNG");
}

// A PPD whose make and model is the driver name given.
inline std::string ppdOf(Lab& lab, const std::string& driver)
{
    std::string file = "ppd/" + driver + ".ppd";
    lab.write(
        file,
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n*PCFileName: \"X.PPD\"\n*Manufacturer: \"Veltor\"\n"
        "*Product: \"(X)\"\n*ModelName: \"" +
            driver + "\"\n*ShortNickName: \"X\"\n*NickName: \"" + driver +
            "\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
            "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
            "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
            "*cupsFilter: \"application/pdf 0 -\"\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
            "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
            "*DefaultPageRegion: A4\n*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
            "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
            "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n");
    return (lab.folder() / file).string();
}

// The USB layer's port number of a serial number.
inline void usbPort(const std::wstring& serial, DWORD number)
{
    plat::RegKey usb;
    usb.create(HKEY_LOCAL_MACHINE, L"SOFTWARE\\QVR\\UsbPrinterPorts\\1A2B_3C4D_" + serial);
    usb.setDword(L"Port Number", number);
    usb.setString(L"Serial Number", serial);
}

// A window published under a class and title that keeps what reaches it.
class RecordingWindow {
public:
    struct Got {
        UINT message = 0;
        plat::WPARAM wParam = 0;
        std::uintptr_t kind = 0;
        std::string bytes;
    };

    explicit RecordingWindow(const std::wstring& className)
        : window_([this](UINT m, plat::WPARAM w, plat::LPARAM l, plat::LRESULT& r) {
              if (m == plat::WM_CREATE || m == plat::WM_DESTROY)
                  return false;
              Got g{m, w, 0, {}};
              if (m == plat::WM_COPYDATA) {
                  const auto* record = reinterpret_cast<const plat::COPYDATASTRUCT*>(l);
                  g.kind = record->dwData;
                  g.bytes.assign(static_cast<const char*>(record->lpData), record->cbData);
                  r = 1;
              }
              got.push_back(g);
              return true;
          })
    {
        window_.create();
        published = publication_.publish(window_.handle(), className, className);
    }

    // The UTF-16 text of a record's field of `units` units from unit `from`, up to its zero.
    static std::wstring field(const std::string& bytes, std::size_t from, std::size_t units)
    {
        std::u16string text;
        for (std::size_t i = from; i < from + units && (i + 1) * 2 <= bytes.size(); ++i) {
            const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i * 2]) |
                                                     (static_cast<unsigned char>(bytes[i * 2 + 1]) << 8));
            if (c == 0)
                break;
            text += c;
        }
        return plat::fromUtf16(text);
    }

    std::vector<Got> got;
    bool published = false;

private:
    plat::MessageWindow window_;
    plat::bus::WindowPublication publication_;
};

} // namespace owtest
