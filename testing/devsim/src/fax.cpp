// The fax unit of a simulated device: queries, key agreement, the account check, the image header,
// plain and encrypted pages, job end and cancel.
#include "devsim/fax.h"

#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace devsim {

struct FaxSim::State {
    std::mutex lock;
    FaxScript script;
    FaxRecords records;
    std::map<std::uint8_t, std::uint32_t> attempts; // per query sub-command
    std::size_t statusTaken = 0, keysTaken = 0, accountsTaken = 0, outcomesTaken = 0;
    bool paused = false; // the script's pause was taken
    std::function<void()> outcomeChanged;
    std::filesystem::path folder; // the record folder; empty: no fax files
    std::uint32_t filesBefore = 0; // fax files numbered before the first of `records.headers`
    // Pages ended but not decoded yet, with their widths: the decoding waits until the records are
    // read or a fax file is written, off the connection's reader.
    std::vector<std::pair<std::size_t, std::uint32_t>> undecoded;

    // Decodes the pages ended since the last call (the state is locked).
    void decodeEnded();

    // Writes the fax of header `index` into its file (the state is locked).
    void writeFax(int index);
    // The jobs taken that have an outcome, in the order they came (the state is locked).
    template <typename Each>
    void eachOutcome(Each each) const;
};

namespace {

constexpr std::uint32_t kMaxBody = 1u << 20;

std::uint8_t at(std::string_view in, std::size_t i)
{
    return static_cast<std::uint8_t>(in[i]);
}
std::uint16_t getU16(std::string_view in, std::size_t i)
{
    return static_cast<std::uint16_t>(at(in, i) << 8 | at(in, i + 1));
}
void putU16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}
std::string frame(std::uint8_t cls, std::uint8_t sub, std::uint32_t length)
{
    std::string h = {'\x1B', '\xFA', static_cast<char>(cls), static_cast<char>(sub)};
    putU32(h, length);
    return h;
}

template <typename T>
const T& perAttempt(const std::vector<T>& answers, std::size_t& taken)
{
    const T& a = answers[std::min(taken, answers.size() - 1)];
    ++taken;
    return a;
}

// The number as the image header packs it.
std::string unpackNumber(std::string_view packed)
{
    static const char alphabet[] = "0123456789*# -+";
    std::string out;
    for (char c : packed)
        for (int code : {at(std::string_view(&c, 1), 0) >> 4, at(std::string_view(&c, 1), 0) & 0x0F}) {
            if (code == 15)
                return out;
            out.push_back(alphabet[code]);
        }
    return out;
}

using Pkey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// A public key on secp160r1 from its affine coordinates; null when the point is not on the curve.
Pkey publicKey(const std::string& x, const std::string& y)
{
    Pkey none(nullptr, &EVP_PKEY_free);
    std::string point = std::string(1, '\x04') + x + y;
    OSSL_PARAM_BLD* b = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_utf8_string(b, OSSL_PKEY_PARAM_GROUP_NAME, "secp160r1", 0);
    OSSL_PARAM_BLD_push_octet_string(b, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(b);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    EVP_PKEY* key = nullptr;
    if (ctx && EVP_PKEY_fromdata_init(ctx) > 0)
        EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params);
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(b);
    if (!key)
        return none;
    EVP_PKEY_CTX* check = EVP_PKEY_CTX_new(key, nullptr);
    bool ok = check && EVP_PKEY_public_check(check) > 0;
    EVP_PKEY_CTX_free(check);
    if (!ok) {
        EVP_PKEY_free(key);
        return none;
    }
    return Pkey(key, &EVP_PKEY_free);
}

// The 20-byte x and y of a key's public point.
bool coordinates(EVP_PKEY* key, std::string& x, std::string& y)
{
    unsigned char point[64];
    size_t n = 0;
    if (EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &n) != 1 || n != 41)
        return false;
    x.assign(reinterpret_cast<char*>(point + 1), 20);
    y.assign(reinterpret_cast<char*>(point + 21), 20);
    return true;
}

// The 240-byte key blob of a public point.
std::string keyBlob(const std::string& x, const std::string& y)
{
    std::string blob(240, '\0');
    std::string len;
    putU32(len, 20);
    blob.replace(88, 4, len);
    blob.replace(92, 20, x);
    blob.replace(164, 4, len);
    blob.replace(168, 20, y);
    return blob;
}

// One AES-256-CBC decryption with PKCS #7 padding under the fixed value's first 16 bytes, in a
// context kept by the caller: its cipher and key are set when `keyed` is false (and it becomes
// true), only the initial value again after that, so the key schedule is made once a key.
bool decrypt(EVP_CIPHER_CTX* c, bool& keyed, const std::string& key, const std::string& iv, std::string_view in,
             std::string& out)
{
    out.resize(in.size() + 16);
    int n1 = 0, n2 = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    bool init = c && (keyed ? EVP_DecryptInit_ex(c, nullptr, nullptr, nullptr, v) == 1
                            : EVP_DecryptInit_ex(c, EVP_aes_256_cbc(), nullptr, k, v) == 1);
    keyed = init;
    bool ok = init &&
              EVP_DecryptUpdate(c, reinterpret_cast<unsigned char*>(out.data()), &n1,
                                reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) == 1 &&
              EVP_DecryptFinal_ex(c, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) == 1;
    out.resize(ok ? static_cast<std::size_t>(n1 + n2) : 0);
    return ok;
}

// What libtiff said while a page was read: whether anything, and whether the first was the data's
// end (the end-of-block code or no more bits) rather than a bad code.
struct TiffLog {
    bool any = false;
    bool end = false;
};

int tiffWarning(TIFF*, void* user, const char*, const char* format, va_list args)
{
    auto* log = static_cast<TiffLog*>(user);
    if (log && !log->any) {
        char text[160];
        std::vsnprintf(text, sizeof text, format, args);
        log->any = true;
        log->end = std::strncmp(text, "Premature EO", 12) == 0;
    }
    return 1;
}

int tiffError(TIFF*, void* user, const char*, const char*, va_list)
{
    auto* log = static_cast<TiffLog*>(user);
    if (log && !log->any)
        log->any = true;
    return 1;
}

// Opens a TIFF on a copy of the descriptor, its messages going to `log` (none when null).
TIFF* openTiff(int fd, const char* mode, TiffLog* log)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, log);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, log);
    TIFF* t = TIFFFdOpenExt(::dup(fd), "page", mode, options);
    TIFFOpenOptionsFree(options);
    return t;
}

// The tags of one bilevel T.6 directory.
void setPageTags(TIFF* t, std::uint32_t width, std::uint32_t rows)
{
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
}

// Decodes T.6 page data of the given width with libtiff, row by row until its data ends: the
// page's height is its own, whatever the image header announced.
void decodePage(FaxPageRecord& page, std::uint32_t width)
{
    if (!width || page.data.empty())
        return;
    // A row takes at least one bit; a height is 16 bits in the protocol.
    const auto bound = static_cast<std::uint32_t>(std::min<std::size_t>(page.data.size() * 8, 0xFFFF));
    int fd = ::memfd_create("devsim-page", MFD_CLOEXEC);
    if (fd < 0)
        return;
    bool written = false;
    if (TIFF* w = openTiff(fd, "w", nullptr)) {
        setPageTags(w, width, bound);
        written = TIFFWriteRawStrip(w, 0, page.data.data(), static_cast<tmsize_t>(page.data.size())) >= 0;
        TIFFClose(w);
    }
    ::lseek(fd, 0, SEEK_SET);
    TiffLog log;
    if (TIFF* r = written ? openTiff(fd, "r", &log) : nullptr) {
        const std::size_t rowBytes = (width + 7) / 8;
        std::string row(rowBytes, '\0'), bitmap;
        std::uint32_t rows = 0;
        while (rows < bound && TIFFReadScanline(r, row.data(), rows, 0) >= 0 && !log.any) {
            bitmap += row;
            ++rows;
        }
        if (rows > 0 && (!log.any || log.end)) {
            page.decoded = true;
            page.bitmap = std::move(bitmap);
            page.rows = rows;
        }
        TIFFClose(r);
    }
    ::close(fd);
}

// The vertical resolution of the image header's quality code (1 normal, 2 fine, 4 superfine).
float verticalDpi(std::uint16_t quality)
{
    return quality == 4 ? 392.0f : quality == 2 ? 196.0f : 98.0f;
}

// Writes one fax's decoded pages, each as received, into a multi-page TIFF file (replaced whole).
void writeFaxFile(const std::filesystem::path& file, const FaxImageHeaderRecord& header,
                  const std::vector<const FaxPageRecord*>& pages)
{
    const std::filesystem::path partial = file.string() + ".part";
    int fd = ::open(partial.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return;
    bool ok = false;
    if (TIFF* t = openTiff(fd, "w", nullptr)) {
        ok = true;
        const auto count = static_cast<std::uint16_t>(pages.size());
        for (std::uint16_t k = 0; k < count && ok; ++k) {
            const FaxPageRecord& p = *pages[k];
            setPageTags(t, header.width, p.rows);
            TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
            TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
            TIFFSetField(t, TIFFTAG_YRESOLUTION, verticalDpi(header.quality));
            TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(t, TIFFTAG_PAGENUMBER, k, count);
            ok = TIFFWriteRawStrip(t, 0, const_cast<char*>(p.data.data()), static_cast<tmsize_t>(p.data.size())) >=
                     0 &&
                 TIFFWriteDirectory(t) == 1;
        }
        TIFFClose(t);
    }
    ::close(fd);
    std::error_code ec;
    if (ok)
        std::filesystem::rename(partial, file, ec);
    else
        std::filesystem::remove(partial, ec);
}

// The highest number of the "fax-NNNN.tif" files in a folder; 0 when there are none.
std::uint32_t highestFaxFile(const std::filesystem::path& folder)
{
    std::uint32_t highest = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != 12 || name.compare(0, 4, "fax-") != 0 || name.compare(8, 4, ".tif") != 0 ||
            name.find_first_not_of("0123456789", 4) != 8)
            continue;
        highest = std::max<std::uint32_t>(highest, static_cast<std::uint32_t>(std::stoul(name.substr(4, 4))));
    }
    return highest;
}

class FaxHandler final : public FrameHandler {
public:
    explicit FaxHandler(std::shared_ptr<FaxSim::State> s) : s_(std::move(s)) {}

    Result handle(std::string_view in, std::size_t& consumed, std::string& reply) override
    {
        if (mode_ == Mode::PlainPage)
            return plainData(in, consumed);
        if (mode_ == Mode::EncryptedPage)
            return encryptedBlock(in, consumed);
        if (in.size() < 2 || at(in, 0) != 0x1B || at(in, 1) != 0xFA)
            return Result::NotMine;
        if (in.size() < 8)
            return Result::NeedMore;
        std::uint8_t cls = at(in, 2), sub = at(in, 3);
        if (cls != 0x01 && cls != 0x03 && cls != 0x20 && cls != 0x21 && cls != 0x22)
            return Result::NotMine;
        std::uint32_t length = getU32(in, 4);
        if (length > kMaxBody) {
            fault("a frame of " + std::to_string(length) + " bytes");
            consumed = in.size();
            return Result::Handled;
        }
        if (in.size() < 8 + std::size_t(length))
            return Result::NeedMore;
        consumed = 8 + length;
        std::string_view body = in.substr(8, length);
        std::function<void()> changed;
        std::unique_lock<std::mutex> hold(s_->lock);
        switch (cls) {
        case 0x01:
            query(sub, in.substr(0, consumed), reply);
            break;
        case 0x03:
            if (sub == 0x00)
                txReport(body, reply);
            break;
        case 0x20:
            imageHeader(body);
            break;
        case 0x21:
            pageHeader(body);
            break;
        case 0x22:
            if (sub == 0x00) {
                ++s_->records.jobEnds;
                if (giveOutcomes())
                    changed = s_->outcomeChanged;
            } else if (sub == 0x01) {
                ++s_->records.cancels;
            }
            break;
        }
        hold.unlock();
        if (changed)
            changed();
        return Result::Handled;
    }

    void takeControl(Control& c) override
    {
        c.delayMs = std::max(c.delayMs, control_.delayMs);
        c.close = c.close || control_.close;
        c.reset = c.reset || control_.reset;
        c.hold = c.hold || control_.hold;
        control_ = Control();
        holding_ = false;
    }
    bool holding() const override { return holding_; }

private:
    enum class Mode { Idle, PlainPage, EncryptedPage };

    // Gives the jobs of this connection's fax their outcomes in turn, where the script has them and
    // they have none yet; true when one was given (the state is locked).
    bool giveOutcomes()
    {
        FaxScript& f = s_->script;
        if (f.outcomesInTurn.empty() || header_ < 0 || static_cast<std::size_t>(header_) >= s_->records.headers.size())
            return false;
        bool given = false;
        for (const auto& addressee : s_->records.headers[static_cast<std::size_t>(header_)].addressees)
            if (f.outcomes.emplace(addressee.first, perAttempt(f.outcomesInTurn, s_->outcomesTaken)).second)
                given = true;
        return given;
    }

    void fault(const std::string& what)
    {
        std::lock_guard<std::mutex> hold(s_->lock);
        s_->records.faults.push_back(what);
    }

    // Answers one query (the state is locked).
    void query(std::uint8_t sub, std::string_view request, std::string& reply)
    {
        FaxScript& f = s_->script;
        s_->records.queries.push_back(sub);
        std::uint32_t attempt = ++s_->attempts[sub];
        if ((sub == 0x04 || sub == 0x05) && request.size() < 256) {
            s_->records.faults.push_back("a short key or account request");
            return;
        }
        std::string r;
        switch (sub) {
        case 0x01:
            caps_ = f.caps;
            r = frame(0x02, 0x01, 0);
            r[4] = static_cast<char>(f.caps);
            break;
        case 0x02:
            r = frame(0x02, 0x02, 4);
            putU32(r, f.memory);
            break;
        case 0x03:
            r = frame(0x02, 0x03, 6);
            putU32(r, perAttempt(f.status, s_->statusTaken));
            putU16(r, f.jobIds);
            break;
        case 0x04:
            r = keyExchange(request);
            break;
        case 0x05:
            r = account(request);
            break;
        case 0x06:
            r = frame(0x02, 0x06, 247);
            putU16(r, f.timeoutSeconds);
            r.resize(255, '\0');
            break;
        default:
            return;
        }
        auto how = f.replies.find(std::uint32_t(sub) << 16 | attempt);
        if (how != f.replies.end()) {
            switch (how->second.kind) {
            case FaxReply::Kind::Late:
                control_.delayMs = how->second.delayMs;
                break;
            case FaxReply::Kind::Cut:
                r.resize(r.size() / 2);
                control_.close = true;
                break;
            case FaxReply::Kind::WrongHeader:
                r[2] = 0x04;
                break;
            case FaxReply::Kind::Silent:
                return;
            case FaxReply::Kind::Normal:
                break;
            }
        }
        reply += r;
    }

    // The TX report: the 28-byte reply header, then the items (the state is locked).
    void txReport(std::string_view body, std::string& reply)
    {
        FaxScript& f = s_->script;
        s_->records.txReportHosts.emplace_back(body.substr(0, std::min<std::size_t>(body.size(), 20)));
        std::string items;
        for (const std::string& item : f.txItems)
            items += item;
        for (const FaxImageHeaderRecord& h : s_->records.headers)
            for (const auto& [job, number] : h.addressees) {
                const auto outcome = f.outcomes.find(job);
                if (outcome != f.outcomes.end())
                    items += faxTxReportItem(job, 3, 14, 9, 30, 0, 30, 1, outcome->second.sent.value_or(h.pageCount),
                                             h.pageCount, outcome->second.result, 0, number);
            }
        std::string r = frame(0x04, 0x00, f.txLength.value_or(static_cast<std::uint32_t>(20 + items.size())));
        r.append(20, '\0');
        reply += r + items;
        if (f.txCloses)
            control_.close = true;
    }

    std::string keyExchange(std::string_view request)
    {
        FaxScript& f = s_->script;
        std::uint16_t result = perAttempt(f.keyResults, s_->keysTaken);
        std::string r = frame(0x02, 0x04, 248);
        std::string blob(240, '\0');
        haveKey_ = false;
        if (result == 0) {
            std::string_view host = request.substr(8, 240);
            std::uint32_t xl = getU32(host, 88), yl = getU32(host, 164);
            Pkey peer = xl == 20 && yl == 20 ? publicKey(std::string(host.substr(92, 20)), std::string(host.substr(168, 20)))
                                             : Pkey(nullptr, &EVP_PKEY_free);
            Pkey own(EVP_EC_gen("secp160r1"), &EVP_PKEY_free);
            std::string x, y, shared(20, '\0');
            bool ok = peer && own && coordinates(own.get(), x, y);
            if (ok) {
                EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(own.get(), nullptr);
                size_t n = shared.size();
                ok = ctx && EVP_PKEY_derive_init(ctx) > 0 && EVP_PKEY_derive_set_peer(ctx, peer.get()) > 0 &&
                     EVP_PKEY_derive(ctx, reinterpret_cast<unsigned char*>(shared.data()), &n) > 0 && n == 20;
                EVP_PKEY_CTX_free(ctx);
            }
            if (!ok) {
                s_->records.faults.push_back("the host's public key cannot be used");
                result = 1;
            } else {
                key_ = shared;
                keyed_ = false;
                for (int i = 0; i < 12; ++i)
                    key_.push_back(static_cast<char>(shared[static_cast<std::size_t>(i)] ^ f.iv[static_cast<std::size_t>(i)]));
                haveKey_ = true;
                if (f.offCurveKey) {
                    x = std::string(19, '\0') + '\x01';
                    y = std::string(19, '\0') + '\x01';
                }
                blob = keyBlob(x, y);
            }
        }
        r += blob;
        putU16(r, result);
        r.resize(256, '\0');
        return r;
    }

    // A field as the device reads it: decrypted with the agreed key when the account is encrypted.
    std::string field(std::string_view bytes, std::uint32_t announced, bool encrypted, bool& decrypted)
    {
        std::string_view taken = bytes.substr(0, std::min<std::size_t>(announced, bytes.size()));
        if (!encrypted || announced == 0)
            return std::string(taken);
        std::string plain;
        if (haveKey_ && taken.size() == announced && decrypt(ctx_.get(), keyed_, key_, s_->script.iv, taken, plain))
            return plain;
        decrypted = false;
        s_->records.faults.push_back("an account field cannot be decrypted");
        return std::string(taken);
    }

    std::string account(std::string_view request)
    {
        FaxScript& f = s_->script;
        FaxAccountRecord rec;
        rec.longForm = caps_ & 0x10;
        bool encrypted = caps_ & 0x08;
        rec.decrypted = encrypted;
        if (rec.longForm) {
            rec.userIdLength = getU32(request, 8);
            rec.passwordLength = getU32(request, 157);
            rec.userId = field(request.substr(12, 145), rec.userIdLength, encrypted, rec.decrypted);
            rec.password = field(request.substr(161, 48), rec.passwordLength, encrypted, rec.decrypted);
            rec.kind = at(request, 209);
        } else {
            rec.userIdLength = getU32(request, 8);
            rec.passwordLength = getU32(request, 44);
            rec.userId = field(request.substr(12, 32), rec.userIdLength, encrypted, rec.decrypted);
            rec.password = field(request.substr(48, 32), rec.passwordLength, encrypted, rec.decrypted);
        }
        s_->records.accounts.push_back(rec);
        const FaxAccountAnswer& a = perAttempt(f.accounts, s_->accountsTaken);
        std::string r = frame(0x02, 0x05, 248);
        putU16(r, a.result);
        putU32(r, a.quota);
        r.push_back(static_cast<char>(a.permission));
        r.resize(256, '\0');
        return r;
    }

    void imageHeader(std::string_view body)
    {
        FaxImageHeaderRecord h;
        h.length = static_cast<std::uint32_t>(body.size());
        if (body.size() < 46) {
            s_->records.faults.push_back("a short image header");
            return;
        }
        h.hostBlock = std::string(body.substr(0, 20));
        std::string_view b = body.substr(20);
        h.quality = getU16(b, 0);
        h.optionA = getU16(b, 2);
        h.optionB = getU16(b, 4);
        h.width = getU16(b, 6);
        h.pageCount = getU16(b, 10);
        h.totalSize = getU32(b, 12);
        h.height = getU16(b, 22);
        std::uint16_t n = getU16(b, 24);
        for (std::uint16_t i = 0; i < n && 26 + 25u * (i + 1) <= b.size(); ++i)
            h.addressees.emplace_back(getU16(b, 26 + 25u * i), unpackNumber(b.substr(28 + 25u * i, 23)));
        width_ = h.width;
        s_->records.headers.push_back(h);
        header_ = static_cast<int>(s_->records.headers.size() - 1);
    }

    void pageHeader(std::string_view body)
    {
        if (body.size() < 6) {
            s_->records.faults.push_back("a short page header");
            return;
        }
        FaxPageRecord p;
        p.number = getU16(body, 0);
        p.announced = getU32(body, 2);
        p.encrypted = caps_ & 0x02;
        p.fax = header_;
        p.data.reserve(std::min<std::uint32_t>(p.announced, kMaxBody)); // one allocation a page
        remaining_ = p.announced;
        const std::uint16_t number = p.number;
        mode_ = p.encrypted ? Mode::EncryptedPage : Mode::PlainPage;
        // Moved, so the record keeps the room reserved (a copy would not).
        s_->records.pages.push_back(std::move(p));
        page_ = s_->records.pages.size() - 1;
        if (const auto& at = s_->script.pauseAt; at && at->first == number && !s_->paused) {
            s_->paused = true;
            control_.delayMs = at->second;
            control_.hold = holding_ = true;
        }
        if (remaining_ == 0)
            endPage();
    }

    // Ends the page (the state is locked).
    void endPage()
    {
        FaxPageRecord& p = s_->records.pages[page_];
        p.complete = true;
        s_->undecoded.emplace_back(page_, width_);
        mode_ = Mode::Idle;
        s_->writeFax(p.fax);
    }

    // Checks whether the script resets the connection now (the state is locked).
    void maybeReset(const FaxPageRecord& p)
    {
        const auto& at = s_->script.resetAt;
        if (at && at->first == p.number && p.data.size() >= at->second)
            control_.reset = true;
    }

    Result plainData(std::string_view in, std::size_t& consumed)
    {
        std::lock_guard<std::mutex> hold(s_->lock);
        FaxPageRecord& p = s_->records.pages[page_];
        std::size_t n = std::min<std::size_t>(in.size(), remaining_);
        p.data.append(in.substr(0, n));
        remaining_ -= static_cast<std::uint32_t>(n);
        consumed = n;
        maybeReset(p);
        if (remaining_ == 0)
            endPage();
        return Result::Handled;
    }

    Result encryptedBlock(std::string_view in, std::size_t& consumed)
    {
        if (in.size() < 16)
            return Result::NeedMore;
        std::uint32_t length = getU32(in, 2);
        std::lock_guard<std::mutex> hold(s_->lock);
        if (at(in, 0) != 0xFA || at(in, 1) != 0xEC || length == 0 || length > 1024 || 16 + length > remaining_) {
            s_->records.faults.push_back("a bad encrypted block header");
            mode_ = Mode::Idle;
            consumed = in.size();
            return Result::Handled;
        }
        if (in.size() < 16 + std::size_t(length))
            return Result::NeedMore;
        consumed = 16 + length;
        FaxPageRecord& p = s_->records.pages[page_];
        p.blockLengths.push_back(length);
        if (!haveKey_ || !decrypt(ctx_.get(), keyed_, key_, s_->script.iv, in.substr(16, length), plain_))
            s_->records.faults.push_back("a page block cannot be decrypted");
        p.data += plain_;
        remaining_ -= 16 + length;
        maybeReset(p);
        if (remaining_ == 0)
            endPage();
        return Result::Handled;
    }

    std::shared_ptr<FaxSim::State> s_;
    Mode mode_ = Mode::Idle;
    std::uint8_t caps_ = 0;
    std::size_t page_ = 0;
    std::uint32_t remaining_ = 0;
    std::uint32_t width_ = 0;
    int header_ = -1; // the index in the records of this connection's last image header
    bool haveKey_ = false;
    bool keyed_ = false; // the context holds key_
    std::string key_;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx_{EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free};
    std::string plain_; // one block's plain bytes
    Control control_;
    bool holding_ = false; // the page header just taken holds back what follows
};

} // namespace

std::string faxTxReportItem(std::uint16_t job, std::uint8_t month, std::uint8_t day, std::uint8_t hour,
                            std::uint8_t minute, std::uint8_t minutes, std::uint8_t seconds, std::uint8_t kind,
                            std::uint16_t sent, std::uint16_t total, std::uint8_t result, std::uint8_t form,
                            const std::string& number)
{
    std::string digits;
    if (form == 0) {
        static const std::string alphabet = "0123456789*# -+";
        std::vector<int> codes;
        for (char c : number) {
            std::size_t at = alphabet.find(c);
            codes.push_back(at == std::string::npos ? 15 : static_cast<int>(at));
        }
        if (codes.size() % 2)
            codes.push_back(15);
        for (std::size_t i = 0; i < codes.size(); i += 2)
            digits.push_back(static_cast<char>(codes[i] << 4 | codes[i + 1]));
    } else if (form == 1) {
        digits = number;
    }
    std::string item;
    item.push_back(static_cast<char>(16 + digits.size() - 1));
    putU16(item, job);
    for (std::uint8_t b : {month, day, hour, minute, minutes, seconds, kind})
        item.push_back(static_cast<char>(b));
    putU16(item, sent);
    putU16(item, total);
    item.push_back(static_cast<char>(result));
    item.push_back(static_cast<char>(form));
    return item + digits;
}

std::optional<std::uint8_t> faxResultCode(const std::string& name)
{
    static const std::pair<const char*, std::uint8_t> names[] = {
        {"sent", 0},     {"noanswer", 1},    {"lineerror", 7}, {"busy", 10},
        {"stopped", 13}, {"memoryfull", 14}, {"refused", 39},  {"failed", 2},
    };
    for (const auto& [n, code] : names)
        if (name == n)
            return code;
    if (name.empty() || name.size() > 3 || name.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int code = std::stoi(name);
    return code <= 127 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(code)) : std::nullopt;
}

FaxSim::FaxSim(FaxScript script) : state_(std::make_shared<State>())
{
    state_->script = std::move(script);
    if (state_->script.iv.size() != 32)
        state_->script.iv.resize(32, '\0');
}

FaxSim::~FaxSim() = default;

std::unique_ptr<FrameHandler> FaxSim::makeHandler()
{
    return std::make_unique<FaxHandler>(state_);
}

void FaxSim::script(const std::function<void(FaxScript&)>& change)
{
    std::lock_guard<std::mutex> hold(state_->lock);
    change(state_->script);
    // A script changed with a pause set takes the pause once more.
    if (state_->script.pauseAt)
        state_->paused = false;
    state_->script.iv.resize(32, '\0');
    if (state_->script.status.empty())
        state_->script.status = {1};
    if (state_->script.keyResults.empty())
        state_->script.keyResults = {0};
    if (state_->script.accounts.empty())
        state_->script.accounts = {FaxAccountAnswer{}};
}

template <typename Each>
void FaxSim::State::eachOutcome(Each each) const
{
    for (const FaxImageHeaderRecord& h : records.headers)
        for (const auto& addressee : h.addressees) {
            const auto outcome = script.outcomes.find(addressee.first);
            if (outcome != script.outcomes.end())
                each(h, addressee.first,
                     static_cast<char>(outcome->second.result | (outcome->second.completed ? 0 : 0x80)));
        }
}

void FaxSim::State::decodeEnded()
{
    for (const auto& [page, width] : undecoded)
        if (page < records.pages.size())
            decodePage(records.pages[page], width);
    undecoded.clear();
}

void FaxSim::State::writeFax(int index)
{
    if (folder.empty() || index < 0 || static_cast<std::size_t>(index) >= records.headers.size())
        return;
    decodeEnded();
    std::vector<const FaxPageRecord*> pages;
    for (const FaxPageRecord& p : records.pages)
        if (p.fax == index && p.decoded)
            pages.push_back(&p);
    char name[16];
    std::snprintf(name, sizeof name, "fax-%04u.tif", filesBefore + static_cast<std::uint32_t>(index) + 1);
    writeFaxFile(folder / name, records.headers[static_cast<std::size_t>(index)], pages);
}

std::string FaxSim::notifyTable() const
{
    std::lock_guard<std::mutex> hold(state_->lock);
    std::string table;
    state_->eachOutcome([&](const FaxImageHeaderRecord& h, std::uint16_t job, char status) {
        table += h.hostBlock.substr(0, 4);
        table.append(2, '\0');
        putU16(table, job);
        table.push_back(status);
    });
    return table;
}

std::string FaxSim::usbNotifyTable() const
{
    std::lock_guard<std::mutex> hold(state_->lock);
    std::string table;
    state_->eachOutcome([&](const FaxImageHeaderRecord&, std::uint16_t job, char status) {
        putU16(table, job);
        table.push_back(status);
    });
    return table;
}

bool FaxSim::keepsNotifyTables() const
{
    std::lock_guard<std::mutex> hold(state_->lock);
    return !state_->script.outcomesInTurn.empty() && !state_->script.notifyTable;
}

void FaxSim::onOutcome(std::function<void()> changed)
{
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->outcomeChanged = std::move(changed);
}

void FaxSim::setRecordFolder(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->folder = folder;
    if (!folder.empty()) {
        std::filesystem::create_directories(folder);
        state_->filesBefore = highestFaxFile(folder);
    }
}

FaxRecords FaxSim::records() const
{
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->decodeEnded();
    return state_->records;
}

void FaxSim::clearRecords()
{
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->filesBefore += static_cast<std::uint32_t>(state_->records.headers.size());
    state_->records = FaxRecords();
    state_->undecoded.clear();
    state_->attempts.clear();
    state_->statusTaken = state_->keysTaken = state_->accountsTaken = state_->outcomesTaken = 0;
}

} // namespace devsim
