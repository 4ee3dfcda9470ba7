// The alert mail's body (the formatter over the whole history: 50 devices of 500 recent rows)
// against the same history read through the library and parsed by libxml2, nothing more.
#include "AlertConfig/IQVRAlertSetting_CALDER.h"
#include "bench_home.h"
#include "common/FileUtil.h"
#include "plat/library.h"
#include "plat/text.h"
#include "tavbus/TavProxies.h"
#include "tray/AlertSettingsMgr.h"
#include "tray/EmailAlertFormatter.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kDevices = 50;
constexpr int kRows = 500;

// Stops the program on a failure.
void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "tray_mail_bench: %s\n", what);
        std::abort();
    }
}

// The library registered, a template, and the history filled once per process.
void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qvrbench::useTemporaryHome();
    static plat::SharedLibrary module(ALERTCONFIG_LIBRARY);
    require(module.loaded(), "QVR.AlertConfig does not load");
    RegisterTavProxies();
    require(module.function<HRESULT (*)()>("DllRegisterServer")() == S_OK, "registration failed");
    const fs::path data = plat::toUtf8(FileUtil::GetAllUsersFolder());
    fs::create_directories(data / "UIScripts" / "images");
    std::ofstream(data / "UIScripts" / "AlertEmailFormat.htm")
        << "\xEF\xBB\xBF<html><body><p>^[ALERT_MSG_1]^</p><table><tr><th>^[MODEL_NAME]^</th><th>^[PORT]^</th>"
           "<th>^[STATUS_MSG]^</th></tr>\n^[ALERT_CONTENT]^</table></body></html>\n";
    // One alert through the library makes the database; the rest go in with plain sqlite3.
    ComPtr<IAlertHistoryLog_CALDER> history;
    require(SUCCEEDED(CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_ALL,
                                       IAlertHistoryLog_CALDER::iid, history.putVoid())),
            "no history object");
    AlertHistoryLOG_ first;
    first.strMessage = BSTR(L"start");
    first.modelName = BSTR(L"QL 0");
    first.ipOrPort = BSTR(L"10.0.1.1");
    require(SUCCEEDED(history->LogAlert(&first)), "LogAlert failed");
    sqlite3* db = nullptr;
    require(sqlite3_open((data / "AlertHistory" / "Alerthisory.db").c_str(), &db) == SQLITE_OK,
            "no database");
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    for (int d = 1; d < kDevices; ++d) {
        const std::string sql =
            "INSERT INTO device('serialno','iporport','modelname','porttype') VALUES ('','10.0.1." +
            std::to_string(d + 1) + "','QL " + std::to_string(d) + "','');";
        require(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, "device insert");
    }
    sqlite3_stmt* add = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO errordata (printerid,errordesc,severity,errortype,datentime) VALUES "
                       "((SELECT printerid FROM device WHERE modelname=?),?,?,'device',?);",
                       -1, &add, nullptr);
    for (int d = 0; d < kDevices; ++d)
        for (int r = 0; r < kRows; ++r) {
            const std::string model = "QL " + std::to_string(d);
            const std::string text = "Paper jam " + std::to_string(r) + " <tray>";
            sqlite3_bind_text(add, 1, model.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(add, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(add, 3, r % 2 ? "error" : "warning", -1, SQLITE_STATIC);
            sqlite3_bind_text(add, 4, stamp, -1, SQLITE_STATIC);
            require(sqlite3_step(add) == SQLITE_DONE, "row insert");
            sqlite3_reset(add);
        }
    sqlite3_finalize(add);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    AlertSettingsMgr::Instance();
}

// The mail body: every device's recent rows and the expanded template.
void BM_AlertMailBody(benchmark::State& state)
{
    prepare();
    std::size_t size = 0;
    for (auto _ : state) {
        EmailAlertFormatter formatter;
        require(formatter.FillAlertHistory(), "no recent alert");
        std::wstring body = formatter.ExpandTemplate();
        size = body.size();
        benchmark::DoNotOptimize(body);
    }
    state.counters["bodyChars"] = static_cast<double>(size);
}
BENCHMARK(BM_AlertMailBody)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same history read through the library and parsed by libxml2, each document walked.
void BM_HistoryReadAndParsed(benchmark::State& state)
{
    prepare();
    for (auto _ : state) {
        ComPtr<IAlertHistoryLog_CALDER> history;
        CoCreateInstance(CLSID_QVRAlertSetting_CALDER, nullptr, CLSCTX_ALL, IAlertHistoryLog_CALDER::iid,
                         history.putVoid());
        short count = 0;
        history->GetDeviceCount(&count);
        std::size_t logs = 0;
        for (short i = 1; i <= count; ++i) {
            BSTR text;
            history->GetAlertLogForDeviceIndex(i, &text);
            const std::string utf8 = plat::toUtf8(text.str());
            xmlDoc* doc = xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr, 0);
            for (xmlNode* n = doc ? xmlDocGetRootElement(doc)->children : nullptr; n != nullptr; n = n->next)
                logs += n->type == XML_ELEMENT_NODE;
            xmlFreeDoc(doc);
        }
        benchmark::DoNotOptimize(logs);
    }
}
BENCHMARK(BM_HistoryReadAndParsed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
