// The dialog in which the user picks the files to store on a device and the identifier to give
// the first of them.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QSpinBox;

class CAssignID : public QDialog {
public:
    static constexpr int IDD = 32795;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;

    explicit CAssignID(QWidget* parent = nullptr);

    // Runs the dialog modally: kIdOk after taking the field values, or kIdCancel.
    int DoModal();

    // After OK: the files chosen, in the dialog's order, the path field and the identifier.
    int GetFileCount() const { return static_cast<int>(files_.size()); }
    const std::vector<std::wstring>& GetFiles() const { return files_; }
    const std::wstring& GetPath() const { return path_; }
    int GetID() const { return id_; }

    // The fields, for the user and for test hooks.
    QLineEdit* PathField() const { return pathField_; }
    QSpinBox* IdField() const { return idField_; }
    // Sets the chosen files (what the browse button does); the path field shows the first.
    void SetFiles(const std::vector<std::wstring>& files);

    // A test hook answers the dialog in place of the user: it may fill the fields and returns
    // kIdOk or kIdCancel. An empty function removes it.
    using TestHook = std::function<int(CAssignID&)>;
    static void SetTestHook(TestHook hook);

private:
    // Takes the field values on OK.
    void takeFields();
    // Lets the user choose files.
    void browse();

    QLineEdit* pathField_ = nullptr; // control 1043
    QSpinBox* idField_ = nullptr;    // control 1046
    std::vector<std::wstring> chosen_;
    std::vector<std::wstring> files_;
    std::wstring path_;
    int id_ = 0;
};
