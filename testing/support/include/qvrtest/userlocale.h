// The process under a user's locale, as a program that follows LANG runs (Qt sets the C locale from
// the environment as it starts):
//
//   qvrtest::UserLocale german("de_DE.UTF-8");
//   if (!german.set())
//       QVRTEST_SKIP_UNLESS_CI("the locale de_DE.UTF-8 is not installed (scripts/install-deps)");
#pragma once

#include <clocale>

namespace qvrtest {

// The C locale set to the named one while it lives; the classic one after.
class UserLocale {
public:
    explicit UserLocale(const char* name) : set_(std::setlocale(LC_ALL, name) != nullptr) {}
    ~UserLocale() { std::setlocale(LC_ALL, "C"); }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;
    // Whether the locale is installed and now in use.
    bool set() const { return set_; }

private:
    bool set_;
};

} // namespace qvrtest
