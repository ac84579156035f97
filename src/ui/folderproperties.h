#pragma once

#include <QByteArray>
#include <QDialog>

class FileSystem;

// The properties of a side's folder: the desktop's file manager shows them
// (org.freedesktop.FileManager1.ShowItemProperties on the session bus); without a
// bus, without the service, on an error or without an answer within 2 s, our own
// dialog shows place, type, content count, time, attributes, owner, rights, mount
// point and type, and free space.
class FolderProperties : public QDialog
{
    Q_OBJECT

public:
    FolderProperties(FileSystem &fs, const QByteArray &folder, QWidget *parent = nullptr);

    // Asks the file manager, falling back to the dialog (shown, not modal).
    static void show(FileSystem &fs, const QByteArray &folder, QWidget *parent);
    // The rows of the dialog: caption and value.
    QList<QPair<QString, QString>> rows() const { return m_rows; }

    static constexpr int ServiceTimeout = 2000; // ms

private:
    QList<QPair<QString, QString>> m_rows;
};
