/*
 * Shows a folder's properties through the desktop file manager over the session bus, or else in a
 * form dialog of caption and value rows. show makes the bus call asynchronously and builds the
 * dialog only when there is no bus or the call ends in an error. The constructor gathers every
 * value at once from FileSystem, MountTable and a listing of the folder, keeps them in m_rows,
 * then lays them out as selectable labels.
 */
#include "folderproperties.h"

#include "filelistmodel.h"
#include "filesystem.h"
#include "messagetable.h"
#include "mounttable.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Turns the nine low permission bits into letters, owner first, testing 0400 for i = 0 down to
// 0001 for i = 8; mode 0754 gives rwxr-xr--.
QString rights(quint32 mode)
{
    QString text;
    const char letters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        text.append(QLatin1Char((mode & (0400u >> i)) ? letters[i] : '-'));
    return text;
}

} // namespace

FolderProperties::FolderProperties(FileSystem &fs, const QByteArray &folder, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"FolderProperties"_s);
    setWindowTitle(MessageTable::text(1000) + u" - "_s + QString::fromUtf8(FileSystem::fileName(folder)));
    // show creates the dialog with new and keeps no pointer to it, so it deletes itself when
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    const QLocale locale;
    FileSystem::Info info;
    fs.info(folder, info, FileSystem::WithAttributes);
    QList<FileSystem::Entry> entries;
    const bool listed = fs.listFolder(folder, entries);
    int folders = 0;
    // Only plain folders count as folders; every other entry, links included, is counted under
    // files in the content row.
    for (const FileSystem::Entry &e : std::as_const(entries))
        folders += e.kind == FileSystem::Kind::Folder;
    const QByteArray mount = fs.mountPoint(folder);
    QByteArray fsType;
    // When several mount entries share the mount point, the last one listed sets the type.
    for (const MountTable::Mount &m : MountTable::current()) {
        if (m.mountPoint == mount)
            fsType = m.fsType;
    }
    qint64 free = 0;
    qint64 total = 0;
    const bool space = fs.volumeSpace(folder, free, total);
    // For a folder with no parent path, such as /, place and name both fall back to the whole
    // path.
    m_rows = {
        {u"Ort:"_s, QString::fromUtf8(FileSystem::parentPath(folder).isEmpty() ? folder : FileSystem::parentPath(folder))},
        {u"Name:"_s, QString::fromUtf8(FileSystem::fileName(folder).isEmpty() ? folder : FileSystem::fileName(folder))},
        {u"Typ:"_s, u"Dateiordner"_s},
        {u"Inhalt:"_s, listed ? u"%1 Dateien, %2 Ordner"_s.arg(entries.size() - folders).arg(folders) : fs.lastErrorText()},
        {u"Geändert am:"_s, FileListModel::timeText(info.lastWriteTime, locale)},
        {u"Attribute:"_s, FileListModel::attributeLetters(info.attributes)},
        {u"Besitzer:"_s, FileSystem::userName(info.owner) + u" / "_s + FileSystem::groupName(info.group)},
        {u"Rechte:"_s, rights(info.permissions)},
        {u"Einhängepunkt:"_s, QString::fromUtf8(mount) + u" ("_s + QString::fromUtf8(fsType) + u')'},
        {u"Frei:"_s, space ? FileListModel::sizeText(free, locale) + u" von "_s + FileListModel::sizeText(total, locale) + u" Bytes"_s
                           : fs.lastErrorText()},
    };
    auto *form = new QFormLayout;
    for (const auto &row : std::as_const(m_rows)) {
        auto *value = new QLabel(row.second, this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAccessibleName(row.first);
        form->addRow(row.first, value);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(u"OK"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void FolderProperties::show(FileSystem &fs, const QByteArray &folder, QWidget *parent)
{
    // The parent may be destroyed before the bus answers; the QPointer then hands the fallback
    // dialog a null parent instead of a dangling one.
    QPointer<QWidget> owner(parent);
    const auto fallback = [&fs, folder, owner] {
        auto *dialog = new FolderProperties(fs, folder, owner);
        dialog->QDialog::show();
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallback();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s, u"/org/freedesktop/FileManager1"_s,
                                                       u"org.freedesktop.FileManager1"_s, u"ShowItemProperties"_s);
    const QString uri = QString::fromLatin1("file://" + folder.toPercentEncoding("/"));
    call << QStringList{uri} << QString();
    // The watcher is a child of parent, so if parent is destroyed first the watcher is destroyed
    // with it and no fallback appears.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ServiceTimeout), parent);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, fallback] {
        // No service, an error or no answer in time (the call's own timeout).
        if (watcher->isError())
            fallback();
        watcher->deleteLater();
    });
}
