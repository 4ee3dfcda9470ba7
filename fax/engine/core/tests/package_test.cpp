// The fax package: its state word and call errors, record streams, print-job files, resend arrays,
// the engine's notifications as events, the class in the library, and one fax from a print-job file
// to the simulated device and back through both journals.
#include "CFaxCore.h"
#include "CFaxPackage.h"
#include "EventSink.h"
#include "FaxPage.h"
#include "Image.h"
#include "PrintJobScan.h"
#include "fax_device.h"

#include "devsim/snmp_agent.h"
#include "fax/SFaxReports.h"

#include "plat/com_registration.h"
#include "plat/folders.h"
#include "plat/library.h"
#include "plat/path.h"
#include "plat/text.h"
#include "plat/trace.h"
#include "qvrtest/fakeclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

using faxtest::FaxDevice;
using faxtest::GreyBlock;
using scanframe::test::EventSink;
namespace fs = std::filesystem;

namespace {

ComPtr<CFaxPackage> NewPackage()
{
    return plat::com::makeObject<CFaxPackage>();
}

// A sink advised on the package's events.
ComPtr<EventSink> Advise(CFaxPackage& package)
{
    auto sink = plat::com::makeObject<EventSink>(DIID__IFaxPackageEvents);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(package.FindConnectionPoint(DIID__IFaxPackageEvents, point.put()), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(sink.get(), &cookie), S_OK);
    return sink;
}

std::size_t Count(const plat::TraceCapture& trace, const std::string& text)
{
    std::size_t n = 0;
    for (const std::string& line : trace.lines())
        n += line.find(text) != std::string::npos;
    return n;
}

// A print-job file of its bytes.
fs::path PrintJobFile(const std::string& name, const std::string& bytes)
{
    const fs::path file = plat::tempDir() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

// The bytes of page blocks, with the bytes of `between` before each.
std::string Blocks(const std::vector<GreyBlock>& blocks, const std::string& between = "xyz")
{
    std::string out;
    for (const GreyBlock& b : blocks) {
        out += between;
        out.append(reinterpret_cast<const char*>(&b.header), sizeof b.header);
        out.append(reinterpret_cast<const char*>(b.pixels.data()), b.pixels.size());
    }
    return out;
}

std::string U32(std::uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// The call of a sink as its arguments in declaration order.
std::vector<LONG> Args(const EventSink::Call& call)
{
    std::vector<LONG> out;
    for (auto it = call.args.rbegin(); it != call.args.rend(); ++it)
        out.push_back(it->lVal);
    return out;
}

} // namespace

// A new package refuses StartSending with the two call-error lines that apply; EnableDebugTrace
// writes its line once on a change and twice when it stays on; after SelectFax, even a failed one,
// the checks pass.
TEST(FaxPackage, StateWordAndCallErrors)
{
    plat::TraceCapture trace;
    auto package = NewPackage();
    EXPECT_EQ(package->EnableDebugTrace(0), S_OK);
    EXPECT_EQ(Count(trace, "DebugTrace has been"), 0u);
    EXPECT_EQ(package->EnableDebugTrace(1), S_OK);
    EXPECT_EQ(Count(trace, "DebugTrace has been ENABLED"), 1u);
    EXPECT_EQ(package->EnableDebugTrace(1), S_OK);
    EXPECT_EQ(Count(trace, "DebugTrace has been ENABLED"), 3u);
    EXPECT_EQ(package->StartSending(0), E_FAIL);
    EXPECT_EQ(Count(trace, "CFaxPackage call error: "), 2u);
    EXPECT_TRUE(trace.contains(
        "CFaxPackage call error: Fax pages are not ready. Has printing finished successfully?"));
    EXPECT_TRUE(trace.contains(
        "CFaxPackage call error: No recipients have been specified for fax message. Use AddRecipients(...)"));
    EXPECT_EQ(package->AddFile(BSTR(L"x.prn")), E_NOTIMPL);
    EXPECT_EQ(package->StartPrinting(), E_NOTIMPL);
    EXPECT_EQ(package->StateWord(), 0u);
    EXPECT_EQ(package->SelectFax(4242), E_FE_RECORD_NOT_FOUND);
    EXPECT_EQ(package->StateWord(), 12u);
    trace.clear();
    auto sink = Advise(*package);
    EXPECT_EQ(package->StartSending(1), S_OK);
    EXPECT_EQ(Count(trace, "CFaxPackage call error: "), 0u);
    ASSERT_TRUE(sink->waitFor(3, 1, 10000));
    EXPECT_EQ(Args(sink->calls(3)[0]), std::vector<LONG>{E_FE_INVALID_FAX_NUMBER}) << "the engine had none";
    EXPECT_EQ(package->StateWord() & CFaxPackage::kBusy, 0u);
    EXPECT_FALSE(trace.contains("pw-secret"));
    package->SetCredentials(BSTR(L"ann"), BSTR(L"pw-secret"));
    EXPECT_TRUE(trace.contains("CFaxPackage::SetCredentials(bstrName=ann)"));
    EXPECT_FALSE(trace.contains("pw-secret"));
    std::vector<BSTR> many(16, BSTR(L"0123"));
    for (const BSTR& number : many)
        ASSERT_EQ(package->AddRecipient(BSTR(L"n"), number), S_OK);
    EXPECT_EQ(package->StartSending(0), E_FAIL) << "at most 15 recipients";
    EXPECT_TRUE(trace.contains("More than 15 recipients"));
}

// While busy a send's context cannot change, and SelectFax and DestroySelectedFax leave the state
// word as it is (busy stays, so no second send is taken); a null resend array is refused even then.
TEST(FaxPackage, BusyRefusesContextChanges)
{
    qvrtest::ScopedFakeClock clock;
    auto package = NewPackage();
    auto sink = Advise(*package);
    ULONG fax = 0;
    const fs::path job = PrintJobFile("busy.prn", Blocks({GreyBlock(300, 400)}));
    ASSERT_EQ(package->ProcessPrintJobFile(BSTR(plat::toWide(job)), &fax), S_OK);
    ASSERT_EQ(package->SelectFax(fax), S_OK);
    ASSERT_EQ(package->AddRecipient(BSTR(L"n"), BSTR(L"0123")), S_OK);
    qvrtest::LoopbackAddress nobody;
    ASSERT_EQ(package->SelectDevice(BSTR(plat::fromUtf8(nobody.ip()))), S_OK);
    // The send waits for its fax while another engine holds it.
    auto other = plat::com::makeObject<CFaxCore>();
    ASSERT_EQ(other->LockFaxStorage(fax, 0), S_OK);
    ASSERT_EQ(package->StartSending(0), S_OK);
    EXPECT_EQ(package->StateWord(), 13u);
    EXPECT_EQ(package->SelectFax(fax), E_FAIL);
    EXPECT_EQ(package->DestroySelectedFax(), E_FAIL);
    EXPECT_EQ(package->StateWord(), 13u) << "still busy";
    EXPECT_EQ(package->StartSending(0), E_FAIL);
    EXPECT_EQ(package->AddRecipient(BSTR(L"n"), BSTR(L"4567")), E_FAIL);
    EXPECT_EQ(package->SelectDevice(BSTR(L"x")), E_FAIL);
    EXPECT_EQ(package->StartResending(nullptr), E_INVALIDARG);
    SAFEARRAY ids(VT_UI4, 1);
    EXPECT_EQ(package->StartResending(&ids), E_FAIL);
    ASSERT_EQ(other->UnlockFaxStorage(fax), S_OK);
    ASSERT_TRUE(sink->waitFor(3, 1, 30000));
    EXPECT_EQ(Args(sink->calls(3)[0]), std::vector<LONG>{E_FE_DEVICE_IO_ERROR});
    EXPECT_EQ(package->StateWord(), 12u);
}

// Streams of records: a size above the record is refused, a shorter one is the record's start with
// its size; a stream whose size field is not what it holds is refused and stores nothing.
TEST(FaxPackage, RecordStreams)
{
    auto package = NewPackage();
    ULONG fax = 0;
    ASSERT_EQ(package->CreateEmptyFaxRecord(&fax), S_OK);
    ComPtr<IStream> stream;
    EXPECT_EQ(package->GetFaxRecord(fax, stream.put(), 6000), E_INVALIDARG);
    EXPECT_FALSE(stream);
    ASSERT_EQ(package->GetFaxRecord(fax, stream.put(), 3616), S_OK);
    std::vector<std::uint8_t> bytes(4000, 0xEE);
    ULONG read = 0;
    ASSERT_EQ(stream->Read(bytes.data(), 4000, &read), S_OK);
    EXPECT_EQ(read, 3616u);
    std::uint32_t size = 0, id = 0;
    std::memcpy(&size, bytes.data(), 4);
    std::memcpy(&id, bytes.data() + 4, 4);
    EXPECT_EQ(size, 3616u);
    EXPECT_EQ(id, fax);

    FaxRecord record{};
    record.head.RecordSize = FAX_RECORD_SIZE;
    record.State = 9;
    ComPtr<IStream> shortStream;
    ASSERT_EQ(plat::com::createMemoryStream(&record, 100, shortStream.put()), S_OK);
    EXPECT_EQ(package->SetFaxRecord(fax, shortStream.get(), FAX_RECORD_SIZE), E_INVALIDARG);
    ComPtr<IStream> check;
    ASSERT_EQ(package->GetFaxRecord(fax, check.put(), FAX_RECORD_SIZE), S_OK);
    FaxRecord back{};
    check->Read(&back, sizeof back, &read);
    EXPECT_EQ(back.State, 0) << "nothing was stored";
    ComPtr<IStream> whole;
    record.head.ID = fax;
    ASSERT_EQ(plat::com::createMemoryStream(&record, sizeof record, whole.put()), S_OK);
    EXPECT_EQ(package->SetFaxRecord(fax, whole.get(), FAX_RECORD_SIZE), S_OK);
    ASSERT_EQ(package->GetFaxRecord(fax, check.put(), FAX_RECORD_SIZE), S_OK);
    check->Read(&back, sizeof back, &read);
    EXPECT_EQ(back.State, 9);
    EXPECT_EQ(package->LockStorage(0, 0), S_OK);
    EXPECT_EQ(package->UnlockFaxStorage(0), S_OK) << "LockStorage is the fax storage's";
}

// Through IDispatch, a call that makes or finds a record answers the id it set, in every compiler.
TEST(FaxPackage, DispatchedCallsAnswerTheirId)
{
    auto package = NewPackage();
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    plat::com::Variant made;
    ASSERT_EQ(package->Invoke(0x60020000, IID_NULL, 0, DISPATCH_METHOD, &none, &made, nullptr, nullptr), S_OK);
    EXPECT_EQ(made.vt, VT_UI4);
    EXPECT_NE(made.ulVal, 0u);
    plat::com::Variant first;
    ASSERT_EQ(package->Invoke(0x60020002, IID_NULL, 0, DISPATCH_METHOD, &none, &first, nullptr, nullptr), S_OK);
    EXPECT_EQ(first.ulVal, made.ulVal);
}

// Print-job files: their pages found among other bytes, OnProgress for each; no marker, a failure
// marker after a page, a last page running past the end, a marker in 10 bytes, a missing and an
// empty file.
TEST(FaxPackage, PrintJobFiles)
{
    auto package = NewPackage();
    auto sink = Advise(*package);
    ULONG id = 0;
    const fs::path good =
        PrintJobFile("good.prn", Blocks({GreyBlock(300, 400), GreyBlock(400, 300)}) + "tail");
    ASSERT_EQ(package->ProcessPrintJobFile(BSTR(plat::toWide(good)), &id), S_OK);
    EXPECT_NE(id, 0u);
    const std::vector<EventSink::Call> progress = sink->calls(1);
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(Args(progress[2]), (std::vector<LONG>{FN_PAGE_CONVERTED, 2, 2}));

    const std::string page = Blocks({GreyBlock(300, 400)}, "");
    const std::string cut = page.substr(0, page.size() - 1);
    const struct {
        const char* name;
        std::string bytes;
        HRESULT hr;
    } cases[] = {
        {"plain.prn", "no pages at all here", E_FE_EMPTYFAX},
        {"failed.prn", page + U32(kPrintJobFailureMarker), E_FAIL},
        {"failedfirst.prn", U32(kPrintJobFailureMarker) + page, E_FE_EMPTYFAX},
        {"cut.prn", page + cut, E_FE_DATA_DAMAGED},
        {"ten.prn", U32(kPageBlockMagic) + std::string(6, '\0'), E_FE_EMPTYFAX},
        {"empty.prn", "", HRESULT_FROM_WIN32(1006)},
    };
    for (const auto& c : cases) {
        ULONG none = 77;
        EXPECT_EQ(package->ProcessPrintJobFile(BSTR(plat::toWide(PrintJobFile(c.name, c.bytes))), &none),
                  c.hr)
            << c.name;
        EXPECT_EQ(none, 77u) << c.name;
    }
    EXPECT_EQ(package->ProcessPrintJobFile(BSTR(plat::toWide(plat::tempDir() / "gone.prn")), &id),
              E_UNEXPECTED);
}

// Resend arrays: VT_I4 elements and a negative lower bound give no identifiers; the callback's
// messages as events, "Sent" ending busy, an unknown one nothing.
TEST(FaxPackage, ResendArraysAndCallbacks)
{
    auto package = NewPackage();
    SAFEARRAY signedIds(VT_I4, 2);
    EXPECT_EQ(package->StartResending(&signedIds), E_INVALIDARG);
    SAFEARRAY below(VT_UI4, 2, -1);
    EXPECT_EQ(package->StartResending(&below), E_INVALIDARG);
    EXPECT_EQ(package->StateWord(), 0u);

    auto sink = Advise(*package);
    EXPECT_EQ(package->Callback(1, 2, 0x00050003), S_OK);
    ASSERT_EQ(sink->calls(1).size(), 1u);
    EXPECT_EQ(Args(sink->calls(1)[0]), (std::vector<LONG>{2, 3, 5}));
    EXPECT_EQ(package->Callback(2, S_FE_FINISHED, 0), S_OK);
    ASSERT_EQ(sink->calls(3).size(), 1u);
    EXPECT_EQ(Args(sink->calls(3)[0]), std::vector<LONG>{S_FE_FINISHED});
    EXPECT_EQ(package->Callback(7, 0, 0), S_OK);
    EXPECT_EQ(sink->calls(1).size() + sink->calls(3).size(), 2u);
}

// The class comes from the library's factory with the identities it answers; no aggregation.
TEST(FaxPackage, ClassInTheLibrary)
{
    plat::SharedLibrary lib;
    ASSERT_TRUE(lib.load(QVR_FAXCORE)) << lib.error();
    auto getClassObject = lib.function<DllGetClassObjectFunction>("DllGetClassObject");
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(CLSID_FaxPackage, IClassFactory::iid, factory.putVoid()), S_OK);
    ComPtr<IFaxPackage4> package;
    ASSERT_EQ(factory->CreateInstance(nullptr, IFaxPackage4::iid, package.putVoid()), S_OK);
    for (const IID& iid : {IFaxPackage::iid, IFaxPackage2::iid, IFaxPackage3::iid, ICommunity::iid,
                           IConnectionPointContainer::iid}) {
        ComPtr<IUnknown> p;
        EXPECT_EQ(package->QueryInterface(iid, p.putVoid()), S_OK);
    }
    for (const IID& iid : {IDispatch::iid, IFaxPackageCallback::iid, IFaxCore::iid}) {
        ComPtr<IUnknown> p;
        EXPECT_EQ(package->QueryInterface(iid, p.putVoid()), E_NOINTERFACE);
    }
    ComPtr<IFaxPackage> other;
    EXPECT_EQ(factory->CreateInstance(package.get(), IFaxPackage::iid, other.putVoid()),
              CLASS_E_NOAGGREGATION);
    ULONG id = 0;
    EXPECT_EQ(package->CreateEmptyFaxRecord(&id), S_OK);
    package.reset();
    factory.reset();
}

// One fax: a print-job file of a ramp, bars and a landscape page, two recipients, StartSending:
// OnSendingFinished(S_FE_FINISHED), the device decodes the engine's 1-bit pages, and both journals
// bring the device's outcomes into the job records (a job the notify table lists in progress stays
// so whatever the TX report tells).
TEST(FaxPackage, PrintJobToDeviceAndBackThroughTheJournals)
{
    qvrtest::ScopedFakeClock clock;
    FaxDevice device({}, faxtest::kFax3DeviceId, true);
    auto package = NewPackage();
    auto sink = Advise(*package);
    GreyBlock ramp(1678, 2292), bars(1678, 2292), landscape(2292, 1678);
    for (std::uint32_t y = 0; y < 2292; ++y)
        for (std::uint32_t x = 0; x < 1678; ++x) {
            ramp.pixels[y * 1680 + x] = static_cast<std::uint8_t>(x * 255 / 1677);
            bars.pixels[y * 1680 + x] = (x / 100) % 2 ? 0 : 255;
        }
    const fs::path file = PrintJobFile("fax.prn", Blocks({ramp, bars, landscape}));
    ULONG fax = 0;
    ASSERT_EQ(package->ProcessPrintJobFile(BSTR(plat::toWide(file)), &fax), S_OK);
    ASSERT_EQ(package->SelectFax(fax), S_OK);
    ASSERT_EQ(package->SelectDevice(BSTR(plat::fromUtf8(device.ip()))), S_OK);
    ASSERT_EQ(package->AddRecipient(BSTR(L"Ann"), BSTR(L"0123 456")), S_OK);
    ASSERT_EQ(package->AddRecipient(BSTR(L"Bob"), BSTR(L"789")), S_OK);
    ASSERT_EQ(package->StartSending(1), S_OK);
    ASSERT_TRUE(sink->waitFor(3, 1, 60000));
    EXPECT_EQ(Args(sink->calls(3)[0]), std::vector<LONG>{S_FE_FINISHED});

    const devsim::FaxRecords r = device.settle([](const auto& r) { return r.jobEnds == 1; });
    ASSERT_EQ(r.headers.size(), 1u);
    ASSERT_EQ(r.pages.size(), 3u);
    ComPtr<IStream> stream;
    ASSERT_EQ(package->GetFaxRecord(fax, stream.put(), FAX_RECORD_SIZE), S_OK);
    FaxRecord record{};
    ULONG read = 0;
    stream->Read(&record, sizeof record, &read);
    std::size_t n = 0;
    while (record.ImageFile[n])
        ++n;
    auto image = Image::FromFile(plat::toPath(plat::fromUtf16(std::u16string_view(record.ImageFile, n))));
    ASSERT_TRUE(image);
    for (std::uint32_t k = 0; k < 3; ++k) {
        std::unique_ptr<Bitmap> page;
        ASSERT_EQ(image->LoadFrame(k, page), S_OK);
        auto mono = ConvertToHalftone(*ScaleToFaxPage(*page, true, 1728));
        std::string expected;
        for (std::uint32_t y = 0; y < r.pages[k].rows; ++y)
            for (std::uint32_t i = 0; i < 216; ++i)
                expected += static_cast<char>(~mono->Pixels()[y * mono->Stride() + i]);
        EXPECT_TRUE(r.pages[k].decoded) << k;
        EXPECT_EQ(r.pages[k].rows, 2292u) << k;
        EXPECT_TRUE(expected == r.pages[k].bitmap) << "page " << k;
    }

    const std::uint16_t ann = r.headers[0].addressees[0].first, bob = r.headers[0].addressees[1].first;
    device.sim->fax()->script([&](devsim::FaxScript& f) {
        f.outcomes[ann] = {0, true, {}};
        f.outcomes[bob] = {1, false, std::uint16_t(1)};
    });
    device.sim->snmpResponder()->set({plat::toUtf8(VeltorFramework::FaxSDK::kNotifyTableOid), "hex",
                                      faxtest::Hex(device.sim->fax()->notifyTable())});
    SAFEARRAY* pairs = nullptr;
    ASSERT_EQ(package->QueryJournalFast(BSTR(plat::fromUtf8(device.ip())), &pairs), S_OK);
    ASSERT_NE(pairs, nullptr);
    std::unique_ptr<SAFEARRAY> fast(pairs);
    ASSERT_EQ(fast->size(), 4u);
    std::vector<ULONG> values;
    for (const auto& v : fast->items())
        values.push_back(v.ulVal);
    EXPECT_EQ(values[1], 24u);
    EXPECT_EQ(values[3], 28u | 0x100u);
    std::vector<ULONG> jobs;
    ULONG job = 0;
    for (HRESULT hr = package->GetFirstJobID(&job); hr == S_OK; hr = package->GetNextJobID(job, &job))
        jobs.push_back(job);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ((std::vector<ULONG>{values[0], values[2]}), jobs);

    pairs = nullptr;
    ASSERT_EQ(package->QueryJournalSlow(BSTR(), &pairs), S_OK);
    std::unique_ptr<SAFEARRAY> slow(pairs);
    ASSERT_EQ(slow->size(), 4u);
    EXPECT_EQ(slow->items()[1].ulVal, 24u);
    EXPECT_EQ(slow->items()[3].ulVal, 28u | 0x100u) << "the notify table still lists it in progress";
    ComPtr<IStream> jobStream;
    ASSERT_EQ(package->GetJobRecord(jobs[1], jobStream.put(), JOB_RECORD_SIZE), S_OK);
    JobRecord bobJob{};
    jobStream->Read(&bobJob, sizeof bobJob, &read);
    EXPECT_EQ(bobJob.JobState, JS_NO_ANSWER | JS_NOT_COMPLETED);
    EXPECT_EQ(bobJob.SentPages, 1);
    EXPECT_EQ(bobJob.TotalPages, 3);
    EXPECT_EQ(bobJob.ErrorCode, 1);
}
