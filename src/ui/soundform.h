#pragma once

#include "soundchoices.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QFileDialog;
class QLabel;
class QPushButton;
class VxEdit;

// "Ereignis-Klänge definieren": the sounds after deleting and at the end of a run.
// "&Ok" writes the choices; "&Abbruch", Escape and closing write none.
class SoundForm : public QDialog
{
    Q_OBJECT

public:
    SoundForm(const SoundChoices &choices, QWidget *parent = nullptr);

    // The choices as the dialog shows them now (what "&Ok" would write).
    SoundChoices choices() const;

    // The file dialog opened by the edit boxes' buttons (tests answer it).
    static QString fileFilter();

Q_SIGNALS:
    // The file dialog is open (tests choose a file in it).
    void fileDialogOpened(QFileDialog *dialog);

private:
    void fitToFont();
    void runEnablingRules();
    // False when the dialog was left without a file.
    bool chooseFile(VxEdit *edit);

    QButtonGroup *m_del = nullptr;
    QButtonGroup *m_end = nullptr;
    VxEdit *m_delFile = nullptr;
    VxEdit *m_endFile = nullptr;
    QCheckBox *m_pauseOnly = nullptr;
    QCheckBox *m_deletedOnly = nullptr;
    QCheckBox *m_copiedOnly = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_ok = nullptr;
};
