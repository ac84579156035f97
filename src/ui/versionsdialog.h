#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <functional>

class FileSystem;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

// "Versionen...": where the old versions go and how long they stay (the job's
// versions folder and limits), the run folders of a side's versions folder with date,
// number of files and size, a tree of one run's items, and putting selected items back
// where they came from or into a folder the user picks.
class VersionsDialog : public QDialog
{
    Q_OBJECT

public:
    struct Settings
    {
        QString folder; // empty: ".Ordovix-Versionen" in the target folder
        int days = 0;
        int runs = 0;
    };

    VersionsDialog(FileSystem &fs, const QByteArray &leftRoot, const QByteArray &rightRoot,
                   const Settings &settings, QWidget *parent = nullptr);

    Settings settings() const;

    // Asked before a restore replaces a file (message 1130); tests answer it. By
    // default a question box with Yes and No.
    void setReplaceQuestion(std::function<bool(const QString &text)> question);
    // Where "Wiederherstellen nach..." puts the items; by default a folder dialog.
    void setFolderChooser(std::function<QByteArray()> chooser);
    // Reports failures (message 1131 and the list); by default a warning box.
    void setFailureReport(std::function<void(const QString &text)> report);
    // Opens a folder in the desktop's file manager; by default the desktop's handler.
    void setFolderOpener(std::function<void(const QByteArray &folder)> opener);

    // Reads the chosen side's versions folder again.
    void reload();

private:
    struct Place
    {
        QString label;
        QByteArray versionsFolder;
        QByteArray targetRoot;
    };
    void fillPlaces();
    void showRun();
    void addItems(QTreeWidgetItem *parent, const QByteArray &folder, int depth);
    QList<QByteArray> selectedItems() const;
    QByteArray currentRunFolder() const;
    void restoreTo(bool chooseFolder);
    void showInFileManager();
    void updateButtons();

    FileSystem &m_fs;
    QByteArray m_leftRoot;
    QByteArray m_rightRoot;
    QList<Place> m_places;

    QLineEdit *m_folder = nullptr;
    QToolButton *m_chooseFolder = nullptr;
    QSpinBox *m_days = nullptr;
    QSpinBox *m_runs = nullptr;
    QComboBox *m_place = nullptr;
    QTreeWidget *m_runList = nullptr;
    QTreeWidget *m_items = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_restoreTo = nullptr;
    QPushButton *m_show = nullptr;

    std::function<bool(const QString &)> m_replaceQuestion;
    std::function<QByteArray()> m_folderChooser;
    std::function<void(const QString &)> m_failureReport;
    std::function<void(const QByteArray &)> m_folderOpener;
};
