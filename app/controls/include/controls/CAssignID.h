// The dialog in which the user picks the files to store on a device and the identification number
// to give them: a read-only path, a browse button, a five-digit number and Send, which stays off
// until a file was chosen.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QLineEdit;
class QPushButton;

class CAssignID : public QDialog {
public:
    static constexpr int IDD = 32795;
    static constexpr int kIdOk = 1;
    static constexpr int kIdCancel = 2;
    static constexpr int kIdLength = 5;

    explicit CAssignID(QWidget* parent = nullptr);

    // Runs the dialog modally: kIdOk after Send, or kIdCancel.
    int DoModal();

    // After Send: the files of the last choice, in the file dialog's order, their count, the last
    // of them and the identification number.
    int GetFileCount() const { return static_cast<int>(files_.size()); }
    const std::vector<std::wstring>& GetFiles() const { return files_; }
    const std::wstring& GetPath() const { return path_; }
    int GetID() const { return id_; }

    // The controls, for the user and for test hooks.
    QLineEdit* PathField() const { return pathField_; }
    QLineEdit* IdField() const { return idField_; }
    QPushButton* BrowseButton() const { return browse_; }
    QPushButton* SendButton() const { return send_; }
    // Takes a choice of files as the browse button does: they replace the earlier choice, the path
    // shows the last of them and Send is on.
    void SetFiles(const std::vector<std::wstring>& files);
    // Sets the identification number field.
    void SetID(int id);

    // A test hook answers the dialog in place of the user: it may fill the fields and returns
    // kIdOk or kIdCancel. An empty function removes it.
    using TestHook = std::function<int(CAssignID&)>;
    static void SetTestHook(TestHook hook);
    // Answers the file dialog of the browse button in place of the user: true and the files for OK.
    using BrowseHook = std::function<bool(QFileDialog&, std::vector<std::wstring>& files)>;
    static void SetBrowseHook(BrowseHook hook);

    // Send: takes the fields and ends with OK; an identification number that is not a number is
    // refused with a message and the dialog stays open.
    void Send();

private:
    // Lets the user choose files.
    void Browse();

    QLineEdit* pathField_ = nullptr; // 1043
    QPushButton* browse_ = nullptr;  // 1044
    QLineEdit* idField_ = nullptr;   // 1046
    QPushButton* send_ = nullptr;    // 1048
    std::vector<std::wstring> chosen_;
    std::vector<std::wstring> files_;
    std::wstring path_;
    int id_ = 0;
};
