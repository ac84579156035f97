#pragma once

#include <QWidget>

class Protocol;
class ProtocolDelegate;
class ProtocolListView;
class ProtocolModel;
class QAction;
class QListView;
class QMenu;
class QPrinter;

// The protocol page's view: a virtualised list over the Protocol (uniform rows, no
// wrap, horizontal scrolling) with a delegate that paints colour, style and the bold
// stretch. It follows the end unless the user scrolled up. Its context menu offers
// "Alles &löschen", "&Drucken...", "Speichern unter..." (enabled when there are lines),
// "&Kopieren" and "Alles &markieren".
class ProtocolView : public QWidget
{
    Q_OBJECT

public:
    explicit ProtocolView(Protocol &protocol, QWidget *parent = nullptr);

    QListView *listView() const;
    QMenu *contextMenu() const;
    ProtocolModel *model() const { return m_model; }

    // The menu's actions (object names Loeschen1, Drucken1, Speichernunter1,
    // Kopieren1, Allesmarkieren1).
    QAction *clearAction() const { return m_clear; }
    QAction *printAction() const { return m_print; }
    QAction *saveAction() const { return m_save; }
    QAction *copyAction() const { return m_copy; }
    QAction *selectAllAction() const { return m_selectAll; }

    // The selected lines as plain text, one per line.
    QString selectedText() const;
    void copySelection();
    void selectAll();
    void clearAll();

    // Builds a document from the lines (only now) and prints it; false with *error set
    // when printing failed.
    bool print(QPrinter &printer, QString *error = nullptr);
    // Printer dialog, then print (document name "Ordovix"); failures shown in a box.
    void printWithDialog();
    // A name ending in ".txt" (any case) is saved as plain text, else as RTF; the
    // error is "Datei %s kann nicht erstellt werden" with the name; the old file stays.
    bool saveTo(const QString &fileName, QString *error = nullptr);
    // "Protokoll speichern unter" dialog (Qt's own), then saveTo; failures in a box.
    void saveWithDialog();

Q_SIGNALS:
    // A box or dialog is about to open / has closed (the window uses it for tests).
    void errorShown(const QString &text);

private:
    void updateActions();
    void rowsArrived(int first, int last);
    void showError(const QString &text);

    Protocol &m_protocol;
    ProtocolModel *m_model = nullptr;
    ProtocolDelegate *m_delegate = nullptr;
    ProtocolListView *m_list = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_clear = nullptr;
    QAction *m_print = nullptr;
    QAction *m_save = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_selectAll = nullptr;
    QString m_saveFolder;
};
