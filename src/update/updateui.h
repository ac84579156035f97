#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// How the update check reaches the user; the window shows boxes, tests script it.
class UpdateUi
{
public:
    virtual ~UpdateUi() = default;

    // The question before an interactive check (OK and Cancel): true for OK.
    virtual bool confirm(const QString &text) = 0;
    // A box of the program's own (question icon, OK).
    virtual void showMessage(const QString &text) = 0;
    // A text from the server (warning icon, OK), shown as plain text.
    virtual void showServerText(const QString &text) = 0;
    // The download dialog with the newer version and the address to open (modal).
    virtual void showDownloadDialog(const QList<qint32> &version, const QUrl &address) = 0;
    // The transfer's progress with a cancel button; cancelling calls UpdateCheck::cancel().
    virtual void showProgress() = 0;
    virtual void hideProgress() = 0;
    // True while a synchronisation runs: results then wait for its end.
    virtual bool runGoingOn() const = 0;
};
