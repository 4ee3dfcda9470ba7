// The test dialog host with texts of several tags: "^[a]^^[b]^" names and "^[x]^^[y]^" values are
// paired in order.
#pragma once

#include "FakeDialogHost.h"

#include <deque>

class TagDialogHost : public FakeDialogHost {
public:
    bool GetLocalizedTextWithTags(const std::wstring& text, const std::wstring& tags,
                                  const std::wstring& values, std::wstring& out) override
    {
        if (!GetLocalizedText(text, out))
            return false;
        std::vector<std::wstring> names = Items(tags), given = Items(values);
        for (std::size_t i = 0; i < names.size() && i < given.size(); ++i)
            for (std::size_t at; (at = out.find(L"^[" + names[i] + L"]^")) != std::wstring::npos;)
                out.replace(at, names[i].size() + 4, given[i]);
        return true;
    }
    // The items between "^[" and "]^".
    static std::vector<std::wstring> Items(const std::wstring& list)
    {
        std::vector<std::wstring> out;
        for (std::size_t at = 0; (at = list.find(L"^[", at)) != std::wstring::npos;) {
            std::size_t end = list.find(L"]^", at + 2);
            if (end == std::wstring::npos)
                break;
            out.push_back(list.substr(at + 2, end - at - 2));
            at = end + 2;
        }
        return out;
    }
    // The dialogs asked for, as "id|data"; each takes the next of `answers` (code and result text),
    // or 1 and `dialogResult` when none is left.
    std::vector<std::wstring> dialogs;
    std::deque<std::pair<int, std::wstring>> answers;
    std::wstring dialogResult;
    int ShowModalDlg(const std::wstring& id, const std::wstring& data, std::wstring& result) override
    {
        dialogs.push_back(id + L"|" + data);
        if (answers.empty()) {
            result = dialogResult;
            return 1;
        }
        auto [code, text] = answers.front();
        answers.pop_front();
        result = text;
        return code;
    }
    // The texts of the boxes shown so far; forgets them.
    std::vector<std::wstring> Shown()
    {
        std::vector<std::wstring> out;
        for (const Box& b : boxes)
            out.push_back(b.text);
        boxes.clear();
        return out;
    }
};
