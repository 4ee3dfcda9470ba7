// The advanced interface's main frame: for now a titled main window that receives the requests a
// second instance hands over.
#pragma once

#include <QMainWindow>

#include <functional>

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);

    // Run when a handed-over request waits in the single-instance queue.
    void SetRequestHandler(std::function<void()> handler);

public slots:
    // The request-pending message: lets the handler take the queued request.
    void OnRequestPending();
    // The activation request: brings the window to the front.
    void OnActivateRequest();

private:
    std::function<void()> requestHandler_;
};
