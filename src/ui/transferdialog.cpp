/*
 * Runs the window side of a copy or move in the panes. The constructor blocks input to the parent
 * window and sets up a window-modal progress dialog with a 500 ms show delay. The transfer then
 * calls cancelRequested between steps and confirmReplace when a target already exists.
 * cancelRequested pumps the event loop at most once every 50 ms; that pumping is what lets the
 * dialog's delayed appearance and its Abbrechen click happen at all. The destructor closes the
 * dialog.
 */
#include "transferdialog.h"

#include "filelistmodel.h"
#include "inputblocker.h"
#include "messagetable.h"
#include "panequestion.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace {

constexpr int PumpInterval = 50; // ms between two turns of the event loop

} // namespace

TransferDialog::TransferDialog(QWidget *parent, bool move)
    : m_parent(parent)
    , m_blocker(std::make_unique<InputBlocker>(parent))
{
    m_progress = std::make_unique<QProgressDialog>(MessageTable::text(move ? 1136 : 1135), u"Abbrechen"_s, 0, 0, parent);
    m_progress->setWindowTitle(MessageTable::text(1000));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(500);
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    m_progress->setValue(0); // starts the delay; a later setValue(0) would restart it
}

TransferDialog::~TransferDialog()
{
    m_progress->close();
}

bool TransferDialog::cancelRequested()
{
    // Within 50 ms of the last pump it answers false without touching the event loop, so a
    // transfer that asks once per file or chunk does not spend its time pumping events; the first
    // call always pumps because the timer starts invalid.
    if (m_pumped.isValid() && m_pumped.elapsed() < PumpInterval)
        return false;
    m_pumped.start();
    // Lets the Abbrechen click reach the dialog and its pending show fire, while the InputBlocker
    // keeps the window itself from taking input.
    QCoreApplication::processEvents();
    return m_progress->wasCanceled();
}

TransferPrompts::Answer TransferDialog::confirmReplace(const QByteArray &target, const FileSystem::Info &existing,
                                                       const FileSystem::Info &incoming)
{
    const QLocale locale;
    const QString text = MessageTable::format(
        1130, {QString::fromUtf8(target), FileListModel::sizeText(existing.size, locale),
               FileListModel::timeText(existing.lastWriteTime, locale), FileListModel::sizeText(incoming.size, locale),
               FileListModel::timeText(incoming.lastWriteTime, locale)});
    // The question holds the dialog's clock: appearing meanwhile it would cover the question.
    const bool shown = m_progress->isVisible();
    // reset() on a dialog not yet shown stops its pending appearance; setValue(0) after the answer
    // starts the half-second wait again. A dialog already visible is left alone.
    if (!shown)
        m_progress->reset();
    const PaneQuestion::Answer answer = PaneQuestion::ask(
        m_parent, text, {PaneQuestion::Yes, PaneQuestion::YesAll, PaneQuestion::No, PaneQuestion::Cancel});
    if (!shown)
        m_progress->setValue(0);
    switch (answer) {
    case PaneQuestion::YesAll:
        return Answer::YesAll;
    case PaneQuestion::Yes:
        return Answer::Yes;
    case PaneQuestion::No:
        return Answer::No;
    // Any other answer, including a closed question, counts as Cancel.
    default:
        return Answer::Cancel;
    }
}
