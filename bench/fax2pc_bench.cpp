// A 100-page group 4 fax through the fax-to-PC processor's received-fax step (page list, PDF of
// CCITT images, the move to the save folder), next to tiff2pdf of the same pages as one
// multi-page TIFF.
// Measured (release, shared 15-core machine at load 13-27, medians of five, three runs each):
// 24.3-26.0 ms against tiff2pdf's 16.1-17.6 ms (1.48-1.56x), the step's CPU 17-19 ms; before,
// with the conversion library loaded and unloaded for every fax (a tenth of the step's
// instructions), 24.4 ms against 16.2 ms (1.51x; 1.61-2.01x in earlier runs), its CPU 22.6 ms. What
// is left beyond the CPU is the file system's: the step removes the 100 received pages and their
// folder (an unlink each) and the conversion reads each page file again.
// Measured again (load 4-15): 15.0-19.6 ms against 12.5-13.8 ms (1.18-1.53x), the step's CPU
// 14.6-19 ms of it. Each page file is opened twice, not more: once by the page check (libtiff's open
// and directory read, 112 K instructions) and once by the conversion library (the same again), so
// 24 M of the step's 69 M instructions are libtiff opening pages and 37.6 M the PDF library writing
// the document. The 100 unlinks are cheap here (the copied pages have no blocks on disk yet).
// With a plain page (one directory, one group 4 strip, the usual tags) read without libtiff by the
// page check and the conversion, libtiff's sorting of its tag table gone: 57 M instructions a fax to
// 31 M (tiff2pdf 53 M), 16.4-18.6 ms against 17.3-18.1 ms (0.91x-1.06x, five runs at load 4-7,
// interleaved). Of the 31 M, qpdf's document 24 M (its writer 14 M).
// The check that a stored fax's document reads back whole before its pages go parsed the document
// where it was made and again where it was placed (the same file when linked under its name), each
// time resolving every page: 61 M instructions, and in three whole scripts/bench runs on an idle
// machine 24.9-27.1 ms against tiff2pdf's 9.9-13.2 ms (2.05-2.52x). Now it reads the cross-reference
// table, trailer and page count once, and again only for a copy to another file system: 37 M
// (callgrind), 20.2-25.0 ms against 12.5-16.3 ms (1.52-1.76x, five runs at load 1-5).
// On the idle machine (load under 0.1, medians of five, four runs): 15.3-19.8 ms against tiff2pdf's
// 10.9-13.9 ms (1.31x-1.42x), the step's CPU 13.4-17.0 ms of it.
// The document made straight into a text with room for it (the library's buffer grew as it went and
// was copied out whole): 36.1 M instructions a fax to 34.3 M (callgrind), the read-back check 2.7 M
// of them. Beyond the CPU the step waits for the document to reach the disk (one fsync, before the
// pages go): 0.3 ms to 29 ms under strace on the shared machine at load 60-80.
// The read-back check parsed the document from the file, the library seeking and reading a few
// cross-reference entries at a time (about 2000 system calls, 2.1 ms of the step's 14.4 ms at load
// 8-14): the file is now read whole in one read and parsed in memory (0.5 ms). Each page file is read
// in one read by the page check and the conversion (17 system calls a page to 8), the pages of one
// size share one content stream and the library writes the images from the pages' own buffers:
// 34.3 M instructions a fax to 29.3 M (callgrind, first fax of a run); 1.13x-1.23x tiff2pdf's time
// in four runs at load 46, where it was 1.38x-1.46x at load 27.
// Timed apart the two rows read 0.74-0.97x on a quiet machine and 1.07-1.81x while other builds
// wrote to the disk: about half the step is the document's fsync (2 ms idle, 5-40 ms then) and the
// pages' unlinks, which tiff2pdf does not do. So the goal reads BM_OnFaxReceivedBesideTiff2Pdf,
// the two one after the other on the same fax in every iteration, the order turned. Starting the
// document's write-back as it is written (sync_file_range in 200 KB pieces beside the writer's
// work) and fdatasync in place of fsync changed nothing measurable (1.8-2.0 ms idle, 17-18 ms
// medians under a writer with fsync, 60 interleaved rounds each): what the flush waits for is the
// journal's commit, not the document's own bytes. Side by side, 40 pairs a run: 0.87x-1.13x in
// four runs at load 4-5, 0.95x-1.22x in five at load 6-8 (the step 13.6-16.1 ms, tiff2pdf
// 12.8-13.9 ms; of the step at load 8, the fsync's median 2.8 ms, the unlinks' 1.9 ms).
// The save folder was removed before every fax, so each step made it again (its mkdir 0.48 ms,
// and a new folder for the journal's commit): it now stays, as a user's does, and only the
// document goes. 0.93x-1.01x in five runs at load 9-12 (the step 10.6-11.8 ms, tiff2pdf
// 11.0-11.6 ms).
#include "FaxPageFile.h"
#include "FaxProcessor.h"
#include "JobFile.h"
#include "ProgramFolder.h"
#include "bench_home.h"
#include "brief.h"
#include "goal.h"

#include <plat/folders.h>
#include <plat/process.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPages = 100;

// The pages once, kept aside; each run gets a fresh copy in the working folder.
struct Pages {
    fs::path root, kept, multi;
    faxdesk::Job job;
    Pages()
    {
        qvrbench::useTemporaryHome();
        root = plat::userDataDir();
        kept = root / "pages";
        fs::create_directories(kept);
        job.pages = kPages;
        job.shape = {1728, 2200, 204, 196};
        std::string list;
        for (int n = 1; n <= kPages; ++n)
            faxdesk::writeG4Page((kept / faxdesk::pageFileName(n)).string(), n, job.shape);
        std::ofstream(root / "fax2pc.dat.kept") << faxdesk::pageList(job);
        // The same pages as one multi-page TIFF for tiff2pdf.
        multi = root / "multi.tif";
        std::vector<std::string> args;
        for (int n = 1; n <= kPages; ++n)
            args.push_back((kept / faxdesk::pageFileName(n)).string());
        args.push_back(multi.string());
        plat::Process tiffcp;
        if (tiffcp.start("tiffcp", args))
            tiffcp.wait();
    }
};

Pages& pages()
{
    static Pages p;
    return p;
}

// The processor's received-fax step on a fresh copy of the pages: ready() sets up what the device's
// job would have left (not timed), run() sends the message, stored() says whether the document came.
class Step {
public:
    explicit Step(Pages& p)
        : p_(p), save_(p.root / "Faxes"),
          settings_("<pcfaxsettings><saveto>" + save_.string() +
                    "</saveto><format><type>FORMAT_PDF</type><prefix>Fax</prefix><decoration>0"
                    "</decoration></format><actionaftersaving><notify>0</notify></actionaftersaving>"
                    "</pcfaxsettings>")
    {
        s2pc::SetProgramFolder(FAX2PC_LIBRARIES);
        FaxActions() = FaxJobActions{};
    }
    // Empty, or why the processor cannot take the fax.
    std::string ready()
    {
        // The save folder stays from fax to fax, as a user's does: only the document goes.
        fs::remove(save_ / kDocument);
        processor_ = plat::com::makeObject<CF2RADorProcessor>();
        if (!processor_->create())
            return "the processor's window is not made";
        tagS2PC_ConnectionInfo record{};
        processor_->SetScanProfile(settings_, &record);
        const fs::path work = processor_->WorkingFolder();
        fs::remove_all(work / "fax2pc");
        fs::copy(p_.kept, work / "fax2pc");
        fs::copy_file(p_.root / "fax2pc.dat.kept", work / "fax2pc.dat", fs::copy_options::overwrite_existing);
        faxdesk::fillRecord(p_.job, FaxJobInfo);
        return {};
    }
    void run() { plat::sendMessage(processor_->handle(), CF2RADorProcessor::WM_FAX2PC_RECEIVED, 0, 0); }
    bool stored() const { return fs::exists(save_ / kDocument); }

private:
    static constexpr const char* kDocument = "Fax_2013Y-04M-05D_06h_07m_08s.pdf";
    Pages& p_;
    const fs::path save_;
    const std::string settings_;
    plat::com::ComPtr<CF2RADorProcessor> processor_;
};

// tiff2pdf of the pages as one multi-page TIFF; false when it fails.
bool tiff2pdf(const Pages& p)
{
    plat::Process run;
    return run.start("tiff2pdf", {"-o", (p.root / "tiff2pdf.pdf").string(), p.multi.string()}) &&
           run.wait() == plat::Process::WaitResult::Exited && run.exitCode() == 0;
}

void BM_OnFaxReceived(benchmark::State& state)
{
    Step step(pages());
    for (auto _ : state) {
        state.PauseTiming();
        if (const std::string why = step.ready(); !why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        state.ResumeTiming();
        step.run();
        state.PauseTiming();
        if (!step.stored())
            state.SkipWithError("no document");
        state.ResumeTiming();
    }
}

void BM_Tiff2Pdf(benchmark::State& state)
{
    Pages& p = pages();
    for (auto _ : state)
        if (!tiff2pdf(p))
            state.SkipWithError("tiff2pdf failed");
}

// The step and tiff2pdf of the same fax one after the other in every iteration, the order turned
// each time, each side's wall time taken alone: both meet the same moment of a shared machine (its
// disk above all, which the step's flush waits on). The time shown is the step's; ratio is the
// median of the iterations' step time over tiff2pdf's, step_ms and tiff2pdf_ms each side's median.
void BM_OnFaxReceivedBesideTiff2Pdf(benchmark::State& state)
{
    Pages& p = pages();
    Step step(p);
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios, ours, theirs;
    bool stepFirst = true;
    for (auto _ : state) {
        if (const std::string why = step.ready(); !why.empty()) {
            state.SkipWithError(why.c_str());
            break;
        }
        Clock::duration spent[2] = {}; // the step, tiff2pdf
        bool ok = true;
        for (const bool ourSide : {stepFirst, !stepFirst}) {
            const Clock::time_point start = Clock::now();
            if (ourSide)
                step.run();
            else
                ok = tiff2pdf(p);
            spent[ourSide ? 0 : 1] = Clock::now() - start;
        }
        stepFirst = !stepFirst;
        if (!ok || !step.stored()) {
            state.SkipWithError(ok ? "no document" : "tiff2pdf failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(spent[0]).count());
        ours.push_back(std::chrono::duration<double, std::milli>(spent[0]).count());
        theirs.push_back(std::chrono::duration<double, std::milli>(spent[1]).count());
        ratios.push_back(ours.back() / theirs.back());
    }
    const auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    if (!ratios.empty()) {
        state.counters["ratio"] = median(ratios);
        state.counters["step_ms"] = median(ours);
        state.counters["tiff2pdf_ms"] = median(theirs);
    }
}

} // namespace

BENCHMARK(BM_OnFaxReceived)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Tiff2Pdf)->Unit(benchmark::kMillisecond)->UseRealTime();
// Enough pairs for a steady median; a few in a brief run.
BENCHMARK(BM_OnFaxReceivedBesideTiff2Pdf)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(qvrbench::briefOr(4, 40));
// The repetitions of the two interleaved, so a change of the machine's load between them does not
// pass for a difference; the command line may say otherwise.
int main(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    return qvrbench::runWithGoals(
        argc, argv, {interleave},
        {{"BM_OnFaxReceivedBesideTiff2Pdf", "tiff2pdf", qvrbench::Goal::TimeWithin, 1.2, "ratio"}});
}
