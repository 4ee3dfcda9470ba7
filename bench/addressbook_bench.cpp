// Importing a user-based address-book CSV file of 10,000 individuals into the book, next to libcsv
// parsing the same text into fields.
// Measured (release, on a shared 15-core machine): 2.3x-3.4x (four runs; 83 M instructions against
// 36 M under callgrind) while the name check looked up the locale's character classes for every
// character; 1.5x-2.1x (58 M instructions) with the classes looked up once and ASCII decided
// without them (two runs). The import's CSV reading then kept every row's fields at once (8 MB of
// rows made and freed per import) and its checks narrowed and widened each text to see it fit: 2.9x
// in time though 1.5x in instructions, 7.7x once every field was checked so. Now the rows are read one
// at a time into the same fields, plain runs of text copied at once, ASCII text fits and is stored
// without conversions and the speed numbers taken are flags (release, shared machine at load 36,
// three runs of three on four cores): 7.9-8.4 ms against libcsv's 3.0-3.4 ms (2.45-2.8x), once 3.4x in
// three more runs at load 16-25. An entry's store then cleared each field and wrote its text over the
// cleared bytes, which it now does in one pass (load 28-30, four runs of five): 7.1-11.9 ms against
// 2.9-5.9 ms (2.0-2.5x). Zeroing the 6 MB of records before the import is most of what is left.
// Measured apart, one after the other, the ratio then moved with the process (2.6-4.5x at load 1-7:
// the import at 7-9 ms or at 11-15 ms by the run, the same profile in both, libcsv at 2.9-6 ms).
// Side by side in one iteration (BM_ImportBesideLibcsv), both meeting the same moment of the
// machine: 2.2-2.5x in six runs at load 1-8, and 2.2-2.35x (six runs, load 1) once the section
// headers were told apart by their length before their bytes.
#include "UIManager.h"
#include "addressbook/AddressBookCsv.h"
#include "addressbook/AddressBookTransfer.h"
#include "common/DeviceData.h"
#include "goal.h"

#include "bench_home.h"

#include <benchmark/benchmark.h>
#include <csv.h>

#include <chrono>
#include <string>

namespace {

constexpr int kIndividuals = 10000;

// The CSV text: the model line, the individual section and a fax-group section.
const std::string& csvText()
{
    static const std::string text = [] {
        std::string t =
            "QVR T100" + std::string(24, ',') + "\r\n" + std::string(24, ',') + "\r\n" +
            "Speed No,User Name,Fax,Email,SMB Address,SMB Port,SMB Anonymous,SMB ID,SMB Password,"
            "SMB Domain,SMB Shared Folder,SMB File Prefix,SMB Filing Policy,SMB Folder Policy,"
            "SMB Folder Date,FTP Address,FTP Port,FTP Anonymous,FTP ID,FTP Password,FTP Shared Folder,"
            "FTP File Prefix,FTP Filing Policy,FTP Folder Policy,FTP Folder Date\r\n";
        for (int i = 1; i <= kIndividuals; ++i)
            t += std::to_string(i) + ",Person " + std::to_string(i) + ",0123-" + std::to_string(i) +
                 ",person" + std::to_string(i) + "@example.com,,0,0,,,,,,0,0,0,,0,0,,,,,0,0,0\r\n";
        t += std::string(24, ',') + "\r\nFax Group Speed No,Group Name,Individual Speed No" +
             std::string(22, ',') + "\r\n1,Team,1;2;3" + std::string(22, ',') + "\r\n";
        return t;
    }();
    return text;
}

// A user-based book of 10,000 individuals and 10 fax groups.
AddressBookTransfer book()
{
    AddressBookTransfer b;
    b.bookKind = 1;
    UserBookLayout& l = b.userBook;
    l.individualCount = kIndividuals;
    l.faxGroupCount = 10;
    l.totalEntries = kIndividuals + 10;
    l.nameSize = 24;
    l.numberSize = 40;
    l.emailSize = 512;
    b.uiManager = UIManager::Instance();
    return b;
}

void selectDevice()
{
    static bool done = [] {
        qvrbench::useTemporaryHome();
        DeviceData d;
        d.uniqueid = 1;
        d.modelname = L"QVR T100";
        UIManager::Instance()->SetSelectedDevice(d);
        return true;
    }();
    (void)done;
}

void BM_ImportUserCsv(benchmark::State& state)
{
    selectDevice();
    AddressBookTransfer b = book();
    for (auto _ : state) {
        b.ResetUserRecords();
        std::wstring report;
        bool ok = AddressBookCsv::ImportText(b, csvText(), report);
        benchmark::DoNotOptimize(ok);
        if (!ok)
            state.SkipWithError("the import refused the file");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * csvText().size()));
}
BENCHMARK(BM_ImportUserCsv)->Unit(benchmark::kMillisecond);

// libcsv's fields of the text, counted.
std::size_t libcsvFields()
{
    csv_parser p;
    csv_init(&p, CSV_APPEND_NULL);
    std::size_t fields = 0;
    auto field = [](void*, size_t, void* data) { ++*static_cast<std::size_t*>(data); };
    csv_parse(&p, csvText().data(), csvText().size(), field, nullptr, &fields);
    csv_fini(&p, field, nullptr, &fields);
    csv_free(&p);
    return fields;
}

void BM_LibcsvParse(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(libcsvFields());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * csvText().size()));
}
BENCHMARK(BM_LibcsvParse)->Unit(benchmark::kMillisecond);

// The import and libcsv's parse one after the other in every iteration, so both meet the same
// moment of a shared machine; x_libcsv is the import's time over the parse's (the time shown is both).
void BM_ImportBesideLibcsv(benchmark::State& state)
{
    selectDevice();
    AddressBookTransfer b = book();
    std::chrono::duration<double> import{}, parse{};
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        b.ResetUserRecords();
        std::wstring report;
        const bool ok = AddressBookCsv::ImportText(b, csvText(), report);
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(libcsvFields());
        parse += std::chrono::steady_clock::now() - middle;
        import += middle - begin;
        if (!ok)
            state.SkipWithError("the import refused the file");
    }
    if (parse.count() > 0)
        state.counters["x_libcsv"] = import.count() / parse.count();
}
BENCHMARK(BM_ImportBesideLibcsv)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return qvrbench::runWithGoals(
        argc, argv, {}, {{"BM_ImportBesideLibcsv", "libcsv", qvrbench::Goal::TimeWithin, 3, "x_libcsv"}});
}
