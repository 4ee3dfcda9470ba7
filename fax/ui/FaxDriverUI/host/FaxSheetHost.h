// The fax printer's property sheets as a program, what a desktop's printer settings start for the
// queue: its printing preferences (paper, numbers and the device account of the Advanced page) over
// the user's own device mode of the queue, which OK or Apply keeps, or its printer sheet.
//
//   FaxSheetHost [--printer-properties] [<queue>]
//
// Without a queue it opens the first fax queue of the scheduler (a queue whose driver is "CALDER PC
// Fax"). A queue that is missing or no fax queue, or a driver library that does not load, is told in
// a message box.
#pragma once

#include <string>
#include <vector>

namespace faxsheethost {

// Runs the program on its arguments (without the program's own name): 0 when the sheet was shown,
// 2 after an error the user was told of.
int Run(const std::vector<std::wstring>& args);

} // namespace faxsheethost
