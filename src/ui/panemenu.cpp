/*
 * Builds the file lists' context menu and ties each action to whichever pane the menu was last
 * prepared for. prepareFor, which popupFor calls, must run before an action fires: it stores the
 * pane, enables paste by the clipboard contents and the folder items by whether the pane has a
 * folder, and ticks the current view style. Every action handler does nothing while no pane is
 * set.
 */
#include "panemenu.h"

#include "fileclipboard.h"
#include "syncpane.h"

#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

PaneMenu::PaneMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(u"PopupMenuListView"_s);
    setToolTipsVisible(true);
    m_view = addMenu(u"&Ansicht"_s);
    m_view->menuAction()->setObjectName(u"Ansicht2"_s);
    m_view->setToolTipsVisible(true);
    m_styles = new QActionGroup(this);
    m_styles->setExclusive(true);
    // Four view styles. The array index becomes each action's tag, which is both the style number
    // passed to setViewStyle and the data that markViewStyle compares.
    const struct
    {
        const char *name;
        QString text;
        QString hint;
    } styles[] = {
        {"GrosseSymbole", u"&Große Symbole"_s, u"Wählt in der Dateianzeige große Symbole aus."_s},
        {"KleineSymbole", u"&Kleine Symbole"_s, u"Wählt in der Dateianzeige kleine Symbole aus."_s},
        {"Liste", u"&Liste"_s, u"Wählt in der Dateianzeige die Listenform aus."_s},
        {"Details", u"&Details"_s, u"Wählt in der Dateianzeige die Anzeige aller Dateidetails aus."_s},
    };
    for (int tag = 0; tag < 4; ++tag) {
        QAction *a = m_view->addAction(styles[tag].text);
        a->setObjectName(QLatin1StringView(styles[tag].name));
        a->setToolTip(styles[tag].hint);
        a->setCheckable(true);
        a->setData(tag);
        m_styles->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] {
            if (m_pane)
                m_pane->setViewStyle(tag);
        });
    }
    // Marks the style again each time the submenu opens, so the tick follows the pane's current
    // style even if it changed after prepareFor.
    connect(m_view, &QMenu::aboutToShow, this, &PaneMenu::markViewStyle);

    QAction *refresh = addAction(u"&Aktualisieren"_s);
    refresh->setObjectName(u"Aktualisieren"_s);
    refresh->setShortcut(Qt::Key_F5);
    refresh->setToolTip(u"Aktualisiert die aktuelle Anzeige."_s);
    connect(refresh, &QAction::triggered, this, [this] {
        if (m_pane)
            m_pane->refreshAll();
    });
    addSeparator();
    QAction *paste = addAction(u"&Einfügen"_s);
    paste->setObjectName(u"Einfuegen"_s);
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    paste->setToolTip(u"Fügt alle Dateien und Ordner in der Zwischenablage in den aktuellen Ordner ein."_s);
    connect(paste, &QAction::triggered, this, [this] {
        if (m_pane)
            m_pane->paste();
    });
    QAction *folder = addAction(u"&Neuer Ordner"_s);
    folder->setObjectName(u"NeuOrdner"_s);
    folder->setToolTip(u"Erstellt einen neuen Ordner im aktuellen Verzeichnis."_s);
    connect(folder, &QAction::triggered, this, [this] {
        if (m_pane)
            m_pane->createNewFolder();
    });
    addSeparator();
    QAction *properties = addAction(u"&Eigenschaften..."_s);
    properties->setObjectName(u"Eigenschaften"_s);
    properties->setToolTip(u"Öffnet den Eigenschaften-Dialog des aktuellen Ordners."_s);
    connect(properties, &QAction::triggered, this, [this] {
        if (m_pane)
            Q_EMIT propertiesRequested(m_pane);
    });
}

QAction *PaneMenu::item(const QString &name) const
{
    // Ansicht2 is the submenu's own action, so it is returned directly rather than searched for by
    // name.
    if (name == u"Ansicht2"_s)
        return m_view->menuAction();
    return findChild<QAction *>(name);
}

void PaneMenu::prepareFor(SyncPane *pane)
{
    m_pane = pane;
    // A null pane, or one whose folder is empty, disables new folder and properties; paste depends
    // only on the clipboard, not on the pane.
    const bool hasFolder = pane && !pane->folder().isEmpty();
    item(u"Einfuegen"_s)->setEnabled(FileClipboard::hasFiles(QGuiApplication::clipboard()->mimeData()));
    item(u"NeuOrdner"_s)->setEnabled(hasFolder);
    item(u"Eigenschaften"_s)->setEnabled(hasFolder);
    markViewStyle();
}

void PaneMenu::popupFor(SyncPane *pane, const QPoint &globalPos)
{
    prepareFor(pane);
    // popup returns at once; the actions run later, against the pane stored by prepareFor.
    popup(globalPos);
}

void PaneMenu::markViewStyle()
{
    // With no pane, -1 matches no tag (0 to 3), so every style is left unticked.
    const int style = m_pane ? m_pane->viewStyle() : -1;
    for (QAction *a : m_styles->actions())
        a->setChecked(a->data().toInt() == style);
}
