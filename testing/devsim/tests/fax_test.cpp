// The fax unit's key agreement and decryption, with OpenSSL's libcrypto as the host: the 240-byte
// key blobs, the extended shared key, encrypted account fields and encrypted page blocks; pages of
// their own heights, written as TIFF, and the outcomes a description gives in turn, with the
// program's TX report, notify tables and files read by libtiff's tools and net-snmp's snmpget.
#include "devsim/device.h"
#include "devsim/frames.h"

#include "plat/usb.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include "spawn.h"
#include "tcp_client.h"
#include <gtest/gtest.h>

#include <tiffio.h>

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

std::string frame(std::uint8_t cls, std::uint8_t sub, std::uint32_t length)
{
    std::string h = {'\x1B', '\xFA', static_cast<char>(cls), static_cast<char>(sub)};
    devsim::putU32(h, length);
    return h;
}

std::string iv32()
{
    std::string iv;
    for (int i = 0; i < 32; ++i)
        iv.push_back(static_cast<char>(0xA0 + i));
    return iv;
}

// The host's side of the key agreement as the fax session does it.
struct Host {
    Pkey own{EVP_EC_gen("secp160r1"), &EVP_PKEY_free};
    std::string key; // 32 bytes once agreed

    std::string blob() const
    {
        unsigned char point[41];
        size_t n = 0;
        EVP_PKEY_get_octet_string_param(own.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &n);
        std::string b(240, '\0'), len;
        devsim::putU32(len, 20);
        b.replace(88, 4, len);
        b.replace(92, 20, std::string(reinterpret_cast<char*>(point + 1), 20));
        b.replace(164, 4, len);
        b.replace(168, 20, std::string(reinterpret_cast<char*>(point + 21), 20));
        return b;
    }
    // Derives with the device's blob; false when its point is not a key on the curve.
    bool agree(const std::string& deviceBlob, const std::string& iv)
    {
        std::string point = "\x04" + deviceBlob.substr(92, 20) + deviceBlob.substr(168, 20);
        OSSL_PARAM_BLD* b = OSSL_PARAM_BLD_new();
        OSSL_PARAM_BLD_push_utf8_string(b, OSSL_PKEY_PARAM_GROUP_NAME, "secp160r1", 0);
        OSSL_PARAM_BLD_push_octet_string(b, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
        OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(b);
        EVP_PKEY_CTX* c = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
        EVP_PKEY* peer = nullptr;
        EVP_PKEY_fromdata_init(c);
        EVP_PKEY_fromdata(c, &peer, EVP_PKEY_PUBLIC_KEY, params);
        EVP_PKEY_CTX_free(c);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(b);
        if (!peer)
            return false;
        EVP_PKEY_CTX* check = EVP_PKEY_CTX_new(peer, nullptr);
        bool onCurve = EVP_PKEY_public_check(check) > 0;
        EVP_PKEY_CTX_free(check);
        std::string shared(20, '\0');
        size_t n = 20;
        EVP_PKEY_CTX* d = EVP_PKEY_CTX_new(own.get(), nullptr);
        bool ok = onCurve && EVP_PKEY_derive_init(d) > 0 && EVP_PKEY_derive_set_peer(d, peer) > 0 &&
                  EVP_PKEY_derive(d, reinterpret_cast<unsigned char*>(shared.data()), &n) > 0;
        EVP_PKEY_CTX_free(d);
        EVP_PKEY_free(peer);
        if (!ok)
            return false;
        key = shared;
        for (int i = 0; i < 12; ++i)
            key.push_back(static_cast<char>(shared[static_cast<std::size_t>(i)] ^ iv[static_cast<std::size_t>(i)]));
        return true;
    }
    std::string encrypt(const std::string& plain, const std::string& iv) const
    {
        EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
        std::string out(plain.size() + 16, '\0');
        int a = 0, b = 0;
        EVP_EncryptInit_ex(c, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                           reinterpret_cast<const unsigned char*>(iv.data()));
        EVP_EncryptUpdate(c, reinterpret_cast<unsigned char*>(out.data()), &a,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
        EVP_EncryptFinal_ex(c, reinterpret_cast<unsigned char*>(out.data()) + a, &b);
        EVP_CIPHER_CTX_free(c);
        out.resize(static_cast<std::size_t>(a + b));
        return out;
    }
};

std::unique_ptr<devsim::Device> faxDevice(const qvrtest::LoopbackAddress& ip, const std::string& inner)
{
    std::string hex;
    for (char c : iv32()) {
        char b[4];
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
        hex += b;
    }
    auto d = std::make_unique<devsim::Device>(
        devsim::parseDescription("<device model=\"F\"><fax caps=\"0x1B\" iv=\"" + hex + "\">" + inner + "</fax></device>", "."),
        devsim::Options::at(ip.ip()));
    d->start();
    return d;
}

// Runs the connection check and the key exchange; the device's 256-byte reply.
std::string exchange(devsimtest::Client& c, const Host& host)
{
    c.send(frame(0x01, 0x01, 0));
    EXPECT_EQ(c.receive(8).size(), 8u);
    c.send(frame(0x01, 0x04, 248) + host.blob() + std::string(8, '\0'));
    return c.receive(256);
}

// A bilevel page and its T.6 code, made by libtiff.
struct T6Page {
    std::uint32_t width = 0, rows = 0;
    std::string bitmap; // 1 bit a pixel, 1 black, (width + 7) / 8 bytes a row
    std::string code;
};

T6Page t6Page(std::uint32_t width, std::uint32_t rows, unsigned seed)
{
    T6Page p{width, rows, {}, {}};
    const std::size_t rowBytes = (width + 7) / 8;
    std::mt19937 r(seed);
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            p.bitmap.push_back(y % 9 < 3 ? static_cast<char>(r() & 0xF0) : '\0');
    const int fd = ::memfd_create("page", MFD_CLOEXEC);
    TIFF* w = TIFFFdOpen(::dup(fd), "page", "w");
    TIFFSetField(w, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(w, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(w, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(w, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(w, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(w, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(w, TIFFTAG_ROWSPERSTRIP, rows);
    for (std::uint32_t y = 0; y < rows; ++y)
        TIFFWriteScanline(w, p.bitmap.data() + y * rowBytes, y, 0);
    TIFFClose(w);
    ::lseek(fd, 0, SEEK_SET);
    TIFF* in = TIFFFdOpen(::dup(fd), "page", "r");
    p.code.resize(static_cast<std::size_t>(TIFFRawStripSize(in, 0)));
    TIFFReadRawStrip(in, 0, p.code.data(), static_cast<tmsize_t>(p.code.size()));
    TIFFClose(in);
    ::close(fd);
    return p;
}

// The pages of a TIFF file read back by libtiff: each directory's bitmap (1 black) and rows.
std::vector<T6Page> readTiff(const std::filesystem::path& file)
{
    std::vector<T6Page> pages;
    TIFF* t = TIFFOpen(file.c_str(), "r");
    if (!t)
        return pages;
    do {
        T6Page p;
        TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &p.width);
        TIFFGetField(t, TIFFTAG_IMAGELENGTH, &p.rows);
        std::string row(static_cast<std::size_t>(TIFFScanlineSize(t)), '\0');
        for (std::uint32_t y = 0; y < p.rows; ++y) {
            TIFFReadScanline(t, row.data(), y, 0);
            p.bitmap += row;
        }
        pages.push_back(p);
    } while (TIFFReadDirectory(t));
    TIFFClose(t);
    return pages;
}

// One plain fax as the fax session sends it: the image header (the first page's height, one
// addressee), each page with its header, then the job end.
std::string plainFax(std::uint16_t job, const std::vector<T6Page>& pages)
{
    std::string b = std::string("\x7F\x00\x00\x01", 4) + std::string(16, '\0'); // host block: 127.0.0.1
    std::string h(26 + 25, '\0');
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        h[at] = static_cast<char>(v >> 8);
        h[at + 1] = static_cast<char>(v);
    };
    put16(0, 2);
    put16(6, pages.front().width);
    put16(10, static_cast<std::uint32_t>(pages.size()));
    put16(22, pages.front().rows);
    put16(24, 1);
    put16(26, job);
    h.replace(28, 23, std::string(23, '\xFF'));
    h[28] = '\x01';
    h[29] = '\x23'; // "0123"
    std::string fax = frame(0x20, 0x00, static_cast<std::uint32_t>(b.size() + h.size())) + b + h;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        fax += frame(0x21, 0x00, 6) + std::string(1, '\0') + static_cast<char>(k + 1);
        devsim::putU32(fax, static_cast<std::uint32_t>(pages[k].code.size()));
        fax += pages[k].code;
    }
    return fax + frame(0x22, 0x00, 0);
}

// The TX report's result code by job, read on the connection (which also shows that what came
// before it was taken).
std::map<std::uint16_t, std::uint8_t> txResults(devsimtest::Client& c)
{
    c.send(frame(0x03, 0x00, 20) + std::string(20, '\0'));
    const std::string head = c.receive(28);
    std::map<std::uint16_t, std::uint8_t> results;
    if (head.size() != 28)
        return results;
    const std::string items = c.receive(devsim::getU32(head, 4) - 20);
    for (std::size_t at = 0; at < items.size(); at += static_cast<unsigned char>(items[at]) + 1u)
        results[static_cast<std::uint16_t>(static_cast<unsigned char>(items[at + 1]) << 8 |
                                           static_cast<unsigned char>(items[at + 2]))] =
            static_cast<std::uint8_t>(items[at + 14]);
    return results;
}

} // namespace

// A fax of pages of mixed height: the device decodes each page with its own height (not the
// image header's, which is the first page's), and writes the fax as a TIFF of those pages as
// received; the next fax gets the next file, and a device started on the folder again goes on after
// the highest. A page whose code is not T.6 is not decoded and not written.
TEST(FaxUnit, PagesOfMixedHeightAreDecodedAndWrittenEachWithItsOwnHeight)
{
    qvrtest::LoopbackAddress ip;
    const auto folder = qvrtest::currentHome().tmp() / "faxes";
    const std::vector<T6Page> pages = {t6Page(200, 37, 1), t6Page(200, 120, 2), t6Page(200, 5, 3)};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        devsim::Options o = devsim::Options::at(ip.ip());
        o.recordDir = folder;
        devsim::Device dev(devsim::parseDescription(R"(<device model="F"><fax caps="0x00"/></device>)", "."), o);
        dev.start();
        devsimtest::Client c(ip.ip(), 9100);
        ASSERT_TRUE(c.connected());
        c.send(plainFax(5, pages));
        T6Page garbage{200, 1, {}, std::string(64, '\0')};
        c.send(plainFax(6, {pages[0], garbage}));
        txResults(c);
        const devsim::FaxRecords rec = dev.fax()->records();
        ASSERT_EQ(rec.pages.size(), 5u);
        for (std::size_t k = 0; k < pages.size(); ++k) {
            EXPECT_TRUE(rec.pages[k].decoded) << k;
            EXPECT_EQ(rec.pages[k].rows, pages[k].rows) << k;
            EXPECT_TRUE(rec.pages[k].bitmap == pages[k].bitmap) << k;
            EXPECT_EQ(rec.pages[k].fax, 0);
        }
        EXPECT_EQ(rec.pages[4].fax, 1);
        EXPECT_FALSE(rec.pages[4].decoded) << "a page of no T.6 code";

        const std::string first = run == 0 ? "fax-0001.tif" : "fax-0003.tif";
        const std::string second = run == 0 ? "fax-0002.tif" : "fax-0004.tif";
        const std::vector<T6Page> back = readTiff(folder / first);
        ASSERT_EQ(back.size(), pages.size());
        for (std::size_t k = 0; k < pages.size(); ++k) {
            EXPECT_EQ(back[k].rows, pages[k].rows) << k;
            EXPECT_TRUE(back[k].bitmap == pages[k].bitmap) << k;
        }
        EXPECT_EQ(readTiff(folder / second).size(), 1u);
        dev.stop();
    }
    // libtiff's own tool reads the file: three pages, each its own length.
    const std::string info = devsimtest::run({"tiffinfo", (folder / "fax-0001.tif").string()}).out;
    for (const char* length : {"Image Length: 37", "Image Length: 120", "Image Length: 5"})
        EXPECT_NE(info.find(length), std::string::npos) << info;
    EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
}

// The devsim program with outcomes in its description: three faxes in turn are sent, failed and
// busy in its TX report, its SNMP notify object (read by snmpget) and its USB notify table, and
// their pages are TIFF files in its record folder; the program's usage says how.
TEST(FaxUnit, TheProgramReportsTheOutcomesItsDescriptionGivesInTurn)
{
    qvrtest::LoopbackAddress addr;
    const auto home = qvrtest::currentHome().tmp();
    const auto config = home / "outcomes.xml";
    std::ofstream(config) << R"(<device model="QVR F1"><fax caps="0x00">
        <outcome result="sent"/><outcome result="failed"/><outcome result="busy"/></fax>
      <usb vendor="0x1A2B" product="0x3C4D" deviceid="MFG:QVR;MDL:QVR F1;"/>
      <snmp><firmware>V1</firmware></snmp></device>)";
    const std::string help = devsimtest::run({DEVSIM_PROGRAM, "--help"}).out;
    EXPECT_NE(help.find("<outcome result=\"sent\"/>"), std::string::npos) << help;
    EXPECT_NE(help.find("fax-NNNN.tif"), std::string::npos) << help;

    const auto sock = home / "fax.usb";
    devsimtest::Background dev({DEVSIM_PROGRAM, "--config", config.string(), "--ip", addr.ip(), "--record-dir",
                                (home / "records").string(), "--usb-socket", sock.string()});
    ASSERT_NE(dev.firstLine().find("devsim: ready"), std::string::npos);
    auto notifyObject = [&] {
        return devsimtest::run({"snmpget", "-v1", "-c", "public", "-r", "1", "-t", "3", "-On", addr.ip(),
                                "1.3.6.1.4.1.236.11.5.11.53.91.6.1.0"})
            .out;
    };
    EXPECT_NE(notifyObject().find("\"\""), std::string::npos) << "an empty table before any fax";

    std::map<std::uint16_t, std::uint8_t> results;
    for (std::uint16_t job : {21, 22, 23}) {
        devsimtest::Client c(addr.ip(), 9100);
        ASSERT_TRUE(c.connected());
        c.send(plainFax(job, {t6Page(128, 10 + job, job), t6Page(128, 40, job)}));
        results = txResults(c);
    }
    EXPECT_EQ(results, (std::map<std::uint16_t, std::uint8_t>{{21, 0}, {22, 2}, {23, 10}}));
    std::string table = notifyObject();
    table.erase(std::remove_if(table.begin(), table.end(), [](char ch) { return std::isspace(ch & 0xFF); }),
                table.end());
    EXPECT_NE(table.find("Hex-STRING:7F0000010000001500" "7F0000010000001602" "7F000001000000170A"),
              std::string::npos)
        << table;

    auto usb = plat::makeLoopbackUsbDevice(sock.string());
    ASSERT_EQ(usb->open(0x1A2B, 0x3C4D), plat::UsbStatus::Ok);
    std::string size(8, '\0'), block(255, '\0');
    std::size_t got = 0;
    ASSERT_EQ(usb->vendorRequest({0x1E, 0}, size.data(), size.size(), got), plat::UsbStatus::Ok);
    EXPECT_EQ(devsim::getU32(size, 2), 9u);
    ASSERT_EQ(usb->vendorRequest({0x1E, 0, 1}, block.data(), block.size(), got), plat::UsbStatus::Ok);
    block.resize(got);
    EXPECT_EQ(block, devsim::fromHex("00 15 00 00 16 02 00 17 0A"));
    usb->close();
    EXPECT_EQ(dev.stop(SIGTERM), 0);

    for (int n = 1; n <= 3; ++n) {
        const auto file = home / "records" / ("fax-000" + std::to_string(n) + ".tif");
        const std::vector<T6Page> back = readTiff(file);
        ASSERT_EQ(back.size(), 2u) << file;
        EXPECT_EQ(back[0].rows, 30u + n) << "each page its own height";
        EXPECT_TRUE(back[0].bitmap == t6Page(128, 30 + n, 20 + n).bitmap);
        EXPECT_EQ(back[1].rows, 40u);
    }
}

// An outcome the description cannot name fails with the element's line.
TEST(FaxUnit, ABadOutcomeIsAClearDescriptionError)
{
    try {
        devsim::parseDescription(R"(<device model="F"><fax><outcome result="maybe"/></fax></device>)", ".");
        ADD_FAILURE() << "taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("bad fax outcome \"maybe\""), std::string::npos) << e.what();
    }
    const devsim::Description d = devsim::parseDescription(
        R"(<device model="F"><fax><outcome result="busy" completed="false" sent="1"/><outcome result="39"/></fax></device>)",
        ".");
    ASSERT_EQ(d.fax.outcomesInTurn.size(), 2u);
    EXPECT_EQ(d.fax.outcomesInTurn[0].result, 10);
    EXPECT_FALSE(d.fax.outcomesInTurn[0].completed);
    EXPECT_EQ(d.fax.outcomesInTurn[0].sent, std::uint16_t(1));
    EXPECT_EQ(d.fax.outcomesInTurn[1].result, 39);
}

TEST(FaxUnit, AgreesAKeyAndDecryptsAccountAndPages)
{
    qvrtest::LoopbackAddress ip;
    auto dev = faxDevice(ip, "");
    devsimtest::Client c(ip.ip(), 9100);
    ASSERT_TRUE(c.connected());
    Host host;
    std::string reply = exchange(c, host);
    ASSERT_EQ(reply.size(), 256u);
    EXPECT_EQ(reply.substr(0, 4), std::string("\x1B\xFA\x02\x04", 4));
    EXPECT_EQ(reply.substr(8 + 4, 84), std::string(84, '\0')) << "bytes 4-87 of the blob are zero";
    EXPECT_EQ(devsim::getU32(reply, 8 + 88), 20u);
    EXPECT_EQ(devsim::getU32(reply, 8 + 164), 20u);
    EXPECT_EQ(reply.substr(248, 2), std::string(2, '\0')) << "accepted";
    std::string iv = iv32();
    ASSERT_TRUE(host.agree(reply.substr(8, 240), iv));

    // The long account block with encrypted fields.
    std::string user = host.encrypt("group.user", iv.substr(0, 16)), password = host.encrypt("pw", iv.substr(0, 16));
    std::string block = frame(0x01, 0x05, 248);
    devsim::putU32(block, static_cast<std::uint32_t>(user.size()));
    block += user + std::string(145 - user.size(), '\0');
    devsim::putU32(block, static_cast<std::uint32_t>(password.size()));
    block += password + std::string(48 - password.size(), '\0');
    block.push_back('\x02');
    block.resize(256, '\0');
    c.send(block);
    std::string answer = c.receive(256);
    ASSERT_EQ(answer.size(), 256u);
    EXPECT_EQ(answer.substr(0, 4), std::string("\x1B\xFA\x02\x05", 4));

    // A page of 2046 bytes in two encrypted blocks of 1024 (whole size 2080).
    std::string page(2046, '\0');
    std::mt19937 r(3);
    for (auto& ch : page)
        ch = static_cast<char>(r());
    std::string head = frame(0x21, 0x00, 6);
    head += std::string("\x00\x01", 2);
    devsim::putU32(head, 2080);
    c.send(head);
    for (int k = 0; k < 2; ++k) {
        std::string enc = host.encrypt(page.substr(std::size_t(k) * 1023, 1023), iv.substr(0, 16));
        ASSERT_EQ(enc.size(), 1024u);
        std::string bh = "\xFA\xEC";
        devsim::putU32(bh, 1024);
        bh.resize(16, '\0');
        c.send(bh + enc);
    }
    c.send(frame(0x22, 0x00, 0));
    devsim::FaxRecords rec;
    for (int i = 0; i < 400 && rec.jobEnds == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        rec = dev->fax()->records();
    }
    ASSERT_EQ(rec.accounts.size(), 1u);
    EXPECT_TRUE(rec.accounts[0].longForm);
    EXPECT_TRUE(rec.accounts[0].decrypted);
    EXPECT_EQ(rec.accounts[0].userId, "group.user");
    EXPECT_EQ(rec.accounts[0].password, "pw");
    EXPECT_EQ(rec.accounts[0].kind, 2);
    ASSERT_EQ(rec.pages.size(), 1u);
    EXPECT_TRUE(rec.pages[0].encrypted);
    EXPECT_TRUE(rec.pages[0].complete);
    EXPECT_EQ(rec.pages[0].blockLengths, (std::vector<std::uint32_t>{1024, 1024}));
    EXPECT_TRUE(rec.pages[0].data == page);
    EXPECT_TRUE(rec.faults.empty());
    EXPECT_EQ(rec.queries, (std::vector<std::uint8_t>{1, 4, 5}));
}

TEST(FaxUnit, RefusedAndOffCurveKeys)
{
    qvrtest::LoopbackAddress ip;
    auto dev = faxDevice(ip, "<key result=\"1\"/><key result=\"0\" offcurve=\"true\"/>");
    devsimtest::Client c(ip.ip(), 9100);
    Host host;
    std::string refused = exchange(c, host);
    ASSERT_EQ(refused.size(), 256u);
    EXPECT_EQ(devsim::getU32(refused, 248) >> 16, 1u) << "result word 1";
    std::string offCurve = exchange(c, host);
    ASSERT_EQ(offCurve.size(), 256u);
    EXPECT_EQ(offCurve.substr(248, 2), std::string(2, '\0'));
    EXPECT_FALSE(host.agree(offCurve.substr(8, 240), iv32())) << "the device's point is off the curve";
}

TEST(FaxUnit, FirstInTheUsbChainPageBytesReachNoOtherHandler)
{
    qvrtest::LoopbackAddress ip;
    devsim::Options o = devsim::Options::at(ip.ip());
    o.usbSocket = qvrtest::currentHome().tmp() / "fax.usb";
    devsim::Device dev(devsim::parseDescription(R"(<device model="F"><fax caps="0x04" memory="77"/>
      <usb vendor="0x1A2B" product="0x3C4D"><document selector="0xF5" body="&lt;root/&gt;"/></usb></device>)", "."), o);
    dev.start();
    auto usb = plat::makeLoopbackUsbDevice(dev.usbSocket().string());
    ASSERT_EQ(usb->open(0x1A2B, 0x3C4D), plat::UsbStatus::Ok);
    auto put = [&](const std::string& b) {
        std::size_t n = 0;
        ASSERT_EQ(usb->write(b.data(), b.size(), n, 0), plat::UsbStatus::Ok);
    };
    put(frame(0x01, 0x02, 0));
    std::string reply(64, '\0');
    std::size_t got = 0;
    usb->read(reply.data(), reply.size(), got, 0);
    reply.resize(got);
    ASSERT_EQ(reply.size(), 12u);
    EXPECT_EQ(devsim::getU32(reply, 8), 77u);
    // A page whose bytes hold a document read request of the USB side.
    std::string page = devsim::fromHex("1B 24 F5 01 00 00 00 00 00 00");
    std::string head = frame(0x21, 0x00, 6) + std::string("\x00\x01", 2);
    devsim::putU32(head, static_cast<std::uint32_t>(page.size()));
    put(head + page);
    got = 0;
    std::string none(64, '\0');
    usb->read(none.data(), none.size(), got, 0);
    EXPECT_EQ(got, 0u) << "no handler answered the page's bytes";
    auto rec = dev.fax()->records();
    ASSERT_EQ(rec.pages.size(), 1u);
    EXPECT_EQ(rec.pages[0].data, page);
    EXPECT_TRUE(rec.pages[0].complete);
}
