/*
 * Declares the UpdateUi implementation over a parent widget. The owner supplies whether a run is
 * going on and how a download is cancelled as callbacks. The progress dialog is held through a
 * QPointer, so it reads null once Qt has destroyed it.
 */
#pragma once

#include "updateui.h"

#include <QPointer>
#include <functional>

class QProgressDialog;
class QWidget;

// The update check's boxes and dialogs over the main window.
class UpdatePrompts : public UpdateUi
{
public:
    UpdatePrompts(QWidget *parent, std::function<bool()> runGoingOn, std::function<void()> cancel);
    ~UpdatePrompts() override;

    bool confirm(const QString &text) override;
    void showMessage(const QString &text) override;
    void showServerText(const QString &text) override;
    void showDownloadDialog(const QList<qint32> &version, const QUrl &address) override;
    void showProgress() override;
    void hideProgress() override;
    bool runGoingOn() const override { return m_runGoingOn(); }

private:
    QWidget *m_parent;
    // Called on every runGoingOn query, so it must hold a callable for the object's whole
    // lifetime.
    std::function<bool()> m_runGoingOn;
    std::function<void()> m_cancel;
    QPointer<QProgressDialog> m_progress;
};
