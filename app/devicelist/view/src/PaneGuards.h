// Scoped helpers of the pane's handlers: the wait cursor, and drawing held back.
#pragma once

#include <QApplication>
#include <QWidget>

// The wait cursor for a scope.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Drawing of a widget held back for a scope, then repainted.
struct FrozenDrawing {
    explicit FrozenDrawing(QWidget* w) : widget(w) { widget->setUpdatesEnabled(false); }
    ~FrozenDrawing()
    {
        widget->setUpdatesEnabled(true);
        widget->update();
    }
    FrozenDrawing(const FrozenDrawing&) = delete;
    FrozenDrawing& operator=(const FrozenDrawing&) = delete;
    QWidget* widget;
};
