// Eight threads looking up translations while another initialises and uninitialises the
// process-wide state: every lookup sees a whole module list or none.
#include "LocalizeMgr.h"
#include "StoreFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(LocalizeThreads, LookupsWhileInitialisingAndUninitialising)
{
    storefiles::write("SM/panel_FN.trs", "Print=Imprimer\nCancel=Annuler\n", storefiles::Encoding::utf16Bom);
    storefiles::write("App/FN.xml", "<strings><string en=\"Close\" local=\"Fermer\"/></strings>");
    LocalizeMgr& mgr = LocalizeMgr::Instance();
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> hits{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t)
        readers.emplace_back([&, t] {
            const wchar_t* texts[] = {L"Print", L"Close", L"Cancel", L"Nothing"};
            const wchar_t* expected[] = {L"Imprimer", L"Fermer", L"Annuler", nullptr};
            for (int i = 0; !stop.load(); ++i) {
                const int k = (i + t) % 4;
                std::wstring out = L"kept";
                HRESULT hr = mgr.GetString(i % 3 == 0 ? 1 : 0, t % 2 ? L"" : L"FN", texts[k], out);
                if (SUCCEEDED(hr) && expected[k] != nullptr && out == expected[k])
                    ++hits;
                else if (SUCCEEDED(hr) || out != L"kept")
                    ++wrong;
                std::wstring code;
                mgr.GetLocaMUIlID(code);
            }
        });
    for (int round = 0; round < 200; ++round) {
        EXPECT_EQ(mgr.InitializeWithLocale(round % 2 ? 3 : 131, round % 3 == 0 ? 1 : -1, L"FN"), S_OK);
        mgr.SetPriority(1, round % 2);
        std::this_thread::yield();
        EXPECT_EQ(mgr.UnInitialize(), S_OK);
    }
    EXPECT_EQ(mgr.InitializeWithLocale(3, 1, L"FN"), S_OK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (hits.load() < 100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(hits.load(), 100);
    mgr.UnInitialize();
}
