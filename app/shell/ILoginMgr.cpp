#include "ILoginMgr.h"

std::atomic<ILoginMgr*> g_loginMgr{nullptr};
