// A stand-in of FaxDialogs beside the driver: its ShowJournal appends the printer and whether it had
// a parent to the file QVR_JOURNAL_RECORD names.
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <fstream>

extern "C" __attribute__((visibility("default"))) void ShowJournal(QWidget* parent, const wchar_t* printer)
{
    if (const char* record = std::getenv("QVR_JOURNAL_RECORD"))
        std::ofstream(record, std::ios::app) << QString::fromWCharArray(printer).toStdString() << "|"
                                             << (parent ? "parent" : "none") << "\n";
}
