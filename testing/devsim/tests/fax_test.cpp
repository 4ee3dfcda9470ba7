// The fax unit's key agreement and decryption, with OpenSSL's libcrypto as the host: the 240-byte
// key blobs, the extended shared key, encrypted account fields and encrypted page blocks.
#include "devsim/device.h"
#include "devsim/frames.h"

#include "plat/usb.h"
#include "qvrtest/home.h"
#include "qvrtest/loopback.h"

#include "tcp_client.h"
#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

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

} // namespace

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
