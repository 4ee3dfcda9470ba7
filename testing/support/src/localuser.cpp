#include "qvrtest/localuser.h"

#include "qvrtest/child.h"

#include <chrono>
#include <grp.h>
#include <pwd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qvrtest {
namespace {

// useradd and userdel, again while another test's holds the user database's lock (they end with 1
// then, and say so).
ChildResult userTool(const char* tool, const std::vector<std::string>& args)
{
    ChildResult r;
    for (int i = 0; i < 40; ++i) {
        r = runChild(tool, args, {}, 30000);
        if (r.ok() || (r.err + r.out).find("lock") == std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return r;
}

} // namespace

// Makes the user, named after the stem and this process.
LocalUser::LocalUser(const char* stem, bool system) : name_(stem + std::to_string(::getpid()))
{
    std::vector<std::string> args{"--no-create-home", "--shell", "/usr/sbin/nologin", "--user-group", name_};
    if (system)
        args.insert(args.begin(), "--system");
    const ChildResult r = userTool("/usr/sbin/useradd", args);
    const passwd* p = r.ok() ? ::getpwnam(name_.c_str()) : nullptr;
    if (!p) {
        why_ = r.describe();
        return;
    }
    uid_ = p->pw_uid;
    gid_ = p->pw_gid;
    made_ = true;
}

// Groups first, while the process may still set them.
bool LocalUser::become() const
{
    return made_ && become(uid_, gid_);
}

bool LocalUser::become(uid_t uid, gid_t gid)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// Removes the user it made.
LocalUser::~LocalUser()
{
    if (made_)
        userTool("/usr/sbin/userdel", {name_});
}

} // namespace qvrtest
