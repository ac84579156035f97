/*
 * Runs one update check at a time. start() may ask first, hands the info address to the fetcher
 * and arms a delay timer for the progress box. onFetched() closes the box, then either presents
 * the result or parks it in m_waiting while a run goes on; runEnded() presents a parked result
 * later. present() shows the server texts around the version comparison, and finish() clears the
 * flags and emits done(); abort() drops everything silently.
 */
#include "updatecheck.h"

#include "messagetable.h"
#include "updateaddress.h"
#include "updateinfo.h"
#include "updateui.h"

namespace {

constexpr int AskFirst = 1102;
constexpr int CheckFailed = 1103;
constexpr int NothingNewer = 1104;

} // namespace

UpdateCheck::UpdateCheck(UpdateUi &ui, QList<int> ownVersion, QObject *parent)
    : QObject(parent)
    , m_ui(ui)
    , m_own(std::move(ownVersion))
{
    m_progressTimer.setSingleShot(true);
    m_progressTimer.setInterval(500);
    // The timer fires once after the delay; the box appears only if the transfer is still busy,
    // and m_progressShown records this so only a shown box is hidden.
    connect(&m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_fetcher.isBusy()) {
            m_progressShown = true;
            m_ui.showProgress();
        }
    });
    connect(&m_fetcher, &UpdateFetcher::finished, this, &UpdateCheck::onFetched);
}

void UpdateCheck::start(bool interactive)
{
    // m_active stays true until finish() or abort(), which covers the fetch and any result waiting
    // for a run's end.
    if (m_active)
        return;
    m_active = true;
    m_interactive = interactive;
    // A declined question ends the check at once, with done() and without a request.
    if (interactive && !m_ui.confirm(MessageTable::text(AskFirst))) {
        finish();
        return;
    }
    m_fetcher.start(UpdateAddress::infoUrl());
    if (interactive)
        m_progressTimer.start();
}

void UpdateCheck::cancel()
{
    m_fetcher.cancel();
}

void UpdateCheck::abort()
{
    m_waiting.reset();
    m_aborting = true; // the cancelled transfer's result is dropped
    m_fetcher.cancel();
    m_aborting = false;
    m_progressTimer.stop();
    if (m_progressShown)
        m_ui.hideProgress();
    m_progressShown = false;
    // Unlike finish(), abort() emits no done().
    m_active = false;
}

void UpdateCheck::runEnded()
{
    // Nothing happens when no result is parked, while present() is still showing its boxes, or
    // while another run has begun.
    if (!m_waiting || m_presenting || m_ui.runGoingOn())
        return;
    const auto [result, body] = *m_waiting;
    m_waiting.reset();
    present(result, body);
}

void UpdateCheck::onFetched(int result, const QByteArray &body)
{
    if (m_aborting || !m_active)
        return;
    m_progressTimer.stop();
    if (m_progressShown)
        m_ui.hideProgress();
    m_progressShown = false;
    if (m_ui.runGoingOn()) {
        // Failures are parked as well; only one result can wait, because start() is ignored until
        // the check ends.
        m_waiting.emplace(result, body);
        return;
    }
    present(result, body);
}

void UpdateCheck::present(int result, const QByteArray &body)
{
    m_presenting = true;
    if (result != UpdateFetcher::Received) {
        if (m_interactive)
            m_ui.showMessage(MessageTable::text(CheckFailed));
        finish();
        return;
    }
    const UpdateInfo info = UpdateInfo::parse(body);
    if (!info.PreMsg.isEmpty())
        m_ui.showServerText(info.PreMsg);
    if (!info.isNewerThan(m_own)) {
        if (info.NoFailMsg == 0 && m_interactive)
            m_ui.showMessage(MessageTable::text(NothingNewer));
        if (!info.IfNotNewMsg.isEmpty())
            m_ui.showServerText(info.IfNotNewMsg);
    } else {
        if (!info.IfNewMsg.isEmpty())
            m_ui.showServerText(info.IfNewMsg);
        // A nonzero NoGoodMsg suppresses the download dialog.
        if (info.NoGoodMsg == 0) {
            // Only a web address is ever opened: a server could name file: or another scheme.
            const QUrl named(info.DwnldFile, QUrl::StrictMode);
            const QUrl address = UpdateAddress::isWebAddress(named) ? named : UpdateAddress::installerUrl();
            m_ui.showDownloadDialog(info.newest, address);
        }
    }
    if (!info.PostMsg.isEmpty())
        m_ui.showServerText(info.PostMsg);
    finish();
}

void UpdateCheck::finish()
{
    m_presenting = false;
    m_active = false;
    Q_EMIT done();
}
