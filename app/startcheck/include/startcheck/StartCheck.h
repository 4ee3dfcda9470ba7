// A program of the user that cannot start says why and ends with 1: on its error output, and to the
// user in a message box (or through the program's own way of telling, where it has one).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class StartCheck {
public:
    // Shows the text to the user in place of the message box.
    using Teller = std::function<void(const std::wstring& text)>;

    // The user's private folder (the user's named objects) and runtime folder (sockets and locks),
    // each the user's own: why one cannot be used, empty when both can.
    static std::wstring UserFolders();
    // Why a single-instance lock could not be made, from the error its creation gave.
    static std::wstring LockFailure(std::uint32_t error);
    // "<program> cannot start: <why>." (the remedy on a line of its own when given) on the error
    // output, and told: to `tell` when given, else in a message box where a display can show one.
    // The text.
    static std::wstring CannotStart(const std::wstring& program, const std::wstring& why,
                                    const Teller& tell = {}, const std::wstring& remedy = {});
    // The exit code of a program that could not start.
    static constexpr int kExitCode = 1;
};
