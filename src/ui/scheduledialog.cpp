/*
 * Edits how one job starts by itself, by schedule through m_store and on drive attach through
 * WatchedJobs, and lists every schedule the store knows. showJob fills the widgets from the job's
 * schedule entry and watch entry, spec() reads them back, and updateEnabling keeps widgets, the
 * remove button and, without a user manager, the crontab line in step after every change. apply
 * checks the input, installs through the store, saves the notice choice and the watch setting,
 * then refreshes the same three ways the constructor does. removeSelected removes the schedule
 * whose unit name is kept on the current list item.
 */
#include "scheduledialog.h"

#include "messagetable.h"
#include "noticechoice.h"
#include "scheduleunits.h"
#include "watchedjobs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Message shown when no user manager is available, above the crontab line.
constexpr int NoUserManagerMessage = 1213;

// Empty schedule fields show as a dash in the state label and the list.
QString orDash(const QString &text)
{
    return text.isEmpty() ? u"–"_s : text;
}

} // namespace

ScheduleDialog::ScheduleDialog(const QByteArray &job, SystemctlRunner &runner, QWidget *parent,
                               const QByteArray &program)
    : QDialog(parent), m_job(job), m_runner(runner), m_store(runner, program)
{
    setObjectName(u"ScheduleDialog"_s);
    setWindowTitle(u"Zeitplan – "_s + ScheduleUnits::jobName(job));
    setAccessibleName(u"Zeitplan"_s);
    // Asked once: it decides for the dialog's whole life whether schedules are installed or only
    // given as a crontab line.
    m_hasManager = m_store.userManagerAvailable();

    auto *layout = new QVBoxLayout(this);
    auto *jobLabel = new QLabel(u"Auftrag: "_s + QFile::decodeName(job), this);
    jobLabel->setObjectName(u"lblJob"_s);
    jobLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    jobLabel->setWordWrap(true);
    layout->addWidget(jobLabel);

    // When.
    auto *when = new QGroupBox(u"Automatisch starten"_s, this);
    auto *form = new QFormLayout(when);
    m_kind = new QComboBox(when);
    m_kind->setObjectName(u"cbScheduleKind"_s);
    m_kind->setAccessibleName(u"Zeitplan"_s);
    // The item order is the order of ScheduleSpec::Kind: showJob and spec() convert between combo
    // index and Kind by a plain cast.
    m_kind->addItems({u"Aus"_s, u"Stündlich"_s, u"Täglich"_s, u"Wöchentlich"_s});
    form->addRow(u"&Zeitplan:"_s, m_kind);
    // 03:00 is the time shown when the job has no readable schedule.
    m_time = new QTimeEdit(QTime(3, 0), when);
    m_time->setObjectName(u"teScheduleTime"_s);
    m_time->setAccessibleName(u"Uhrzeit"_s);
    m_time->setDisplayFormat(u"HH:mm"_s);
    form->addRow(u"&Uhrzeit:"_s, m_time);
    auto *daysRow = new QWidget(when);
    auto *daysLayout = new QHBoxLayout(daysRow);
    daysLayout->setContentsMargins(0, 0, 0, 0);
    const QStringList longNames = {u"Montag"_s, u"Dienstag"_s, u"Mittwoch"_s, u"Donnerstag"_s,
                                   u"Freitag"_s, u"Samstag"_s, u"Sonntag"_s};
    // Box i stands for bit i of the days mask, from Monday (bit 0) to Sunday (bit 6), matching the
    // long names.
    for (int i = 0; i < 7; ++i) {
        auto *day = new QCheckBox(ScheduleSpec::germanDayNames().at(i), daysRow);
        day->setObjectName(u"cbDay"_s + QString::number(i));
        day->setAccessibleName(longNames.at(i));
        daysLayout->addWidget(day);
        m_days << day;
        connect(day, &QCheckBox::toggled, this, &ScheduleDialog::updateEnabling);
    }
    daysLayout->addStretch();
    form->addRow(u"An den Tagen:"_s, daysRow);
    m_persistent = new QCheckBox(u"&Verpasste Läufe nachholen"_s, when);
    m_persistent->setObjectName(u"cbPersistent"_s);
    m_persistent->setAccessibleName(u"Verpasste Läufe nachholen"_s);
    m_persistent->setToolTip(u"War der Rechner zur geplanten Zeit aus, läuft der Auftrag\n"
                             u"gleich nach dem nächsten Start nach."_s);
    // Checked by default; showJob overwrites it only when the job has a schedule entry.
    m_persistent->setChecked(true);
    form->addRow(QString(), m_persistent);
    m_onAttach = new QCheckBox(u"Beim &Anschließen des Laufwerks starten"_s, when);
    m_onAttach->setObjectName(u"cbOnAttach"_s);
    m_onAttach->setAccessibleName(u"Beim Anschließen des Laufwerks starten"_s);
    m_onAttach->setToolTip(u"Wird ein Laufwerk mit dem linken oder rechten Ordner angeschlossen\n"
                           u"und sind dann beide Ordner da, läuft der Auftrag einmal im Batchbetrieb."_s);
    form->addRow(QString(), m_onAttach);
    auto *protocolRow = new QWidget(when);
    auto *protocolLayout = new QHBoxLayout(protocolRow);
    protocolLayout->setContentsMargins(0, 0, 0, 0);
    m_protocol = new QLineEdit(protocolRow);
    m_protocol->setObjectName(u"ebScheduleProtocol"_s);
    m_protocol->setAccessibleName(u"Protokolldatei"_s);
    auto *browse = new QToolButton(protocolRow);
    browse->setObjectName(u"btnScheduleProtocol"_s);
    browse->setText(u"…"_s);
    browse->setAccessibleName(u"Protokolldatei auswählen"_s);
    connect(browse, &QToolButton::clicked, this, &ScheduleDialog::chooseProtocol);
    protocolLayout->addWidget(m_protocol, 1);
    protocolLayout->addWidget(browse);
    form->addRow(u"&Protokolldatei:"_s, protocolRow);
    m_state = new QLabel(when);
    m_state->setObjectName(u"lblScheduleState"_s);
    m_state->setAccessibleName(u"Nächster und letzter Lauf"_s);
    m_state->setWordWrap(true);
    form->addRow(u"Läufe:"_s, m_state);
    layout->addWidget(when);

    // No user manager: what to put into the crontab instead.
    m_noManager = new QLabel(MessageTable::text(NoUserManagerMessage), this);
    m_noManager->setObjectName(u"lblNoUserManager"_s);
    m_noManager->setWordWrap(true);
    m_cronLine = new QLineEdit(this);
    m_cronLine->setObjectName(u"ebCronLine"_s);
    m_cronLine->setAccessibleName(u"Zeile für die crontab"_s);
    m_cronLine->setReadOnly(true);
    layout->addWidget(m_noManager);
    layout->addWidget(m_cronLine);
    // Without a user manager the note and the crontab line take the place of installing.
    m_noManager->setVisible(!m_hasManager);
    m_cronLine->setVisible(!m_hasManager);

    m_everyRun = new QCheckBox(u"Auch &jeden anderen Batchlauf mit Bildschirm per Benachrichtigung melden"_s, this);
    m_everyRun->setObjectName(u"cbNotifyEveryRun"_s);
    m_everyRun->setAccessibleName(u"Jeden Batchlauf melden"_s);
    m_everyRun->setToolTip(u"Läufe nach Zeitplan und beim Anschließen melden ihr Ende immer.\n"
                           u"Gilt für alle Aufträge."_s);
    // The setting applies to all jobs; it is saved only when apply gets past the schedule install.
    m_everyRun->setChecked(NoticeChoice::everyBatchRun());
    layout->addWidget(m_everyRun);

    m_error = new QLabel(this);
    m_error->setObjectName(u"lblScheduleError"_s);
    m_error->setWordWrap(true);
    // The label stays hidden until setError is given a non-empty text.
    m_error->setStyleSheet(u"color: #b00000"_s);
    m_error->hide();
    layout->addWidget(m_error);

    // Every schedule of the user.
    auto *all = new QGroupBox(u"Alle Zeitpläne von Ordovix"_s, this);
    auto *allLayout = new QVBoxLayout(all);
    m_list = new QTreeWidget(all);
    m_list->setObjectName(u"lvSchedules"_s);
    m_list->setAccessibleName(u"Alle Zeitpläne"_s);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({u"Auftrag"_s, u"Zeitplan"_s, u"Nächster Lauf"_s, u"Letztes Ergebnis"_s});
    m_list->header()->setStretchLastSection(true);
    allLayout->addWidget(m_list);
    m_remove = new QPushButton(u"&Entfernen"_s, all);
    m_remove->setObjectName(u"btnRemoveSchedule"_s);
    m_remove->setAccessibleName(u"Entfernen"_s);
    allLayout->addWidget(m_remove, 0, Qt::AlignRight);
    connect(m_remove, &QPushButton::clicked, this, &ScheduleDialog::removeSelected);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &ScheduleDialog::updateEnabling);
    layout->addWidget(all, 1);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *applyButton = buttons->addButton(u"Ü&bernehmen"_s, QDialogButtonBox::ApplyRole);
    applyButton->setObjectName(u"btnApplySchedule"_s);
    applyButton->setAccessibleName(u"Übernehmen"_s);
    QPushButton *close = buttons->addButton(u"Schließen"_s, QDialogButtonBox::RejectRole);
    close->setObjectName(u"btnCloseSchedule"_s);
    close->setAccessibleName(u"Schließen"_s);
    connect(applyButton, &QPushButton::clicked, this, &ScheduleDialog::apply);
    // Only the close button rejects; apply keeps the dialog open so its result and errors can be
    // seen.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_kind, &QComboBox::currentIndexChanged, this, &ScheduleDialog::updateEnabling);
    connect(m_time, &QTimeEdit::timeChanged, this, &ScheduleDialog::updateEnabling);
    connect(m_protocol, &QLineEdit::textChanged, this, &ScheduleDialog::updateEnabling);
    connect(m_persistent, &QCheckBox::toggled, this, &ScheduleDialog::updateEnabling);

    // Order matters: the fields must be filled before updateEnabling builds the crontab line, and
    // the list must exist so its current item can enable removing.
    showJob();
    refreshList();
    updateEnabling();
    resize(640, 560);
}

void ScheduleDialog::showJob()
{
    // The protocol file comes from the schedule entry if there is one, else from the watch entry,
    // else the job's default.
    QByteArray protocol = ScheduleUnits::defaultProtocol(m_job);
    const auto entry = m_store.find(m_job);
    if (entry) {
        protocol = entry->protocol;
        m_persistent->setChecked(entry->persistent);
        // A calendar that does not parse leaves kind, time and days as they were.
        if (const auto spec = ScheduleSpec::fromCalendar(entry->calendar)) {
            m_kind->setCurrentIndex(int(spec->kind));
            m_time->setTime(spec->time);
            for (int i = 0; i < 7; ++i)
                m_days.at(i)->setChecked(spec->days & (1 << i));
        }
        // Example: next run set, last run empty and last result "ok" read "nächster: <next> ·
        // letzter: – (ok)".
        m_state->setText(u"nächster: %1 · letzter: %2 %3"_s.arg(orDash(entry->nextRun), orDash(entry->lastRun),
                                                                 entry->lastResult.isEmpty()
                                                                     ? QString()
                                                                     : u"(%1)"_s.arg(entry->lastResult)));
    } else {
        m_state->setText(u"kein Zeitplan"_s);
    }
    if (const auto watched = WatchedJobs::find(m_job)) {
        // Only ever set to checked here; a job that is no longer watched keeps whatever the box
        // showed before.
        m_onAttach->setChecked(true);
        if (!entry)
            protocol = watched->protocol;
    }
    m_protocol->setText(QFile::decodeName(protocol));
}

void ScheduleDialog::refreshList()
{
    m_list->clear();
    for (const ScheduleStore::Entry &entry : m_store.list()) {
        const auto spec = ScheduleSpec::fromCalendar(entry.calendar);
        auto *item = new QTreeWidgetItem(m_list, {QFile::decodeName(entry.job),
                                                  spec ? spec->description() : entry.calendar,
                                                  orDash(entry.nextRun), orDash(entry.lastResult)});
        // The unit name is what removeSelected hands to the store.
        item->setData(0, Qt::UserRole, entry.unit);
        item->setToolTip(0, QFile::decodeName(entry.job));
        // The edited job's row becomes the current item, which also enables removing.
        if (entry.job == m_job)
            m_list->setCurrentItem(item);
    }
    // The last column stretches with the header, so only the first three are sized to their
    // contents.
    for (int column = 0; column < 3; ++column)
        m_list->resizeColumnToContents(column);
}

ScheduleSpec ScheduleDialog::spec() const
{
    ScheduleSpec spec;
    spec.kind = ScheduleSpec::Kind(m_kind->currentIndex());
    spec.time = m_time->time();
    spec.persistent = m_persistent->isChecked();
    for (int i = 0; i < 7; ++i) {
        if (m_days.at(i)->isChecked())
            spec.days |= 1 << i;
    }
    return spec;
}

void ScheduleDialog::updateEnabling()
{
    const ScheduleSpec::Kind kind = ScheduleSpec::Kind(m_kind->currentIndex());
    // Hourly runs have no time of day, and only weekly runs use the days.
    m_time->setEnabled(kind == ScheduleSpec::Kind::Daily || kind == ScheduleSpec::Kind::Weekly);
    for (QCheckBox *day : std::as_const(m_days))
        day->setEnabled(kind == ScheduleSpec::Kind::Weekly);
    m_persistent->setEnabled(kind != ScheduleSpec::Kind::Off);
    m_remove->setEnabled(m_list->currentItem() != nullptr);
    // With a user manager the crontab line is hidden and not rebuilt.
    if (!m_hasManager) {
        QString error;
        const auto line = ScheduleUnits::cronLine(m_store.program(), m_job, QFile::encodeName(m_protocol->text()),
                                                  spec(), &error);
        // Off shows an empty line; a line that cannot be built shows the error text in its place.
        m_cronLine->setText(kind == ScheduleSpec::Kind::Off ? QString() : line.value_or(error));
    }
}

void ScheduleDialog::chooseProtocol()
{
    const QString file = QFileDialog::getSaveFileName(this, u"Protokolldatei"_s, m_protocol->text(),
                                                      u"RTF-Dateien (*.rtf);;Alle Dateien (*)"_s);
    if (!file.isEmpty())
        m_protocol->setText(file);
}

void ScheduleDialog::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

QString ScheduleDialog::errorText() const
{
    return m_error->text();
}

bool ScheduleDialog::apply()
{
    setError({});
    const ScheduleSpec wanted = spec();
    const QByteArray protocol = QFile::encodeName(m_protocol->text().trimmed());
    // The protocol must be an absolute path; an empty or relative one is rejected with the text as
    // typed.
    if (protocol.isEmpty() || !protocol.startsWith('/')) {
        setError(MessageTable::format(1212, {m_protocol->text()}));
        return false;
    }
    // Weekly without any day is rejected before anything is installed.
    if (wanted.kind == ScheduleSpec::Kind::Weekly && wanted.days == 0) {
        setError(MessageTable::format(1214, {u"–"_s}));
        return false;
    }
    // The watcher starts the job by its path: it must be one a unit could hold too.
    for (const QByteArray &path : {m_job, protocol}) {
        if (!ScheduleUnits::quoteArgument(path)) {
            setError(MessageTable::format(1212, {QFile::decodeName(path)}));
            return false;
        }
    }
    QString error;
    // Without a user manager only Off goes to the store; any other kind exists only as the crontab
    // line.
    if (m_hasManager || wanted.kind == ScheduleSpec::Kind::Off) {
        if (!m_store.install(m_job, protocol, wanted, &error)) {
            setError(error);
            return false;
        }
    }
    NoticeChoice::setEveryBatchRun(m_everyRun->isChecked());
    // Read before setWatched, so the watcher is started only for a job that was not watched
    // before.
    const bool wasWatched = WatchedJobs::find(m_job).has_value();
    if (!WatchedJobs::setWatched(m_job, protocol, m_onAttach->isChecked(), m_store.program(), &error)) {
        setError(error);
        return false;
    }
    if (m_onAttach->isChecked() && !wasWatched)
        startWatcher(m_store.program());
    showJob();
    refreshList();
    updateEnabling();
    // setWatched may leave a message even when it succeeds; it is shown after the refresh rather
    // than cleared by it.
    if (!error.isEmpty())
        setError(error);
    return true;
}

void ScheduleDialog::removeSelected()
{
    QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    QString error;
    // The result is not checked: an empty error clears the label, and the list is refreshed either
    // way.
    m_store.remove(item->data(0, Qt::UserRole).toString(), &error);
    setError(error);
    showJob();
    // showJob leaves the kind unchanged when the job has no entry, so the combo is set back to the
    // first item here.
    if (!m_store.find(m_job))
        m_kind->setCurrentIndex(0);
    refreshList();
    updateEnabling();
}

void ScheduleDialog::startWatcher(const QByteArray &program)
{
    // The watcher keeps itself single; the autostart entry starts it from the next login on.
    QProcess::startDetached(QFile::decodeName(program), {u"--watch"_s});
}
