#pragma once

#include "transferprompts.h"

#include <QElapsedTimer>
#include <memory>

class InputBlocker;
class QProgressDialog;
class QWidget;

// The window's side of a copy or move in the panes: the replace question, and a
// window-modal progress dialog with Abbrechen that appears only when the transfer
// takes longer than half a second. Input to the window is blocked from the start,
// so nothing (a run, a second paste) can begin inside the transfer's event pumping
// before the dialog shows.
class TransferDialog : public TransferPrompts
{
public:
    TransferDialog(QWidget *parent, bool move);
    ~TransferDialog() override;

    Answer confirmReplace(const QByteArray &target, const FileSystem::Info &existing,
                          const FileSystem::Info &incoming) override;
    bool cancelRequested() override;

private:
    QWidget *m_parent;
    std::unique_ptr<InputBlocker> m_blocker;
    std::unique_ptr<QProgressDialog> m_progress;
    QElapsedTimer m_pumped;
};
