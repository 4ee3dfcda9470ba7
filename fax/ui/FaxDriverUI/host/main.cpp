// The fax printer's property sheets: FaxSheetHost [--printer-properties] [<fax printer>].
#include "FaxSheetHost.h"

#include <plat/text.h>

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(plat::fromUtf8(argv[i]));
    return faxsheethost::Run(args);
}
