/*
 * Edits a job's version keeping (the folder and two limits) and browses the runs kept there, with
 * restore. fillPlaces turns each non-empty side root into a place, right side first, using the
 * folder field. reload lists the runs of the chosen place, newest first. Selecting a run calls
 * showRun, which fills the item tree, and the three action buttons work on that run and its
 * selected entries. The replace question, folder chooser, failure report and folder opener are
 * std::function members: the constructor sets dialog-based defaults and the setters can replace
 * them, so restoring can run without real boxes. The caller reads the edited values back through
 * settings().
 */
#include "versionsdialog.h"

#include "filelistmodel.h"
#include "filesystem.h"
#include "messagetable.h"
#include "versionstore.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Item data holding the raw byte path of a run or entry, kept beside the decoded display text so
// that restore and open act on the exact bytes.
constexpr int PathRole = Qt::UserRole + 1;
// The run folder's entries are depth 0; addItems lists nothing below depth 64, so at most 65
// levels appear.
constexpr int MaxDepth = 64; // a tree deeper than this is shown down to here

// Decoding is for display only; PathRole keeps the bytes.
QString shown(const QByteArray &path)
{
    return QFile::decodeName(path);
}

QSpinBox *limitBox(const char *name, const QString &accessible, const QString &hint, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // 0 is shown as "unbegrenzt" through the special value text, matching the tooltips in which 0
    // means no limit.
    box->setRange(0, 99999);
    box->setSpecialValueText(u"unbegrenzt"_s);
    box->setAccessibleName(accessible);
    box->setToolTip(hint);
    return box;
}

} // namespace

VersionsDialog::VersionsDialog(FileSystem &fs, const QByteArray &leftRoot, const QByteArray &rightRoot,
                               const Settings &settings, QWidget *parent)
    : QDialog(parent), m_fs(fs), m_leftRoot(leftRoot), m_rightRoot(rightRoot)
{
    setObjectName(u"VersionsForm"_s);
    setWindowTitle(u"Versionen"_s);
    resize(820, 540);

    // Defaults for the four hooks; the setters below can replace each of them, for example with
    // one that answers without opening a box.
    m_replaceQuestion = [this](const QString &text) {
        return QMessageBox::question(this, MessageTable::text(1000), text) == QMessageBox::Yes;
    };
    m_folderChooser = [this] {
        return QFile::encodeName(QFileDialog::getExistingDirectory(this, u"Wiederherstellen nach"_s));
    };
    m_failureReport = [this](const QString &text) { QMessageBox::warning(this, MessageTable::text(1000), text); };
    m_folderOpener = [](const QByteArray &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(shown(folder))); };

    // Where versions go and how long they stay: options of the job.
    auto *settingsBox = new QGroupBox(u"Einstellungen des Auftrags"_s, this);
    auto *form = new QFormLayout(settingsBox);
    auto *folderRow = new QHBoxLayout;
    m_folder = new QLineEdit(settings.folder, settingsBox);
    m_folder->setObjectName(u"ebVersionsFolder"_s);
    m_folder->setAccessibleName(u"Versionsordner"_s);
    m_folder->setPlaceholderText(u"\"%1\" im jeweiligen Zielordner"_s.arg(QLatin1String(VersionStore::DefaultFolderName)));
    m_folder->setToolTip(u"Ordner für die alten Versionen, auch auf einem anderen Datenträger.\n"
                         u"Leer: ein Ordner \"%1\" im Zielordner jedes Durchgangs.\n"
                         u"Er wird nie synchronisiert, verglichen oder gelöscht."_s
                             .arg(QLatin1String(VersionStore::DefaultFolderName)));
    m_chooseFolder = new QToolButton(settingsBox);
    m_chooseFolder->setObjectName(u"BtnVersionsFolder"_s);
    m_chooseFolder->setText(u"..."_s);
    m_chooseFolder->setAccessibleName(u"Versionsordner wählen"_s);
    m_chooseFolder->setToolTip(u"Öffnet einen Dialog zur Auswahl des Versionsordners."_s);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_chooseFolder);
    auto *folderLabel = new QLabel(u"Versionsordner:"_s, settingsBox);
    folderLabel->setBuddy(m_folder);
    form->addRow(folderLabel, folderRow);
    auto *limitRow = new QHBoxLayout;
    m_days = limitBox("sbVersionsDays", u"Tage aufbewahren"_s,
                      u"Läufe, die älter sind als so viele Tage, werden am Ende\n"
                      u"eines erfolgreichen Laufes ganz entfernt. 0: unbegrenzt."_s,
                      settingsBox);
    m_days->setValue(settings.days);
    m_runs = limitBox("sbVersionsRuns", u"Letzte Läufe aufbewahren"_s,
                      u"Nur die Versionen so vieler letzter Läufe bleiben; ältere Läufe\n"
                      u"werden am Ende eines erfolgreichen Laufes ganz entfernt. 0: unbegrenzt."_s,
                      settingsBox);
    m_runs->setValue(settings.runs);
    auto *daysLabel = new QLabel(u"Tage:"_s, settingsBox);
    daysLabel->setBuddy(m_days);
    auto *runsLabel = new QLabel(u"Letzte Läufe:"_s, settingsBox);
    runsLabel->setBuddy(m_runs);
    limitRow->addWidget(daysLabel);
    limitRow->addWidget(m_days);
    limitRow->addSpacing(20);
    limitRow->addWidget(runsLabel);
    limitRow->addWidget(m_runs);
    limitRow->addStretch(1);
    auto *keepLabel = new QLabel(u"Aufbewahren:"_s, settingsBox);
    form->addRow(keepLabel, limitRow);

    // What is kept.
    m_place = new QComboBox(this);
    m_place->setObjectName(u"cbVersionsPlace"_s);
    m_place->setAccessibleName(u"Versionen von"_s);
    m_place->setToolTip(u"Welcher Versionsordner gezeigt wird: der des rechten oder des linken Ordners."_s);
    auto *placeLabel = new QLabel(u"Versionen von:"_s, this);
    placeLabel->setBuddy(m_place);
    auto *placeRow = new QHBoxLayout;
    placeRow->addWidget(placeLabel);
    placeRow->addWidget(m_place, 1);

    m_runList = new QTreeWidget(this);
    m_runList->setObjectName(u"vlRuns"_s);
    m_runList->setAccessibleName(u"Läufe"_s);
    m_runList->setToolTip(u"Die Läufe, von denen alte Versionen behalten wurden, neueste zuerst."_s);
    m_runList->setHeaderLabels({u"Lauf"_s, u"Dateien"_s, u"Größe"_s});
    m_runList->setRootIsDecorated(false);
    m_runList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_items = new QTreeWidget(this);
    m_items->setObjectName(u"tvVersionItems"_s);
    m_items->setAccessibleName(u"Behaltene Einträge"_s);
    m_items->setToolTip(u"Die Einträge des gewählten Laufes, an ihrem Platz relativ zum Zielordner."_s);
    m_items->setHeaderLabels({u"Name"_s, u"Größe"_s, u"Geändert"_s});
    m_items->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_items->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *split = new QSplitter(this);
    split->setObjectName(u"VersionsSplitter"_s);
    split->addWidget(m_runList);
    split->addWidget(m_items);
    split->setStretchFactor(1, 2);
    split->setSizes({330, 470});

    m_restore = new QPushButton(u"Wiederherstellen"_s, this);
    m_restore->setObjectName(u"BtnRestore"_s);
    m_restore->setAccessibleName(m_restore->text());
    m_restore->setToolTip(u"Legt die markierten Einträge wieder dorthin, wo sie herkamen.\n"
                          u"Vorhandene Dateien werden erst nach Rückfrage ersetzt."_s);
    m_restoreTo = new QPushButton(u"Wiederherstellen nach..."_s, this);
    m_restoreTo->setObjectName(u"BtnRestoreTo"_s);
    m_restoreTo->setAccessibleName(u"Wiederherstellen nach"_s);
    m_restoreTo->setToolTip(u"Legt die markierten Einträge in einen Ordner nach Wahl."_s);
    m_show = new QPushButton(u"Im Dateimanager zeigen"_s, this);
    m_show->setObjectName(u"BtnShowVersions"_s);
    m_show->setAccessibleName(m_show->text());
    m_show->setToolTip(u"Öffnet den Ordner des markierten Eintrags bzw. Laufes im Dateimanager."_s);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(u"&Schließen"_s);
    buttons->button(QDialogButtonBox::Close)->setObjectName(u"BtnClose"_s);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(u"Schließen"_s);
    auto *actionRow = new QHBoxLayout;
    actionRow->addWidget(m_restore);
    actionRow->addWidget(m_restoreTo);
    actionRow->addWidget(m_show);
    actionRow->addStretch(1);
    actionRow->addWidget(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(settingsBox);
    layout->addLayout(placeRow);
    layout->addWidget(split, 1);
    layout->addLayout(actionRow);

    // The Close button emits rejected; routing it to accept makes exec() report Accepted for it
    // too.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept); // closing keeps the settings
    connect(m_chooseFolder, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, u"Versionsordner wählen"_s, m_folder->text());
        // An empty result means the folder dialog was cancelled; the field then keeps its text and
        // the places are not rebuilt.
        if (!folder.isEmpty()) {
            m_folder->setText(folder);
            fillPlaces();
        }
    });
    // The places are rebuilt only when editing ends, not on each keystroke.
    connect(m_folder, &QLineEdit::editingFinished, this, &VersionsDialog::fillPlaces);
    // fillPlaces blocks this signal while it refills the combo and then calls reload once itself.
    connect(m_place, &QComboBox::currentIndexChanged, this, &VersionsDialog::reload);
    connect(m_runList, &QTreeWidget::currentItemChanged, this, &VersionsDialog::showRun);
    connect(m_items, &QTreeWidget::itemSelectionChanged, this, &VersionsDialog::updateButtons);
    connect(m_restore, &QPushButton::clicked, this, [this] { restoreTo(false); });
    connect(m_restoreTo, &QPushButton::clicked, this, [this] { restoreTo(true); });
    connect(m_show, &QPushButton::clicked, this, &VersionsDialog::showInFileManager);

    // First fill; this also picks the first place and, through reload, its newest run.
    fillPlaces();
}

VersionsDialog::Settings VersionsDialog::settings() const
{
    // Trimmed the same way as in fillPlaces, so the saved folder is the one the places were built
    // from.
    return {m_folder->text().trimmed(), m_days->value(), m_runs->value()};
}

void VersionsDialog::setReplaceQuestion(std::function<bool(const QString &)> question)
{
    m_replaceQuestion = std::move(question);
}

void VersionsDialog::setFolderChooser(std::function<QByteArray()> chooser)
{
    m_folderChooser = std::move(chooser);
}

void VersionsDialog::setFailureReport(std::function<void(const QString &)> report)
{
    m_failureReport = std::move(report);
}

void VersionsDialog::setFolderOpener(std::function<void(const QByteArray &)> opener)
{
    m_folderOpener = std::move(opener);
}

void VersionsDialog::fillPlaces()
{
    // Remembers the place by its target root, not its index, so the same side stays chosen after
    // the rebuild. For example, with only the left root set before and both set after, the index
    // moves from 0 to 1 but left stays selected.
    const QByteArray before = m_place->currentIndex() >= 0 ? m_places.value(m_place->currentIndex()).targetRoot
                                                           : QByteArray();
    const QString folder = m_folder->text().trimmed();
    m_places.clear();
    // The right side first: it is the target of the usual run.
    for (const auto &[name, root] : {std::pair{u"rechts"_s, m_rightRoot}, std::pair{u"links"_s, m_leftRoot}}) {
        // A side without a root gets no place; with both empty the combo ends up empty at index
        // -1, and reload shows nothing.
        if (root.isEmpty())
            continue;
        // VersionStore derives the versions folder from the field and this side's root, so one
        // field can give a different folder for each side.
        const QByteArray versions = VersionStore::versionsFolder(folder, root);
        m_places.append({u"Ziel %1 (%2): %3"_s.arg(name, shown(root), shown(versions)), versions, root});
    }
    // Without the blocker, clear, each addItem and setCurrentIndex could each trigger reload; the
    // single reload below replaces them.
    const QSignalBlocker block(m_place);
    m_place->clear();
    int current = 0;
    for (qsizetype i = 0; i < m_places.size(); ++i) {
        m_place->addItem(m_places.at(i).label);
        if (m_places.at(i).targetRoot == before)
            current = int(i);
    }
    // If no place has the earlier root, the first place is chosen.
    m_place->setCurrentIndex(m_places.isEmpty() ? -1 : current);
    reload();
}

void VersionsDialog::reload()
{
    m_runList->clear();
    m_items->clear();
    const int index = m_place->currentIndex();
    // The guard also covers index -1 from an empty combo.
    if (index >= 0 && index < m_places.size()) {
        VersionStore store(m_fs, {}, {});
        const QLocale locale;
        const QList<VersionStore::RunInfo> runs = store.runs(m_places.at(index).versionsFolder);
        // Walked from the end, so the last run that store.runs returns comes first in the list.
        for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
            auto *item = new QTreeWidgetItem(m_runList);
            item->setText(0, locale.toString(it->time, QLocale::ShortFormat));
            item->setText(1, locale.toString(it->files));
            item->setText(2, FileListModel::sizeText(it->bytes, locale));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
            item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
            item->setData(0, PathRole, it->path);
        }
        // Making the first run current emits currentItemChanged, and showRun fills the item tree;
        // with no runs the tree stays cleared.
        if (m_runList->topLevelItemCount() > 0)
            m_runList->setCurrentItem(m_runList->topLevelItem(0));
    }
    // Runs even without a place, so all three action buttons get disabled.
    updateButtons();
}

QByteArray VersionsDialog::currentRunFolder() const
{
    const QTreeWidgetItem *run = m_runList->currentItem();
    // Empty when no run is current; callers treat an empty path as nothing to act on.
    return run ? run->data(0, PathRole).toByteArray() : QByteArray();
}

void VersionsDialog::showRun()
{
    m_items->clear();
    const QByteArray run = currentRunFolder();
    if (!run.isEmpty())
        addItems(m_items->invisibleRootItem(), run, 0);
    // Shows the run's first level expanded and deeper folders collapsed.
    m_items->expandToDepth(0);
    updateButtons();
}

void VersionsDialog::addItems(QTreeWidgetItem *parent, const QByteArray &folder, int depth)
{
    QList<FileSystem::Entry> entries;
    // A folder that cannot be listed stays in the tree as an item without children.
    if (depth > MaxDepth || !m_fs.listFolder(folder, entries))
        return;
    const QLocale locale;
    for (const FileSystem::Entry &entry : std::as_const(entries)) {
        const QByteArray path = FileSystem::joinPath(folder, entry.name);
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, shown(entry.name));
        item->setData(0, PathRole, path);
        FileSystem::Info info;
        // If info fails, the entry is still listed with blank size and time; folders never get a
        // size, only a time.
        if (m_fs.info(path, info, FileSystem::WithoutAttributes)) {
            if (entry.kind != FileSystem::Kind::Folder)
                item->setText(1, FileListModel::sizeText(info.size, locale));
            item->setText(2, FileListModel::timeText(info.lastWriteTime, locale));
        }
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // The whole subtree is read at once when a run is selected, not when a folder is expanded.
        if (entry.kind == FileSystem::Kind::Folder)
            addItems(item, path, depth + 1);
    }
}

QList<QByteArray> VersionsDialog::selectedItems() const
{
    QList<QByteArray> paths;
    for (const QTreeWidgetItem *item : m_items->selectedItems()) {
        // An item inside a selected folder comes along with it.
        bool inside = false;
        // Walks up the ancestors until one is selected. For example, selecting folder A together
        // with its file A/b yields only A's path, since restoring A brings b along.
        for (const QTreeWidgetItem *up = item->parent(); up && !inside; up = up->parent())
            inside = up->isSelected();
        if (!inside)
            paths.append(item->data(0, PathRole).toByteArray());
    }
    return paths;
}

void VersionsDialog::updateButtons()
{
    // Restoring needs a selected entry; showing needs only a current run, because
    // showInFileManager falls back to the run folder.
    const bool any = !m_items->selectedItems().isEmpty();
    m_restore->setEnabled(any);
    m_restoreTo->setEnabled(any);
    m_show->setEnabled(!currentRunFolder().isEmpty());
}

void VersionsDialog::restoreTo(bool chooseFolder)
{
    const int index = m_place->currentIndex();
    const QByteArray run = currentRunFolder();
    if (index < 0 || index >= m_places.size() || run.isEmpty())
        return;
    QByteArray destinationRoot = m_places.at(index).targetRoot;
    if (chooseFolder) {
        // If there is no chooser, or it returns empty (cancelled), nothing is restored.
        destinationRoot = m_folderChooser ? m_folderChooser() : QByteArray();
        if (destinationRoot.isEmpty())
            return;
    }
    VersionStore store(m_fs, {}, {});
    const QLocale locale;
    // store.restore calls this for a destination that already exists. It fills the same question
    // as the pane transfer's replace question, with the existing file's values first and the kept
    // one's second. If the question hook is unset the answer is no.
    const auto replace = [this, &locale](const QByteArray &kept, const QByteArray &existing) {
        FileSystem::Info old;
        FileSystem::Info now;
        m_fs.info(existing, old, FileSystem::WithoutAttributes);
        m_fs.info(kept, now, FileSystem::WithoutAttributes);
        const QString text = MessageTable::format(
            1130, {shown(existing), FileListModel::sizeText(old.size, locale),
                   FileListModel::timeText(old.lastWriteTime, locale), FileListModel::sizeText(now.size, locale),
                   FileListModel::timeText(now.lastWriteTime, locale)});
        return m_replaceQuestion && m_replaceQuestion(text);
    };
    QList<QPair<QByteArray, QString>> failed;
    for (const QByteArray &kept : selectedItems()) {
        // Back to its place relative to the target folder, or, into a chosen folder,
        // by its name alone.
        const QByteArray relative = kept.mid(run.size() + 1);
        const QByteArray destination = chooseFolder ? FileSystem::joinPath(destinationRoot, FileSystem::fileName(kept))
                                                    : FileSystem::joinPath(destinationRoot, relative);
        // Failures from every selected entry collect in one list instead of stopping the loop.
        store.restore(kept, destination, replace, failed);
    }
    // One report for the whole restore, listing each failed path with its trimmed reason in
    // parentheses.
    if (!failed.isEmpty() && m_failureReport) {
        QString text = MessageTable::text(1131);
        for (const auto &[path, reason] : std::as_const(failed))
            text += u"\n"_s + shown(path) + u" ("_s + reason.trimmed() + u')';
        m_failureReport(text);
    }
}

void VersionsDialog::showInFileManager()
{
    QByteArray folder = currentRunFolder();
    const QList<QByteArray> selected = selectedItems();
    if (!selected.isEmpty())
        folder = m_fs.folderExists(selected.first()) ? selected.first() : FileSystem::parentPath(selected.first());
    if (!folder.isEmpty() && m_folderOpener)
        m_folderOpener(folder);
}

#include "moc_versionsdialog.cpp"
