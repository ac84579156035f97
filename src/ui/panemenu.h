#pragma once

#include <QMenu>

class QActionGroup;
class SyncPane;

// The popup menu of both file lists (PopupMenuListView): view style, refresh, paste,
// new folder, properties. It acts on the pane it was opened for.
class PaneMenu : public QMenu
{
    Q_OBJECT

public:
    explicit PaneMenu(QWidget *parent = nullptr);

    // Enables the items for `pane` and opens the menu at `globalPos`.
    void popupFor(SyncPane *pane, const QPoint &globalPos);
    // Only the enabling and marking (PopupMenuListViewPopup, Ansicht2Click).
    void prepareFor(SyncPane *pane);
    SyncPane *pane() const { return m_pane; }
    QAction *item(const QString &name) const;

Q_SIGNALS:
    void propertiesRequested(SyncPane *pane);

private:
    void markViewStyle();

    SyncPane *m_pane = nullptr;
    QMenu *m_view = nullptr;
    QActionGroup *m_styles = nullptr;
};
