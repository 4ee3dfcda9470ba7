// The fax dialogs' printer and job records read from a private scheduler: the fax queue's port,
// driver and device modes, and a held job with its fax options over the user's device mode.
#include "faxcommon/PrinterInfo.h"

#include "TestPdf.h"
#include "qvrtest/child.h"
#include "qvrtest/cupslab.h"

#include <faxdriverui/FaxDevMode.h>
#include <faxdriverui/UserDevMode.h>

#include <plat/folders.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace fs = std::filesystem;
using namespace faxutil;

// A fax queue and a plain one on a private scheduler.
struct FaxLab {
    FaxLab()
    {
        qvrtest::CupsLab::Options options;
        options.defaultPpd = FAX_PPD;
        options.faxFilter = FAX_FILTER;
        options.faxBackend = FAX_BACKEND;
        lab = std::make_unique<qvrtest::CupsLab>(options);
    }
    bool ready()
    {
        return lab->started() && lab->add("fax", "cdrfax:/CALDER%20PC%20Fax%20Port") &&
               lab->lpadmin({"-p", "plain", "-E", "-v", "socket://127.0.0.1:9"});
    }
    // A job printed and held: its id.
    int print(std::vector<std::string> args)
    {
        const fs::path pdf = faxtest::writeTestPdf(plat::tempDir() / "page.pdf", 1, false);
        args.insert(args.begin(), {"-H", "hold"});
        args.push_back(pdf.string());
        return lab->lp(args);
    }
    std::unique_ptr<qvrtest::CupsLab> lab;
};

const faxdrv::FaxDevMode& devModeOf(const void* p)
{
    return *static_cast<const faxdrv::FaxDevMode*>(p);
}

TEST(FaxPrinterInfo, QueueAndUserDeviceModeFromTheScheduler)
{
    FaxLab lab;
    ASSERT_TRUE(lab.ready()) << lab.lab->log();

    PRINTER_INFO_2W* info = nullptr;
    ASSERT_EQ(QueryPrinterInfo2(&info, L"fax", PRINTER_ACCESS_USE), S_OK);
    EXPECT_EQ(info->pServerName, nullptr);
    EXPECT_EQ(std::wstring(info->pPrinterName), L"fax");
    EXPECT_EQ(std::wstring(info->pPortName), L"CALDER PC Fax Port");
    EXPECT_EQ(std::wstring(info->pDriverName), L"CALDER PC Fax");
    EXPECT_EQ(info->Attributes & (PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK),
              PRINTER_ATTRIBUTE_LOCAL);
    ASSERT_NE(info->pDevMode, nullptr);
    EXPECT_EQ(devModeOf(info->pDevMode).dm.dmDriverExtra, faxdrv::kFaxParamSize);
    EXPECT_EQ(devModeOf(info->pDevMode).fax.dwFlags, faxdrv::FAXPARAM_ASK_BEFORE_SEND);
    // A second read frees the first block.
    HPRINTER h = nullptr;
    ASSERT_EQ(OpenPrinterHandle(L"plain", PRINTER_ACCESS_USE, &h), S_OK);
    ASSERT_EQ(GetPrinterInfoLevel2(&info, h), S_OK);
    EXPECT_EQ(std::wstring(info->pPortName), L"IP_127.0.0.1");

    // Level 9: none until the user keeps a device mode of the queue.
    PRINTER_INFO_9W* own = nullptr;
    ASSERT_EQ(GetPrinterInfoLevel9(&own, h), S_OK);
    EXPECT_EQ(own->pDevMode, nullptr);
    ClosePrinterHandle(h);
    faxdrv::FaxDevMode d;
    faxdrv::InitDevMode(d);
    std::memset(d.fax.credentials, 0x5A, sizeof d.fax.credentials);
    d.fax.dwFlags = faxdrv::FAXPARAM_HAS_CREDENTIALS;
    ASSERT_EQ(faxdrv::SaveUserDevMode(L"fax", d), S_OK);
    ASSERT_EQ(QueryPrinterInfo9(&own, L"fax", PRINTER_ACCESS_USE), S_OK);
    ASSERT_NE(own->pDevMode, nullptr);
    EXPECT_EQ(devModeOf(own->pDevMode).fax.dwFlags, faxdrv::FAXPARAM_HAS_CREDENTIALS);
    EXPECT_EQ(devModeOf(own->pDevMode).fax.credentials[383], 0x5A);
    FreePrinterInfo(own);
    EXPECT_EQ(own, nullptr);

    // No such queue: the spooler's error and no block.
    EXPECT_EQ(QueryPrinterInfo2(&info, L"nothing", PRINTER_ACCESS_USE),
              HRESULT_FROM_WIN32(ERROR_INVALID_PRINTER_NAME));
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(FaxPortOfDeviceUri(L"socket://127.0.0.1:9"), L"");
}

TEST(FaxPrinterInfo, JobWithItsFaxOptionsOverTheUserDeviceMode)
{
    FaxLab lab;
    ASSERT_TRUE(lab.ready()) << lab.lab->log();
    faxdrv::FaxDevMode d;
    faxdrv::InitDevMode(d);
    std::memset(d.fax.credentials, 0x33, sizeof d.fax.credentials);
    faxdrv::SetPhoneList(d.fax, {L"111"});
    d.fax.dwFlags = faxdrv::FAXPARAM_HAS_CREDENTIALS | faxdrv::FAXPARAM_NO_DELIVERY_NOTIFY;
    ASSERT_EQ(faxdrv::SaveUserDevMode(L"fax", d), S_OK);

    const int withOptions = lab.print({"-d", "fax", "-t", "Quarterly", "-o", "FaxNumber1=Custom.0123", "-o",
                                       "FaxNumber2=456", "-o", "FaxAskBeforeSend=False"});
    ASSERT_GT(withOptions, 0);
    JOB_INFO_2W* job = nullptr;
    ASSERT_EQ(QueryJobInfo2(&job, L"fax", withOptions), S_OK);
    EXPECT_EQ(job->JobId, static_cast<DWORD>(withOptions));
    EXPECT_EQ(std::wstring(job->pDocument), L"Quarterly");
    EXPECT_EQ(std::wstring(job->pPrinterName), L"fax");
    EXPECT_FALSE(std::wstring(job->pUserName).empty());
    EXPECT_GE(job->Submitted.wYear, 2024);
    ASSERT_NE(job->pDevMode, nullptr);
    const faxdrv::FaxDevMode& jd = devModeOf(job->pDevMode);
    EXPECT_EQ(faxdrv::PhoneList(jd.fax.szzPhones), (std::vector<std::wstring>{L"0123", L"456"}));
    // The job's flag replaces the user's; the flag it does not carry and the credentials stay.
    EXPECT_EQ(jd.fax.dwFlags, faxdrv::FAXPARAM_HAS_CREDENTIALS | faxdrv::FAXPARAM_NO_DELIVERY_NOTIFY);
    EXPECT_EQ(jd.fax.credentials[0], 0x33);

    // Without fax options the user's numbers and flags stay.
    const int plain = lab.print({"-d", "fax"});
    ASSERT_EQ(QueryJobInfo2(&job, L"fax", plain), S_OK);
    EXPECT_EQ(faxdrv::PhoneList(devModeOf(job->pDevMode).fax.szzPhones), (std::vector<std::wstring>{L"111"}));
    FreePrinterInfo(job);

    // A job of another queue, or none at all, is no job of this one.
    const int other = lab.print({"-d", "plain"});
    ASSERT_GT(other, 0);
    EXPECT_EQ(QueryJobInfo2(&job, L"fax", other), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(QueryJobInfo2(&job, L"fax", 99999), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(job, nullptr);
}

} // namespace
