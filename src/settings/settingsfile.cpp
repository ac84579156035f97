#include "settingsfile.h"

#include "filesystem.h"
#include "lenientxmldocument.h"
#include "messagetable.h"
#include "protocolfile.h"
#include "settingsxmlwriter.h"
#include "syncoptions.h"
#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUtf8StringView>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int None = LenientXmlDocument::None;

// Filter texts are kept as UTF-8, the encoding of file names here. A text that is
// not valid UTF-8 comes from a file written elsewhere in the declared ISO-8859-1.
QByteArray textBytes(const QString &text)
{
    return text.toUtf8();
}

QString textFromBytes(const QByteArray &bytes)
{
    return QUtf8StringView(bytes).isValidUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// Decimal digits with an optional sign, too many for 32 bits.
bool isLongInteger(const QByteArray &text)
{
    QByteArrayView digits = QByteArrayView(text).trimmed();
    if (digits.startsWith('-') || digits.startsWith('+'))
        digits = digits.sliced(1);
    return !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QByteArray flag(bool on)
{
    return on ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}

// A folder path has no trailing "/" except the root itself.
QByteArray withoutTrailingSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

bool isBelow(const QByteArray &path, const QByteArray &folder)
{
    if (folder == "/")
        return path.startsWith('/');
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == '/');
}

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The decoded text of a child of Set_0; "" when the element is missing.
QByteArray stringValue(const LenientXmlDocument &doc, int set, QByteArrayView name)
{
    const int element = doc.child(set, name);
    return element == None ? QByteArray() : LenientXmlDocument::decodeEntities(doc.text(element));
}

// Each option first gets its default and then, when the element is there, the
// file's value; a value that is no number stops the reading at that option.
class OptionReader
{
public:
    OptionReader(const LenientXmlDocument &doc, int set) : m_doc(doc), m_set(set) {}

    bool text(QByteArrayView name, QString &field) const
    {
        field = textFromBytes(stringValue(m_doc, m_set, name));
        return true;
    }

    bool boolean(QByteArrayView name, bool &field, bool absent) const
    {
        field = absent;
        const int element = m_doc.child(m_set, name);
        if (element == None)
            return true;
        const std::optional<bool> value = LenientXmlDocument::toBoolean(m_doc.text(element));
        if (!value)
            return false;
        field = *value;
        return true;
    }

    // An option that is not read keeps only its default.
    bool absent(bool &field, bool absent) const
    {
        field = absent;
        return true;
    }

    // A limit: 0 (none) when absent; a negative one counts as none.
    bool count(QByteArrayView name, int &field) const
    {
        field = 0;
        const int element = m_doc.child(m_set, name);
        if (element == None)
            return true;
        const QByteArray text = m_doc.text(element);
        if (const std::optional<qint32> value = LenientXmlDocument::toInteger(text)) {
            field = qMax(0, *value);
            return true;
        }
        return isLongInteger(text);
    }

    // Any integer is read; one that is none of the three states is grey, as the
    // filter takes it (also one beyond 32 bits). Only text that is no number fails.
    bool triState(QByteArrayView name, int &field) const
    {
        field = SyncOptions::Grey;
        const int element = m_doc.child(m_set, name);
        if (element == None)
            return true;
        const QByteArray text = m_doc.text(element);
        if (const std::optional<qint32> value = LenientXmlDocument::toInteger(text)) {
            if (*value >= SyncOptions::Unchecked && *value <= SyncOptions::Grey)
                field = *value;
            return true;
        }
        return isLongInteger(text);
    }

private:
    const LenientXmlDocument &m_doc;
    int m_set;
};

} // namespace

SettingsFile::SettingsFile(SettingsTarget &target, FileSystem &fileSystem)
    : m_target(target), m_fs(fileSystem)
{
}

QString SettingsFile::BuildCaption(const QString &FileName)
{
    QString caption = MessageTable::text(ProductName) + u' ' + QString::number(ORDOVIX_VERSION_MAJOR)
        + u'.' + QString::number(ORDOVIX_VERSION_MINOR);
    if (!FileName.isEmpty())
        caption += " - ["_L1 + QFileInfo(FileName).fileName() + u']';
    return caption;
}

QByteArray SettingsFile::settingsBytes(const QByteArray &synDrive) const
{
    const SyncOptions &o = m_target.options();
    SettingsXmlWriter w;
    w.openElement(MessageTable::text(ProductName).toUtf8());
    w.addLeaf("Version", QByteArray::number(WrittenVersion));
    w.addLeaf("Set_Count", "1");
    w.openElement("Set_0");
    w.addLeaf("SYN-Drive", synDrive);
    w.addLeaf("Left", m_target.leftFolder());
    w.addLeaf("Right", m_target.rightFolder());
    w.addLeaf("FilterFile", textBytes(o.FilterFile));
    w.addLeaf("FilterFolder", textBytes(o.FilterFolder));
    w.addLeaf("NonfilterFile", textBytes(o.NonfilterFile));
    w.addLeaf("NonfilterFolder", textBytes(o.NonfilterFolder));
    w.addLeaf("FilterFileChecked", flag(o.FilterFileOn));
    w.addLeaf("FilterFolderChecked", flag(o.FilterFolderOn));
    w.addLeaf("NonfilterFileChecked", flag(o.NonfilterFileOn));
    w.addLeaf("NonfilterFolderChecked", flag(o.NonfilterFolderOn));
    w.addLeaf("FilterFileAll", flag(o.FilterFileAll));
    w.addLeaf("FilterFolderAll", flag(o.FilterFolderAll));
    w.addLeaf("NonfilterFileAll", flag(o.NonfilterFileAll));
    w.addLeaf("NonfilterFolderAll", flag(o.NonfilterFolderAll));
    w.addLeaf("Files", flag(o.Files));
    w.addLeaf("Overwrite", flag(o.Overwrite));
    w.addLeaf("Folders", flag(o.Folders));
    w.addLeaf("Selected", flag(o.Selected));
    w.addLeaf("CopyAttributes", flag(o.CopyAttributes));
    w.addLeaf("ResetArchive", flag(o.ResetArchive));
    w.addLeaf("OneHour", flag(o.OneHour));
    w.addLeaf("AttrFiA", QByteArray::number(o.AttrFiA));
    w.addLeaf("AttrFiR", QByteArray::number(o.AttrFiR));
    w.addLeaf("AttrFiH", QByteArray::number(o.AttrFiH));
    w.addLeaf("AttrFiS", QByteArray::number(o.AttrFiS));
    w.addLeaf("AttrFiC", QByteArray::number(o.AttrFiC));
    w.addLeaf("AttrFoA", QByteArray::number(o.AttrFoA));
    w.addLeaf("AttrFoR", QByteArray::number(o.AttrFoR));
    w.addLeaf("AttrFoH", QByteArray::number(o.AttrFoH));
    w.addLeaf("AttrFoS", QByteArray::number(o.AttrFoS));
    w.addLeaf("AttrFoC", QByteArray::number(o.AttrFoC));
    w.addLeaf("AttrFiAll", flag(o.AttrFiAll));
    w.addLeaf("AttrFoAll", flag(o.AttrFoAll));
    w.addLeaf("CreateFolders", flag(o.CreateFolders));
    // Written only when on, so that a file without it keeps its exact bytes.
    if (o.TwoWayMemory)
        w.addLeaf("TwoWayMemory", flag(true));
    // Newer options only when they differ from their defaults: a file without them
    // keeps its bytes, and older builds pass over what they do not know.
    const SyncOptions defaults;
    if (o.KeepVersions != defaults.KeepVersions)
        w.addLeaf("KeepVersions", flag(o.KeepVersions));
    if (o.VersionsFolder != defaults.VersionsFolder)
        w.addLeaf("VersionsFolder", textBytes(o.VersionsFolder));
    if (o.VersionsDays != defaults.VersionsDays)
        w.addLeaf("VersionsDays", QByteArray::number(o.VersionsDays));
    if (o.VersionsRuns != defaults.VersionsRuns)
        w.addLeaf("VersionsRuns", QByteArray::number(o.VersionsRuns));
    if (o.VerifyCopies != defaults.VerifyCopies)
        w.addLeaf("VerifyCopies", flag(o.VerifyCopies));
    w.closeElement();
    w.closeElement();
    return w.bytes();
}

bool SettingsFile::SaveSettingsFile(const QString &FileName)
{
    if (FileName.isEmpty())
        return false;
    const QByteArray folder = QFile::encodeName(QFileInfo(FileName).absolutePath());
    const QByteArray bytes = settingsBytes(m_fs.mountPoint(folder));

    // The new content replaces the old file only once it is complete on disk.
    QSaveFile file(FileName);
    // flush() before commit(): Qt 6.4's commit() reports success after a buffered write
    // that a full disk refused, and would put an empty file in the old one's place.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
        && file.commit();
    if (!written) {
        m_target.showFileError(ProtocolFile::cannotCreateText(FileName));
        return false;
    }
    m_target.setSettingsFileName(FileName);
    m_target.setCaption(BuildCaption(FileName));
    return true;
}

bool SettingsFile::LoadSettingsFile(const QString &FileName, bool BatchMode, bool Silent, bool DriveDynamic)
{
    return load(QFile::encodeName(FileName), FileName, BatchMode, Silent, DriveDynamic);
}

bool SettingsFile::LoadSettingsFile(const QByteArray &path, bool BatchMode, bool Silent, bool DriveDynamic)
{
    return load(path, QFile::decodeName(path), BatchMode, Silent, DriveDynamic);
}

bool SettingsFile::load(const QByteArray &path, const QString &fileName, bool batchMode, bool silent,
                        bool driveDynamic)
{
    // Links followed: a link to a settings file names that file.
    const QByteArray resolved = path.isEmpty() ? QByteArray() : m_fs.canonicalPath(path);
    if (resolved.isEmpty() || m_fs.folderExists(resolved)) {
        report(FileNotFound, fileName, batchMode, silent);
        return false;
    }

    bool allFound = true;
    bool stopQuietly = false;
    const int error = readFile(path, batchMode, driveDynamic, allFound, stopQuietly);
    if (stopQuietly)
        return false;

    m_target.runEnablingRules();
    if (error != 0) {
        report(error, fileName, batchMode, silent);
        return false;
    }
    m_target.setSettingsFileName(fileName);
    m_target.setCaption(BuildCaption(fileName));
    if (!batchMode && !silent && !allFound)
        m_target.postDeferredNotice(MissingFolders, SettingsTarget::NoticeType::Warning);
    return true;
}

int SettingsFile::readFile(const QByteArray &path, bool batchMode, bool driveDynamic, bool &allFound,
                           bool &stopQuietly)
{
    // A fifo or device is never opened: reading it could block or never end.
    QByteArray bytes;
    if (WholeFile::read(path, MaximumFileSize, bytes) != 0)
        return FormatError;

    LenientXmlDocument doc;
    if (!doc.parse(bytes))
        return FormatError;
    const int root = doc.root();
    if (root == None || doc.name(root) != MessageTable::text(ProductName).toUtf8())
        return FormatError;

    int version = 0;
    if (const int element = doc.child(root, "Version"); element != None) {
        const std::optional<qint32> value = LenientXmlDocument::toInteger(doc.text(element));
        if (!value)
            return FormatError;
        version = *value;
    }
    if (version < OldestVersion)
        return UnknownVersion;

    const int set = doc.child(root, "Set_0");
    if (set == None)
        return FormatError;

    readFolders(doc, set, path, driveDynamic, allFound);
    if (batchMode && !allFound) {
        stopQuietly = true;
        return 0;
    }

    SyncOptions options = m_target.options();
    const bool complete = readOptions(doc, set, batchMode, options);
    m_target.setOptions(options);
    return complete ? 0 : FormatError;
}

void SettingsFile::readFolders(const LenientXmlDocument &doc, int set, const QByteArray &path,
                               bool driveDynamic, bool &allFound)
{
    // Runs of "/" made one first: every later step walks the path.
    QByteArray left = FileSystem::collapseSeparators(stringValue(doc, set, "Left"));
    QByteArray right = FileSystem::collapseSeparators(stringValue(doc, set, "Right"));
    if (driveDynamic && doc.child(set, "SYN-Drive") != None) {
        const QByteArray stored = stringValue(doc, set, "SYN-Drive");
        const QByteArray current = m_fs.mountPoint(path);
        left = moveToVolume(left, stored, current);
        right = moveToVolume(right, stored, current);
    }

    if (isFolder(left)) {
        m_target.setMissingLeftFolder({});
        m_target.setLeftFolder(left);
    } else {
        allFound = false;
        m_target.setMissingLeftFolder(left);
    }

    // The right side only needs its volume: a missing target folder on a present
    // volume is not missing.
    const QByteArray root = driveRoot(right);
    if (!root.isEmpty() && isFolder(root)) {
        m_target.setMissingRightFolder({});
        if (allFound)
            m_target.setRightFolder(right);
    } else {
        allFound = false;
        m_target.setMissingRightFolder(root.isEmpty() ? right : root);
    }
}

bool SettingsFile::readOptions(const LenientXmlDocument &doc, int set, bool batchMode, SyncOptions &o) const
{
    const OptionReader r(doc, set);
    return r.text("FilterFile", o.FilterFile)
        && r.text("FilterFolder", o.FilterFolder)
        && r.text("NonfilterFile", o.NonfilterFile)
        && r.text("NonfilterFolder", o.NonfilterFolder)
        && r.boolean("FilterFileChecked", o.FilterFileOn, false)
        && r.boolean("FilterFolderChecked", o.FilterFolderOn, false)
        && r.boolean("NonfilterFileChecked", o.NonfilterFileOn, false)
        && r.boolean("NonfilterFolderChecked", o.NonfilterFolderOn, false)
        && r.boolean("FilterFileAll", o.FilterFileAll, false)
        && r.boolean("FilterFolderAll", o.FilterFolderAll, false)
        && r.boolean("NonfilterFileAll", o.NonfilterFileAll, false)
        && r.boolean("NonfilterFolderAll", o.NonfilterFolderAll, false)
        && r.boolean("Files", o.Files, true)
        && r.boolean("Folders", o.Folders, true)
        && r.boolean("CopyAttributes", o.CopyAttributes, true)
        && r.boolean("ResetArchive", o.ResetArchive, false)
        && r.boolean("OneHour", o.OneHour, false)
        // A batch run never works on a selection: there is no one to make it.
        && (batchMode ? r.absent(o.Selected, false) : r.boolean("Selected", o.Selected, false))
        && r.triState("AttrFiA", o.AttrFiA)
        && r.triState("AttrFiR", o.AttrFiR)
        && r.triState("AttrFiH", o.AttrFiH)
        && r.triState("AttrFiS", o.AttrFiS)
        && r.triState("AttrFiC", o.AttrFiC)
        && r.triState("AttrFoA", o.AttrFoA)
        && r.triState("AttrFoR", o.AttrFoR)
        && r.triState("AttrFoH", o.AttrFoH)
        && r.triState("AttrFoS", o.AttrFoS)
        && r.triState("AttrFoC", o.AttrFoC)
        && r.boolean("AttrFiAll", o.AttrFiAll, false)
        && r.boolean("AttrFoAll", o.AttrFoAll, false)
        && r.boolean("Overwrite", o.Overwrite, true)
        && r.boolean("CreateFolders", o.CreateFolders, true)
        && r.boolean("TwoWayMemory", o.TwoWayMemory, false)
        && r.boolean("KeepVersions", o.KeepVersions, false)
        && r.text("VersionsFolder", o.VersionsFolder)
        && r.count("VersionsDays", o.VersionsDays)
        && r.count("VersionsRuns", o.VersionsRuns)
        && r.boolean("VerifyCopies", o.VerifyCopies, false);
}

// Only absolute paths count: a relative one would depend on the current folder; nor
// does one longer than the system takes.
bool SettingsFile::isFolder(const QByteArray &path)
{
    if (!path.startsWith('/') || path.size() > FileSystem::MaxPathLength)
        return false;
    const QByteArray resolved = m_fs.canonicalPath(path);
    return !resolved.isEmpty() && m_fs.folderExists(resolved);
}

// The mount point of the volume the path is on; for a path that does not exist
// (yet), that of its nearest existing parent. Empty for a relative path.
QByteArray SettingsFile::driveRoot(const QByteArray &path)
{
    if (!path.startsWith('/') || path.size() > FileSystem::MaxPathLength)
        return {};
    QByteArray existing = path;
    while (existing != "/" && m_fs.kind(existing) == FileSystem::Kind::None)
        existing = parentOf(existing);
    return m_fs.mountPoint(existing);
}

QByteArray SettingsFile::moveToVolume(const QByteArray &path, const QByteArray &storedMount,
                                      const QByteArray &currentMount)
{
    const QByteArray from = withoutTrailingSlash(storedMount);
    const QByteArray to = withoutTrailingSlash(currentMount);
    if (!from.startsWith('/') || !to.startsWith('/') || !isBelow(path, from))
        return path;
    QByteArray rest = path.mid(from.size());
    while (rest.startsWith('/'))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return to;
    return to == "/" ? to + rest : to + '/' + rest;
}

void SettingsFile::report(int messageId, const QString &fileName, bool batchMode, bool silent)
{
    const QString text = messageId == FileNotFound ? MessageTable::format(messageId, {fileName})
                                                   : MessageTable::text(messageId);
    if (batchMode) {
        m_target.protocol().add(text);
        const QByteArray protocolFile = m_target.batchProtocolFile();
        QString error;
        if (!protocolFile.isEmpty() && !ProtocolFile::saveRtf(m_target.protocol(), protocolFile, &error))
            m_target.showFileError(error);
        return;
    }
    if (silent)
        return;
    if (messageId == FileNotFound)
        m_target.showWarning(text);
    else
        m_target.postDeferredNotice(messageId, SettingsTarget::NoticeType::Error);
}

std::optional<std::pair<QByteArray, QByteArray>> SettingsFile::storedFolders(const QByteArray &path)
{
    QByteArray bytes;
    LenientXmlDocument doc;
    if (WholeFile::read(path, MaximumFileSize, bytes) != 0 || !doc.parse(bytes) || doc.root() == None)
        return std::nullopt;
    const int set = doc.child(doc.root(), "Set_0");
    if (set == None)
        return std::nullopt;
    return std::pair{FileSystem::collapseSeparators(stringValue(doc, set, "Left")),
                     FileSystem::collapseSeparators(stringValue(doc, set, "Right"))};
}
