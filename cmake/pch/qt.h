// The headers most sources of Qt targets include, precompiled once for them (QVR_PCH): every source of
// such a target reads them first, so Qt's keywords (signals, slots, emit) name nothing of ours.
#include "common.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>
