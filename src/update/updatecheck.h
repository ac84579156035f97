#pragma once

#include "updatefetcher.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <optional>

class UpdateUi;

// The update check: question (interactive only), fetch, then the server's texts,
// the comparison with the own version and the download dialog. Asynchronous: the
// window stays usable while the file is fetched.
class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    UpdateCheck(UpdateUi &ui, QList<int> ownVersion, QObject *parent = nullptr);

    UpdateFetcher &fetcher() { return m_fetcher; }
    // The progress box appears only when the transfer takes longer than this.
    void setProgressDelay(int ms) { m_progressTimer.setInterval(ms); }

    // Starts a check; ignored while one is in flight or waiting.
    void start(bool interactive);
    bool isActive() const { return m_active; }
    // The user's cancel in the progress box.
    void cancel();
    // Closing the window: the transfer ends, nothing more is shown.
    void abort();
    // A run has ended: a result that waited for it is shown now.
    void runEnded();

Q_SIGNALS:
    // The check has ended (after its last box).
    void done();

private:
    void onFetched(int result, const QByteArray &body);
    void present(int result, const QByteArray &body);
    void finish();

    UpdateUi &m_ui;
    QList<int> m_own;
    UpdateFetcher m_fetcher;
    QTimer m_progressTimer;
    bool m_active = false;
    bool m_interactive = false;
    bool m_progressShown = false;
    bool m_presenting = false;
    bool m_aborting = false;
    std::optional<std::pair<int, QByteArray>> m_waiting;
};
