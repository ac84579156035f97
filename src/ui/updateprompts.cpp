/*
 * Implements the update check's UI calls over the parent window: message boxes, a modal download
 * form, and one progress dialog that lets the window stay usable. confirm builds its own
 * OK/Abbrechen box so that the answer comes from which button was clicked. The progress dialog is
 * created on the first showProgress and reused afterwards. hideProgress only hides it. Its Abbruch
 * button calls the cancel callback handed to the constructor.
 */
#include "updateprompts.h"

#include "downloadform.h"
#include "messagebox.h"
#include "messagetable.h"
#include "updateaddress.h"

#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

using namespace Qt::StringLiterals;

UpdatePrompts::UpdatePrompts(QWidget *parent, std::function<bool()> runGoingOn, std::function<void()> cancel)
    : m_parent(parent)
    , m_runGoingOn(std::move(runGoingOn))
    , m_cancel(std::move(cancel))
{
}

UpdatePrompts::~UpdatePrompts()
{
    // m_progress is a QPointer, so if the parent already destroyed the dialog it is null here and
    // the delete does nothing.
    delete m_progress;
}

bool UpdatePrompts::confirm(const QString &text)
{
    QMessageBox box(QMessageBox::Question, MessageTable::text(1000), text, QMessageBox::NoButton, m_parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *ok = box.addButton(u"OK"_s, QMessageBox::AcceptRole);
    ok->setObjectName(u"Ok"_s);
    QPushButton *cancel = box.addButton(u"Abbrechen"_s, QMessageBox::RejectRole);
    cancel->setObjectName(u"Cancel"_s);
    box.setDefaultButton(ok);
    box.setEscapeButton(cancel);
    box.exec();
    // Escape, closing the box and Abbrechen all leave a clicked button other than ok, so only OK
    // gives true.
    return box.clickedButton() == ok;
}

void UpdatePrompts::showMessage(const QString &text)
{
    MessageBox::show(m_parent, text, QMessageBox::Question);
}

void UpdatePrompts::showServerText(const QString &text)
{
    // Plain text: a server's text is never rendered as HTML.
    MessageBox::show(m_parent, text, QMessageBox::Warning);
}

void UpdatePrompts::showDownloadDialog(const QList<qint32> &version, const QUrl &address)
{
    DownloadForm form(version, address, m_parent);
    form.exec();
}

void UpdatePrompts::showProgress()
{
    if (!m_progress) {
        m_progress = new QProgressDialog(QString(), u"Abbruch"_s, 0, 0, m_parent);
        m_progress->setObjectName(u"UpdateProgress"_s);
        m_progress->setWindowTitle(u"Download läuft..."_s);
        // Wide enough for the whole title in the frame.
        m_progress->setMinimumWidth(320);
        m_progress->setWindowFlag(Qt::WindowStaysOnTopHint);
        // The window stays usable while the file is fetched.
        m_progress->setWindowModality(Qt::NonModal);
        // Zero delay: the dialog appears as soon as show is called.
        m_progress->setMinimumDuration(0);
        m_progress->setAutoClose(false);
        // With the range 0..0 the bar is a busy indicator; auto close and reset are off, so the
        // dialog stays until hideProgress.
        m_progress->setAutoReset(false);
        // Queued: the failure box that follows must not open inside the button's click.
        QObject::connect(m_progress, &QProgressDialog::canceled, m_progress, [this] { m_cancel(); },
                         Qt::QueuedConnection);
    }
    // The label is rebuilt on every show, so it takes the host of the info address as it is at
    // that moment.
    m_progress->setLabelText(u"Datei : "_s + MessageTable::text(1101) + u"\nvon : "_s + UpdateAddress::infoUrl().host());
    m_progress->show();
}

void UpdatePrompts::hideProgress()
{
    if (m_progress)
        m_progress->hide();
}
