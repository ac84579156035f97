/*
 * Copies or moves items into a target folder. run checks each source, gives a copy into its own
 * folder a fresh name, refuses a folder going into itself, then hands the item to copyItem or
 * moveItem, which recurse through folders. A move first tries a rename; across file systems it
 * becomes copy-then-delete, and a folder holding a mount is refused. m_failures collects per-item
 * reasons, m_yesAll remembers a replace-all answer, and m_cancel latches a cancel request and is
 * also handed to copyFile. Each step returns an Outcome; Cancelled climbs straight up and ends the
 * run.
 */
#include "filetransfer.h"

#include "filedeletion.h"
#include "messagetable.h"
#include "transferprompts.h"

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

constexpr int IntoItselfMessage = 1132;
constexpr int FileAndFolderMessage = 1133;
constexpr int NeitherMessage = 1134;
constexpr int SameFolderMessage = 1140;
constexpr int LateEntryMessage = 1141;
constexpr int ChangedMessage = 1142;
constexpr int CopySuffixMessage = 1143;
constexpr int NumberedCopySuffixMessage = 1144;

bool isFolder(FileSystem::Kind kind)
{
    return kind == FileSystem::Kind::Folder;
}

// The entry is still the one whose copy began: same inode, size, data time and change
// time (a write in place that keeps size and data time still changes the last).
bool unchanged(const FileSystem::Info &seen, const FileSystem::Info &now)
{
    return seen.kind == now.kind && seen.device == now.device && seen.inode == now.inode && seen.size == now.size
        && seen.lastWriteTime == now.lastWriteTime && seen.changeTime == now.changeTime;
}

} // namespace

FileTransfer::FileTransfer(FileSystem &fs, TransferPrompts &prompts)
    : m_fs(fs)
    , m_prompts(prompts)
{
}

// False when either path cannot be looked at, so an unreadable path never counts as sharing a
// device.
bool FileTransfer::sameFileSystem(FileSystem &fs, const QByteArray &a, const QByteArray &b)
{
    FileSystem::Info ia;
    FileSystem::Info ib;
    return fs.info(a, ia, FileSystem::WithoutAttributes) && fs.info(b, ib, FileSystem::WithoutAttributes)
        && ia.device == ib.device;
}

// Example: "report.txt" as a file splits at the dot at 6 into "report" and ".txt", and the suffix
// goes between them. A folder, or a name like ".profile" (dot at 0), keeps the whole name as base
// and gets the suffix at its end. Number 1 uses the plain suffix; from 2 on the numbered one is
// used.
QByteArray FileTransfer::copyName(FileSystem &fs, const QByteArray &folder, const QByteArray &name, bool isFolder)
{
    const qsizetype dot = isFolder ? -1 : name.lastIndexOf('.');
    const QByteArray base = dot > 0 ? name.left(dot) : name;
    const QByteArray extension = dot > 0 ? name.mid(dot) : QByteArray();
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? MessageTable::text(CopySuffixMessage)
                                      : MessageTable::format(NumberedCopySuffixMessage, {QString::number(n)});
        const QByteArray candidate = base + suffix.toUtf8() + extension;
        // Free only when the look-up failed with ENOENT. An existing entry with no error moves on
        // to the next number.
        if (fs.kind(FileSystem::joinPath(folder, candidate)) == FileSystem::Kind::None && fs.lastError() == ENOENT)
            return candidate;
        if (fs.lastError() != 0 && fs.lastError() != ENOENT)
            return candidate; // cannot be looked at: the copy will say why
    }
}

void FileTransfer::fail(const QByteArray &path, const QString &reason)
{
    m_failures.append({path, reason});
}

// The flag is an int so copyFile can watch it through a pointer. Once set, it stays set until run
// resets it.
bool FileTransfer::cancelled()
{
    if (!m_cancel && m_prompts.cancelRequested())
        m_cancel = 1;
    return m_cancel != 0;
}

bool FileTransfer::run(const QList<QByteArray> &sources, const QByteArray &targetFolder, Mode mode)
{
    m_failures.clear();
    m_yesAll = false;
    m_cancel = 0;
    // Resolved once so that the into-itself test below compares real paths, not links.
    const QByteArray realTarget = m_fs.canonicalPath(targetFolder);
    for (const QByteArray &source : sources) {
        const FileSystem::Kind kind = m_fs.kind(source);
        if (kind == FileSystem::Kind::None) {
            fail(source, m_fs.lastErrorText());
            continue;
        }
        QByteArray name = FileSystem::fileName(source);
        // A move within its own folder would do nothing and is refused. A copy there needs a new
        // name so it does not land on itself.
        if (m_fs.sameFolder(FileSystem::parentPath(source), targetFolder)) {
            if (mode == Mode::Move) {
                fail(source, MessageTable::text(SameFolderMessage));
                continue;
            }
            name = copyName(m_fs, targetFolder, name, isFolder(kind));
        }
        // Example: copying /a into /a/b finds the target below the source and is refused. Without
        // this, the copy would recurse into its own output.
        if (isFolder(kind) && FileSystem::isAtOrBelow(realTarget, m_fs.canonicalPath(source))) {
            fail(source, MessageTable::text(IntoItselfMessage));
            continue;
        }
        const QByteArray target = FileSystem::joinPath(targetFolder, name);
        const Outcome outcome = mode == Mode::Move ? moveItem(source, target) : copyItem(source, target);
        // Only a cancel makes run return false. Items that failed leave their reasons in
        // m_failures while the loop goes on.
        if (outcome == Outcome::Cancelled || m_cancel)
            return false;
    }
    return true;
}

FileTransfer::Outcome FileTransfer::confirmReplace(const QByteArray &source, const QByteArray &target)
{
    if (m_yesAll)
        return Outcome::Done;
    FileSystem::Info existing;
    FileSystem::Info incoming;
    m_fs.info(target, existing, FileSystem::WithoutAttributes);
    m_fs.info(source, incoming, FileSystem::WithoutAttributes);
    // No skips the item without recording a failure. Any answer other than the three named ones is
    // a cancel.
    switch (m_prompts.confirmReplace(target, existing, incoming)) {
    case TransferPrompts::Answer::YesAll:
        m_yesAll = true;
        return Outcome::Done;
    case TransferPrompts::Answer::Yes:
        return Outcome::Done;
    case TransferPrompts::Answer::No:
        return Outcome::Incomplete;
    default:
        return Outcome::Cancelled;
    }
}

FileTransfer::Outcome FileTransfer::copyItem(const QByteArray &source, const QByteArray &target)
{
    if (cancelled())
        return Outcome::Cancelled;
    const FileSystem::Kind kind = m_fs.kind(source);
    const FileSystem::Kind existing = m_fs.kind(target);
    if (refusedKinds(source, kind, existing))
        return Outcome::Incomplete;
    // A folder is listed before its target is made. An existing target folder is merged into, not
    // refused.
    if (isFolder(kind)) {
        QList<FileSystem::Entry> entries;
        if (!m_fs.listFolder(source, entries)) {
            fail(source, m_fs.lastErrorText());
            return Outcome::Incomplete;
        }
        if (existing == FileSystem::Kind::None && !m_fs.createFolder(target)) {
            fail(target, m_fs.lastErrorText());
            return Outcome::Incomplete;
        }
        Outcome result = Outcome::Done;
        // A child's failure marks the whole folder Incomplete but the remaining entries are still
        // copied. Only Cancelled stops the loop.
        for (const FileSystem::Entry &e : std::as_const(entries)) {
            const Outcome o = copyItem(FileSystem::joinPath(source, e.name), FileSystem::joinPath(target, e.name));
            if (o == Outcome::Cancelled)
                return o;
            if (o == Outcome::Incomplete)
                result = o;
        }
        return result;
    }
    if (existing != FileSystem::Kind::None) {
        const Outcome o = confirmReplace(source, target);
        if (o != Outcome::Done)
            return o;
    }
    FileSystem::CopyDetails details;
    details.noReplace = existing == FileSystem::Kind::None; // what came meanwhile was never asked about
    // The callback polls for a cancel request during the copy, and m_cancel lets copyFile stop
    // mid-file.
    const FileSystem::CopyProgress progress = [this](qint64, qint64) { cancelled(); };
    if (!m_fs.copyFile(source, target, progress, &m_cancel, details)) {
        // A cancelled copy records no failure; the run simply ends.
        if (m_fs.lastError() == ECANCELED)
            return Outcome::Cancelled;
        fail(source, m_fs.lastErrorText());
        return Outcome::Incomplete;
    }
    return Outcome::Done;
}

// Moves every listed entry with `operation` (moveItem or moveAcross), then removes the source
// folder, which should now be empty.
FileTransfer::Outcome FileTransfer::moveEntries(const QByteArray &source, const QByteArray &target,
                                                ItemOperation operation)
{
    QList<FileSystem::Entry> listed;
    if (!m_fs.listFolder(source, listed)) {
        fail(source, m_fs.lastErrorText());
        return Outcome::Incomplete;
    }
    Outcome result = Outcome::Done;
    QSet<QByteArray> kept; // listed, not moved, and already reported or declined
    for (const FileSystem::Entry &e : std::as_const(listed)) {
        const Outcome o = (this->*operation)(FileSystem::joinPath(source, e.name), FileSystem::joinPath(target, e.name));
        if (o == Outcome::Cancelled)
            return o;
        if (o == Outcome::Incomplete) {
            result = o;
            // Its failure was already recorded or declined by the user, so it must not be reported
            // again as late.
            kept.insert(e.name);
        }
    }
    if (m_fs.removeEmptyFolder(source))
        return result;
    const int error = m_fs.lastError();
    // Both codes mean the folder still holds something. Any other error is reported as it is.
    if (error != ENOTEMPTY && error != EEXIST) {
        fail(source, FileSystem::errorText(error));
        return Outcome::Incomplete;
    }
    // Not empty: what is there now and was not kept on purpose came after the listing.
    QList<FileSystem::Entry> now;
    // Example: entries a and b were listed and b failed, so kept is {b}. If c arrived meanwhile,
    // only c is reported as late.
    m_fs.listFolder(source, now);
    for (const FileSystem::Entry &e : std::as_const(now)) {
        if (!kept.contains(e.name))
            fail(FileSystem::joinPath(source, e.name), MessageTable::text(LateEntryMessage));
    }
    return Outcome::Incomplete;
}

FileTransfer::Outcome FileTransfer::moveItem(const QByteArray &source, const QByteArray &target)
{
    if (cancelled())
        return Outcome::Cancelled;
    // A rename either moves the whole item at once or fails, leaving the source untouched.
    if (m_fs.renameEntry(source, target))
        return Outcome::Done;
    const int error = m_fs.lastError();
    // EXDEV means the target lies on another file system. A folder holding a mount is refused here
    // once; moveAcross then recurses into itself, not back into this step.
    if (error == EXDEV)
        return holdsMount(source) ? Outcome::Incomplete : moveAcross(source, target);
    // EEXIST or ENOTEMPTY means the target name is taken. Every other error ends this item.
    if (error != EEXIST && error != ENOTEMPTY) {
        fail(source, FileSystem::errorText(error));
        return Outcome::Incomplete;
    }
    const FileSystem::Kind kind = m_fs.kind(source);
    const FileSystem::Kind existing = m_fs.kind(target);
    if (isFolder(existing) != isFolder(kind)) {
        fail(source, MessageTable::text(FileAndFolderMessage));
        return Outcome::Incomplete;
    }
    if (isFolder(kind))
        return moveEntries(source, target, &FileTransfer::moveItem); // folders merge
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
        m_fs.renameEntry(aside, target);
        return Outcome::Incomplete;
    }
    m_fs.removePermanently(aside);
    return Outcome::Done;
}

bool FileTransfer::holdsMount(const QByteArray &folder)
{
    // Taken apart item by item, a volume mounted inside would be emptied. Looked at
    // once where a move leaves its file system: the mounts below are all known then.
    if (m_fs.kind(folder) != FileSystem::Kind::Folder)
        return false;
    const QString reason = FileDeletion::mountReason(m_fs, folder);
    if (!reason.isEmpty())
        fail(folder, reason);
    return !reason.isEmpty();
}

bool FileTransfer::refusedKinds(const QByteArray &source, FileSystem::Kind kind, FileSystem::Kind existing)
{
    // Neither file nor folder is refused. So is a file onto a folder or a folder onto a file. Each
    // refusal records its reason before returning true.
    if (kind == FileSystem::Kind::Other) {
        fail(source, MessageTable::text(NeitherMessage));
        return true;
    }
    if (existing != FileSystem::Kind::None && isFolder(existing) != isFolder(kind)) {
        fail(source, MessageTable::text(FileAndFolderMessage));
        return true;
    }
    return false;
}

FileTransfer::Outcome FileTransfer::moveAcross(const QByteArray &source, const QByteArray &target)
{
    if (cancelled())
        return Outcome::Cancelled;
    const FileSystem::Kind kind = m_fs.kind(source);
    const FileSystem::Kind existing = m_fs.kind(target);
    if (kind == FileSystem::Kind::None) {
        fail(source, m_fs.lastErrorText());
        return Outcome::Incomplete;
    }
    if (refusedKinds(source, kind, existing))
        return Outcome::Incomplete;
    if (!isFolder(kind))
        return moveFileAcross(source, target, existing != FileSystem::Kind::None);
    // The source folder goes only when moveEntries finds it empty after its entries have moved.
    if (existing == FileSystem::Kind::None && !m_fs.createFolder(target)) {
        fail(target, m_fs.lastErrorText());
        return Outcome::Incomplete;
    }
    return moveEntries(source, target, &FileTransfer::moveAcross);
}

FileTransfer::Outcome FileTransfer::moveFileAcross(const QByteArray &source, const QByteArray &target, bool replacing)
{
    if (replacing) {
        const Outcome o = confirmReplace(source, target);
        if (o != Outcome::Done)
            return o;
    }
    // copyFile fills `seen` with the source as it was copied. This is compared with a fresh look
    // once the copy is done.
    FileSystem::Info seen;
    FileSystem::CopyDetails details;
    details.noReplace = !replacing;
    details.sourceSeen = &seen;
    const FileSystem::CopyProgress progress = [this](qint64, qint64) { cancelled(); };
    if (!m_fs.copyFile(source, target, progress, &m_cancel, details)) {
        if (m_fs.lastError() == ECANCELED)
            return Outcome::Cancelled;
        fail(source, m_fs.lastErrorText());
        return Outcome::Incomplete;
    }
    // Looked at again: a change while it was copied is not in the copy.
    FileSystem::Info now;
    if (!m_fs.info(source, now, FileSystem::WithoutAttributes)) {
        if (m_fs.lastError() == ENOENT)
            return Outcome::Done; // gone meanwhile: the copy is all there is
        fail(source, m_fs.lastErrorText());
        return Outcome::Incomplete;
    }
    // A changed source is kept and the copy stays at the target. The item is reported rather than
    // deleted.
    if (!unchanged(seen, now)) {
        fail(source, MessageTable::text(ChangedMessage));
        return Outcome::Incomplete;
    }
    if (!m_fs.removePermanently(source)) {
        fail(source, m_fs.lastErrorText());
        return Outcome::Incomplete;
    }
    return Outcome::Done;
}
