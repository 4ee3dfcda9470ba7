// A user of this machine made for a test with useradd (a name of its own), removed with userdel when
// the test ends: an ordinary user, or a system one standing in for a service's user. Only root can
// make one; made() tells whether it was, why() why not.
#pragma once

#include <string>
#include <sys/types.h>

namespace qvrtest {

class LocalUser {
public:
    explicit LocalUser(const char* stem = "qvrt", bool system = false);
    ~LocalUser();
    LocalUser(const LocalUser&) = delete;
    LocalUser& operator=(const LocalUser&) = delete;

    bool made() const { return made_; }
    const std::string& name() const { return name_; }
    const std::string& why() const { return why_; }
    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }
    // Makes this process the user for good (no other groups): for a forked child. False when it
    // could not.
    bool become() const;
    // The same for the user of these ids (a child test that was handed them).
    static bool become(uid_t uid, gid_t gid);

private:
    std::string name_;
    std::string why_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool made_ = false;
};

} // namespace qvrtest
