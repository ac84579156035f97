/*
 * Copies or moves a list of entries into a target folder, recursing through folders. run sets up a
 * window-modal progress dialog and checks each source, then calls copyItem or moveItem. These
 * recurse through eachEntry with a member pointer and return Done, Incomplete or Cancelled. pump
 * keeps the UI alive and turns the dialog's cancel button into m_cancel, which copyFile also
 * watches. Failures are collected in m_failures and shown once at the end; an existing target is
 * replaced only after confirmReplace.
 */
#include "filetransfer.h"

#include "filelistmodel.h"
#include "filesystem.h"
#include "messagetable.h"
#include "panequestion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProgressDialog>

#include <cerrno>

using namespace Qt::StringLiterals;

FileTransfer::FileTransfer(FileSystem &fs, QWidget *parent)
    : m_fs(fs)
    , m_parent(parent)
{
}

FileTransfer::~FileTransfer()
{
    // A dialog left from the last run is deleted here; run also replaces it at the start of each
    // run.
    delete m_progress;
}

bool FileTransfer::sameFileSystem(FileSystem &fs, const QByteArray &a, const QByteArray &b)
{
    FileSystem::Info ia;
    FileSystem::Info ib;
    // If either lookup fails, the two paths count as different file systems.
    return fs.info(a, ia, FileSystem::WithoutAttributes) && fs.info(b, ib, FileSystem::WithoutAttributes)
        && ia.device == ib.device;
}

void FileTransfer::fail(const QByteArray &path, const QString &reason)
{
    m_failures.append(QString::fromUtf8(path) + u" ("_s + reason + u')');
}

void FileTransfer::pump()
{
    // The dialog's own timer shows it half a second after the start; its Abbrechen
    // cancels the copy in progress. Setting its value here would restart that timer.
    static QElapsedTimer clock;
    // The clock is static, so the 50 ms limit on processEvents is shared by every call. Calls in
    // between return at once without checking for cancel.
    if (clock.isValid() && clock.elapsed() < 50)
        return;
    clock.start();
    QCoreApplication::processEvents();
    if (m_progress->wasCanceled())
        m_cancel = 1;
}

bool FileTransfer::run(const QList<QByteArray> &sources, const QByteArray &targetFolder, Mode mode)
{
    m_failures.clear();
    m_yesAll = false;
    m_cancel = 0;
    delete m_progress;
    // The dialog must exist before any item is handled, because pump and confirmReplace use it. A
    // range of 0 to 0 makes it a busy indicator.
    m_progress = new QProgressDialog(MessageTable::text(mode == Mode::Copy ? 1135 : 1136), u"Abbrechen"_s, 0, 0, m_parent);
    m_progress->setWindowTitle(MessageTable::text(1000));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(500);
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    m_progress->setValue(0); // starts the delay
    // The target is compared in canonical form, so a target reached through a link into the source
    // is still refused.
    const QByteArray realTarget = m_fs.canonicalPath(targetFolder);
    bool cancelled = false;
    for (const QByteArray &source : sources) {
        const QByteArray target = FileSystem::joinPath(targetFolder, FileSystem::fileName(source));
        if (source == target)
            continue; // already there
        const FileSystem::Kind kind = m_fs.kind(source);
        if (kind == FileSystem::Kind::None) {
            fail(source, m_fs.lastErrorText());
            continue;
        }
        // A folder cannot go into itself or into a folder below it.
        if (kind == FileSystem::Kind::Folder && FileSystem::isAtOrBelow(realTarget, m_fs.canonicalPath(source))) {
            fail(source, MessageTable::text(1132));
            continue;
        }
        const Outcome outcome = mode == Mode::Move ? moveItem(source, target) : copyItem(source, target);
        if (outcome == Outcome::Cancelled || m_cancel) {
            cancelled = true;
            break;
        }
    }
    m_progress->close();
    if (!m_failures.isEmpty())
        PaneQuestion::tell(m_parent, MessageTable::text(1131) + u"\n\n"_s + m_failures.join(u'\n'));
    // Failures do not make the result false; only a cancel does.
    return !cancelled;
}

FileTransfer::Outcome FileTransfer::confirmReplace(const QByteArray &source, const QByteArray &target)
{
    if (m_yesAll)
        return Outcome::Done;
    FileSystem::Info old;
    FileSystem::Info now;
    m_fs.info(target, old, FileSystem::WithoutAttributes);
    m_fs.info(source, now, FileSystem::WithoutAttributes);
    const QLocale locale;
    const QString text = MessageTable::format(
        1130, {QString::fromUtf8(target), FileListModel::sizeText(old.size, locale),
               FileListModel::timeText(old.lastWriteTime, locale), FileListModel::sizeText(now.size, locale),
               FileListModel::timeText(now.lastWriteTime, locale)});
    // The question holds the dialog's clock: appearing meanwhile it would cover the question.
    const bool shown = m_progress->isVisible();
    // A hidden dialog is reset so its delay timer stops while the question is open. setValue(0)
    // restarts the delay afterwards.
    if (!shown)
        m_progress->reset();
    const PaneQuestion::Answer answer = PaneQuestion::ask(
        m_parent, text, {PaneQuestion::Yes, PaneQuestion::YesAll, PaneQuestion::No, PaneQuestion::Cancel});
    if (!shown)
        m_progress->setValue(0);
    switch (answer) {
    case PaneQuestion::YesAll:
        m_yesAll = true;
        return Outcome::Done;
    case PaneQuestion::Yes:
        return Outcome::Done;
    case PaneQuestion::No:
        // No skips only this item: it counts as incomplete, and the transfer goes on.
        return Outcome::Incomplete;
    default:
        return Outcome::Cancelled;
    }
}

FileTransfer::Outcome FileTransfer::eachEntry(const QList<FileSystem::Entry> &entries, const QByteArray &source,
                                              const QByteArray &target, ItemOperation operation)
{
    Outcome result = Outcome::Done;
    for (const FileSystem::Entry &e : entries) {
        const Outcome o = (this->*operation)(FileSystem::joinPath(source, e.name), FileSystem::joinPath(target, e.name));
        if (o == Outcome::Cancelled)
            return o;
        // An incomplete entry is remembered, but the remaining entries are still handled.
        if (o == Outcome::Incomplete)
            result = o;
    }
    return result;
}

FileTransfer::Outcome FileTransfer::copyItem(const QByteArray &source, const QByteArray &target)
{
    pump();
    if (m_cancel)
        return Outcome::Cancelled;
    const FileSystem::Kind kind = m_fs.kind(source);
    const FileSystem::Kind existing = m_fs.kind(target);
    if (kind == FileSystem::Kind::Other) {
        fail(source, MessageTable::text(1134));
        return Outcome::Incomplete;
    }
    // A folder never replaces a non-folder and a non-folder never replaces a folder; either is a
    // failure for this item.
    if (existing != FileSystem::Kind::None && (existing == FileSystem::Kind::Folder) != (kind == FileSystem::Kind::Folder)) {
        fail(source, MessageTable::text(1133));
        return Outcome::Incomplete;
    }
    if (kind == FileSystem::Kind::Folder) {
        QList<FileSystem::Entry> entries;
        // The source is listed before the target is created, so an unreadable folder leaves no
        // empty copy behind. An existing target folder is merged into.
        if (!m_fs.listFolder(source, entries)) {
            fail(source, m_fs.lastErrorText());
            return Outcome::Incomplete;
        }
        if (existing == FileSystem::Kind::None && !m_fs.createFolder(target)) {
            fail(target, m_fs.lastErrorText());
            return Outcome::Incomplete;
        }
        return eachEntry(entries, source, target, &FileTransfer::copyItem);
    }
    if (existing != FileSystem::Kind::None) {
        const Outcome o = confirmReplace(source, target);
        if (o != Outcome::Done)
            return o;
    }
    const FileSystem::CopyProgress progress = [this](qint64, qint64) { pump(); };
    if (!m_fs.copyFile(source, target, progress, &m_cancel)) {
        // A cancel inside copyFile ends the run without adding a failure entry.
        if (m_fs.lastError() == ECANCELED)
            return Outcome::Cancelled;
        fail(source, m_fs.lastErrorText());
        return Outcome::Incomplete;
    }
    return Outcome::Done;
}

FileTransfer::Outcome FileTransfer::moveItem(const QByteArray &source, const QByteArray &target)
{
    pump();
    if (m_cancel)
        return Outcome::Cancelled;
    if (m_fs.renameEntry(source, target))
        return Outcome::Done;
    const int error = m_fs.lastError();
    // The rename cannot cross file systems, so the item is copied. The source is removed only when
    // the whole copy is Done; a partial copy leaves the source.
    if (error == EXDEV) {
        // Across file systems: the whole item first, then its source.
        const Outcome o = copyItem(source, target);
        if (o == Outcome::Done && !m_fs.removePermanently(source)) {
            fail(source, m_fs.lastErrorText());
            return Outcome::Incomplete;
        }
        return o;
    }
    // Apart from EXDEV, only EEXIST and ENOTEMPTY, which mean the target already exists, lead on
    // to a merge or a replace.
    if (error != EEXIST && error != ENOTEMPTY) {
        fail(source, FileSystem::errorText(error));
        return Outcome::Incomplete;
    }
    const FileSystem::Kind kind = m_fs.kind(source);
    const FileSystem::Kind existing = m_fs.kind(target);
    if ((existing == FileSystem::Kind::Folder) != (kind == FileSystem::Kind::Folder)) {
        fail(source, MessageTable::text(1133));
        return Outcome::Incomplete;
    }
    if (kind == FileSystem::Kind::Folder) {
        // Folders merge: each entry moves on its own; the source folder goes when empty.
        QList<FileSystem::Entry> entries;
        if (!m_fs.listFolder(source, entries)) {
            fail(source, m_fs.lastErrorText());
            return Outcome::Incomplete;
        }
        const Outcome result = eachEntry(entries, source, target, &FileTransfer::moveItem);
        if (result == Outcome::Cancelled)
            return result;
        // The source folder is removed only when every entry moved; otherwise it keeps the entries
        // that did not.
        if (result == Outcome::Done && !m_fs.removePermanently(source)) {
            fail(source, m_fs.lastErrorText());
            return Outcome::Incomplete;
        }
        return result;
    }
    const Outcome o = confirmReplace(source, target);
    if (o != Outcome::Done)
        return o;
    // The old entry steps aside first, so a failing rename loses nothing.
    const QByteArray aside = target + ".~ordovix-replaced";
    if (!m_fs.renameEntry(target, aside)) {
        fail(target, m_fs.lastErrorText());
        return Outcome::Incomplete;
    }
    if (!m_fs.renameEntry(source, target)) {
        fail(source, m_fs.lastErrorText());
        // If moving the source fails, the displaced entry is renamed back to the target name.
        m_fs.renameEntry(aside, target);
        return Outcome::Incomplete;
    }
    // The result of removing the displaced entry is not checked; the move is reported as done
    // either way.
    m_fs.removePermanently(aside);
    return Outcome::Done;
}
