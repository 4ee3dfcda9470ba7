// Numbers in C conventions (a point before the decimals, no grouping), whatever the user's locale,
// for what a program, a device or a file reads; text for the user follows the locale.
#pragma once

#include <locale.h>

namespace plat {

// While it lives, the printf and scanf families of this thread write and read numbers in C
// conventions; the locale's other categories stay.
class CNumbers {
public:
    CNumbers();
    ~CNumbers();
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t made_;
    locale_t previous_;
};

} // namespace plat
