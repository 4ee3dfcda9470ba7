#include "common/Mutex.h"
#include "common/Win32Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Whether another thread can take the named mutex within a short wait (and gives it back).
bool takenByOtherThread(const std::wstring& name)
{
    bool got = false;
    std::thread([&] {
        Mutex other(false, name);
        got = other.Lock(50);
        if (got)
            other.Unlock();
    }).join();
    return got;
}

} // namespace

TEST(Mutex, LockZeroDoesNotWait)
{
    Mutex m(false, L"qvr-common-zero");
    EXPECT_FALSE(m.Lock(0));
    EXPECT_EQ(m.GetCount(), 0u);
    EXPECT_EQ(m.GetOwner(), 0u);
    EXPECT_TRUE(takenByOtherThread(L"qvr-common-zero"));
}

TEST(Mutex, UnlockReleasesOneNestingLevel)
{
    Mutex m(false, L"qvr-common-nest");
    ASSERT_TRUE(m.Lock(1000));
    ASSERT_TRUE(m.Lock(1000));
    ASSERT_TRUE(m.Lock(1000));
    EXPECT_EQ(m.GetCount(), 3u);
    EXPECT_EQ(m.GetOwner(), Mutex::CurrentThreadId());

    m.Unlock();
    EXPECT_EQ(m.GetCount(), 2u);
    EXPECT_FALSE(takenByOtherThread(L"qvr-common-nest"));

    // Another thread's Unlock changes nothing.
    std::thread([&] { m.Unlock(); }).join();
    EXPECT_EQ(m.GetCount(), 2u);
    EXPECT_FALSE(takenByOtherThread(L"qvr-common-nest"));

    m.Unlock();
    m.Unlock();
    EXPECT_EQ(m.GetCount(), 0u);
    EXPECT_EQ(m.GetOwner(), 0u);
    EXPECT_TRUE(takenByOtherThread(L"qvr-common-nest"));
    m.Unlock(); // nothing held: no effect
    EXPECT_EQ(m.GetCount(), 0u);
}

TEST(Mutex, AbandonedCountsAsAcquired)
{
    Mutex m(false, L"qvr-common-abandoned");
    std::thread([&] { ASSERT_TRUE(m.Lock(1000)); }).join();
    EXPECT_EQ(m.GetCount(), 1u);
    ASSERT_TRUE(m.Lock(1000));
    EXPECT_EQ(m.GetOwner(), Mutex::CurrentThreadId());
    EXPECT_EQ(m.GetCount(), 1u);
    m.Unlock();
    EXPECT_EQ(m.GetCount(), 0u);
    EXPECT_TRUE(takenByOtherThread(L"qvr-common-abandoned"));
}

TEST(Mutex, InitialOwnerOnlyWhenNew)
{
    Mutex first(true, L"qvr-common-initial");
    EXPECT_EQ(first.GetCount(), 1u);
    EXPECT_EQ(first.GetOwner(), Mutex::CurrentThreadId());
    EXPECT_EQ(first.GetName(), L"qvr-common-initial");
    Mutex second(true, L"qvr-common-initial");
    EXPECT_EQ(second.GetCount(), 0u);
    EXPECT_FALSE(takenByOtherThread(L"qvr-common-initial"));
    first.Unlock();
    EXPECT_TRUE(takenByOtherThread(L"qvr-common-initial"));
}

TEST(Mutex, CreateFailureRaisesWin32Exception)
{
    // A namespace longer than any object name can be makes creation fail.
    const char* old = std::getenv("QVR_OBJECT_NAMESPACE");
    const std::string saved = old ? old : "";
    setenv("QVR_OBJECT_NAMESPACE", std::string(300, 'n').c_str(), 1);
    bool raised = false;
    try {
        Mutex m(true, L"qvr-common-fails");
    } catch (const Win32Exception& e) {
        raised = true;
        EXPECT_EQ(e.GetMessageText(), L"Mutex::createMutex() CreateMutex failed");
        EXPECT_NE(e.GetCode(), 0);
        EXPECT_NE(e.GetFile().find(L"Mutex.cpp"), std::wstring::npos);
    }
    setenv("QVR_OBJECT_NAMESPACE", saved.c_str(), 1);
    EXPECT_TRUE(raised);
}
