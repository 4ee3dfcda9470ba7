// The fax journal's list: Update with 5,000 entries into a list that shows them (each refreshed in
// place, a few states changed, sorted by date), next to filling a plain QTableWidget with the same
// 5,000 rows of eight texts. Target: within 2x.
// Measured (release, on a shared 15-core machine): 32-34 ms beside 23-24 ms (1.4x), after the texts
// the items share were read once for each refresh, local times converted in a zone read once and
// the sort's keys taken once; 46 ms beside 20-25 ms (1.9x-2.3x) before.
#include "CJobRecsListView.h"

#include "bench_home.h"

#include <QApplication>
#include <QTableWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kEntries = 5000;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "journal_list_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new QApplication(argc, argv);
    }();
    return *app;
}

std::vector<JournalEntry> Journal(std::uint32_t stateShift)
{
    std::vector<JournalEntry> list;
    for (int i = 0; i < kEntries; ++i) {
        JournalEntry e;
        faxpipe::PutU32(e.raw, 0, static_cast<std::uint32_t>(i + 1));
        faxpipe::PutU32(e.raw, 4, static_cast<std::uint32_t>(i / 2 + 1));
        const std::uint16_t time[8] = {2026, 3, 0, static_cast<std::uint16_t>(1 + i % 28), static_cast<std::uint16_t>(i % 24),
                                       static_cast<std::uint16_t>(i % 60), 0, 0};
        for (int k = 0; k < 8; ++k) {
            e.raw[8 + 2 * k] = static_cast<char>(time[k] & 0xFF);
            e.raw[9 + 2 * k] = static_cast<char>(time[k] >> 8);
        }
        faxpipe::PutText16(e.raw, 24, 40, L"anna");
        faxpipe::PutText16(e.raw, 64, 40, L"desk-" + std::to_wstring(i % 7));
        faxpipe::PutText16(e.raw, 104, 100, L"0891-" + std::to_wstring(100000 + i));
        faxpipe::PutU32(e.raw, 204, static_cast<std::uint32_t>(1 + i % 9));
        faxpipe::PutU32(e.raw, 208, (i + stateShift) % 10 == 0 ? 28 : 24);
        faxpipe::PutText16(e.raw, 216, 520, L"Letter " + std::to_wstring(i) + L".odt");
        faxpipe::PutText16(e.raw, 736, 80, L"MFP 5");
        list.push_back(std::move(e));
    }
    return list;
}

void JournalListUpdate(benchmark::State& state)
{
    App();
    qvrbench::useTemporaryHome();
    CJobRecsListView list;
    list.InitColumns();
    list.SetSortColumn(0, false);
    const std::vector<JournalEntry> first = Journal(0), second = Journal(3);
    list.Update(first);
    bool flip = false;
    for (auto _ : state) {
        list.Update(flip ? first : second);
        flip = !flip;
    }
}

void PlainTableFill(benchmark::State& state)
{
    App();
    CJobRecsListView texts;
    texts.InitColumns();
    texts.Update(Journal(0));
    std::vector<QStringList> rows;
    for (int i = 0; i < texts.topLevelItemCount(); ++i) {
        QStringList row;
        for (int c = 0; c < 8; ++c)
            row << texts.topLevelItem(i)->text(c);
        rows.push_back(row);
    }
    for (auto _ : state) {
        QTableWidget table(static_cast<int>(rows.size()), 8);
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            for (int c = 0; c < 8; ++c)
                table.setItem(r, c, new QTableWidgetItem(rows[r][c]));
        benchmark::DoNotOptimize(table.rowCount());
    }
}

} // namespace

BENCHMARK(JournalListUpdate)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PlainTableFill)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
