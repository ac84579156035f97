#pragma once

#include "syncwindow.h"

#include <QMessageBox>

// The program's message boxes: caption "Ordovix", German buttons set by the program
// ("Ja", "Nein", "Abbrechen", "OK"), the first button the default. Each button's
// object name is its role (Yes, No, Abort, Ok) so tests can press it.
class MessageBox
{
public:
    static SyncWindow::Button ask(QWidget *parent, const QString &text, SyncWindow::Buttons buttons,
                                  QMessageBox::Icon icon = QMessageBox::Question);
    static void show(QWidget *parent, const QString &text, QMessageBox::Icon icon);
    // The box show() runs, for a caller that keeps it (and may close it) while it is open.
    static QMessageBox *create(QWidget *parent, const QString &text, QMessageBox::Icon icon);
};
