#pragma once

#include "schedulestore.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class QWidget;

// "Zeitplan…": when the loaded job runs by itself (a systemd user timer), whether it
// runs when its disk is attached, and every Ordovix schedule of the user with
// "Entfernen". Without a systemd user manager it offers the crontab line instead.
class ScheduleDialog : public QDialog
{
    Q_OBJECT
public:
    // `program`: what the timer and the watcher start (the running program by default).
    ScheduleDialog(const QByteArray &job, SystemctlRunner &runner, QWidget *parent = nullptr,
                   const QByteArray &program = {});

    // Writes what the controls say; false with the reason shown in the dialog.
    bool apply();
    // Removes the schedule selected in the list.
    void removeSelected();

    ScheduleSpec spec() const;
    QString errorText() const;

private:
    void showJob();
    void refreshList();
    void updateEnabling();
    void chooseProtocol();
    void setError(const QString &text);
    static void startWatcher(const QByteArray &program);

    QByteArray m_job;
    SystemctlRunner &m_runner;
    ScheduleStore m_store;
    bool m_hasManager = false;

    QComboBox *m_kind = nullptr;
    QTimeEdit *m_time = nullptr;
    QList<QCheckBox *> m_days;
    QCheckBox *m_persistent = nullptr;
    QLineEdit *m_protocol = nullptr;
    QCheckBox *m_onAttach = nullptr;
    QCheckBox *m_everyRun = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_noManager = nullptr;
    QLineEdit *m_cronLine = nullptr;
    QLabel *m_error = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_remove = nullptr;
};
