// A menu action of the file manager run by the program: the fax command at the offset, for the
// printer the offset named when the menu was made, with the selected files.
#pragma once

#include <string>
#include <vector>

namespace faxverb {

// 0 once the command ran; 1 when no fax printer is left or the offset names another printer now.
int InvokeMenuAction(unsigned offset, const std::wstring& printer, const std::vector<std::wstring>& files);

} // namespace faxverb
