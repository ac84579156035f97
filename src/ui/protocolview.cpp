/*
 * Builds the protocol page from a ProtocolModel, a ProtocolListView and a ProtocolDelegate, and
 * keeps the delegate's row measurements in step with the model's insertions, data changes, resets
 * and font changes. Inserted rows are measured as they arrive, and a changed row forces a relayout
 * only when the delegate reports that its measurement changed. The list's layout time feeds back
 * into the model's flush interval. The context menu drives clearing, printing and saving, which go
 * through a QTextDocument built only while printing or through ProtocolFile, and copying, which
 * reads selection ranges. Failures are shown in a message box after errorShown is emitted.
 */
#include "protocolview.h"

#include "messagetable.h"
#include "protocol.h"
#include "protocoldelegate.h"
#include "protocolfile.h"
#include "protocollistview.h"
#include "protocolmodel.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The text document printing needs, built only when printing.
void fillDocument(QTextDocument &document, const Protocol &protocol)
{
    QTextCursor cursor(&document);
    // One edit block for the whole fill, so the document does not update its layout after every
    // inserted fragment.
    cursor.beginEditBlock();
    bool first = true;
    protocol.forEachLine([&](const ProtocolLine &line) {
        // A block is opened only between lines, so the document has no empty block before the
        // first line or after the last.
        if (!first)
            cursor.insertBlock();
        first = false;
        QTextCharFormat format;
        format.setForeground(QColor::fromRgb(ProtocolLine::rgb(line.colour)));
        format.setFontWeight(line.style == ProtocolStyle::Plain ? QFont::Normal : QFont::Bold);
        format.setFontUnderline(line.style == ProtocolStyle::BoldUnderlined);
        // Both bounds are clamped to the text: boldStart 8 and boldLength 50 on a 12-character
        // line give start 8 and length 4.
        const qsizetype start = qBound<qsizetype>(0, line.boldStart, line.text.size());
        const qsizetype length = qBound<qsizetype>(0, line.boldLength, line.text.size() - start);
        // No bold stretch (or one lying wholly outside the text) means the line goes in as one
        // fragment.
        if (length == 0) {
            cursor.insertText(line.text, format);
            return true;
        }
        QTextCharFormat bold = format;
        bold.setFontWeight(QFont::Bold);
        // Three fragments: the part before the stretch, the stretch in bold, then the rest; an
        // empty first or last part is simply inserted empty.
        cursor.insertText(line.text.first(start), format);
        cursor.insertText(line.text.sliced(start, length), bold);
        cursor.insertText(line.text.sliced(start + length), format);
        return true;
    });
    cursor.endEditBlock();
}

} // namespace

ProtocolView::ProtocolView(Protocol &protocol, QWidget *parent)
    : QWidget(parent)
    , m_protocol(protocol)
{
    m_model = new ProtocolModel(protocol, this);
    m_list = new ProtocolListView(this);
    m_list->setObjectName(u"VxRichEdit1"_s);
    m_list->setAccessibleName(u"Protokoll"_s);
    m_list->setAccessibleDescription(u"Ergebnisprotokoll der jeweils letzten Synchronisation bzw. des Testlaufes"_s);
    m_delegate = new ProtocolDelegate(*m_model, this);
    // The delegate gets the list's font before any row is measured, so the first widths match what
    // is painted.
    m_delegate->setFont(m_list->font());
    m_list->setItemDelegate(m_delegate);
    // The delegate is set before the model, and the existing rows are measured straight after;
    // with no rows yet the range is 0 to -1.
    m_list->setModel(m_model);
    m_delegate->measureRows(0, m_model->rowCount() - 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setFocusProxy(m_list);

    m_clear = new QAction(u"Alles &löschen"_s, this);
    m_clear->setObjectName(u"Loeschen1"_s);
    m_print = new QAction(u"&Drucken..."_s, this);
    m_print->setObjectName(u"Drucken1"_s);
    m_save = new QAction(u"Speichern unter..."_s, this);
    m_save->setObjectName(u"Speichernunter1"_s);
    m_copy = new QAction(u"&Kopieren"_s, this);
    m_copy->setObjectName(u"Kopieren1"_s);
    // Qt's standard copy and select-all key sequences, shown next to the menu entries.
    m_copy->setShortcut(QKeySequence::Copy);
    m_selectAll = new QAction(u"Alles &markieren"_s, this);
    m_selectAll->setObjectName(u"Allesmarkieren1"_s);
    m_selectAll->setShortcut(QKeySequence::SelectAll);
    // The list handles the keys itself; the shortcuts are only shown in the menu.
    for (QAction *action : {m_copy, m_selectAll})
        action->setShortcutContext(Qt::WidgetShortcut);

    m_menu = new QMenu(this);
    m_menu->setObjectName(u"PopupMenu1"_s);
    m_menu->setAccessibleName(u"Protokoll-Kontextmenü"_s);
    m_menu->addActions({m_clear, m_print, m_save});
    m_menu->addSeparator();
    m_menu->addActions({m_copy, m_selectAll});

    connect(m_clear, &QAction::triggered, this, &ProtocolView::clearAll);
    connect(m_print, &QAction::triggered, this, &ProtocolView::printWithDialog);
    connect(m_save, &QAction::triggered, this, &ProtocolView::saveWithDialog);
    connect(m_copy, &QAction::triggered, this, &ProtocolView::copySelection);
    connect(m_selectAll, &QAction::triggered, this, &ProtocolView::selectAll);
    connect(m_menu, &QMenu::aboutToShow, this, &ProtocolView::updateActions);

    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->popup(m_list->viewport()->mapToGlobal(pos)); });
    connect(m_list, &ProtocolListView::copyRequested, this, &ProtocolView::copySelection);

    // Enabled as soon as a line exists, not only once it became a row.
    connect(&protocol, &Protocol::lineAdded, this, [this] {
        // Only the first added line after an empty state needs the update; later lines find the
        // action enabled already.
        if (!m_clear->isEnabled())
            updateActions();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsArrived(first, last); });
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                // Only when the delegate reports a change does the list lay out again, since a
                // full layout costs time for every row.
                if (m_delegate->measureRows(topLeft.row(), bottomRight.row()))
                    m_list->relayout();
            });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // After a reset the widest line is forgotten, then the actions follow the protocol's new
        // emptiness.
        m_delegate->resetWidth();
        updateActions();
    });
    connect(m_list, &ProtocolListView::fontChanged, this, [this] {
        m_delegate->setFont(m_list->font());
        // Every row is measured again with the new font before the relayout, because all widths
        // change with it.
        m_delegate->measureRows(0, m_model->rowCount() - 1);
        m_list->relayout();
    });
    // Laying out all rows costs more the more rows there are: batches come less
    // often then, so the view never takes more than about a tenth of a run's time.
    connect(m_list, &ProtocolListView::layoutTook, this,
            [this](qint64 ms) { m_model->setFlushInterval(int(qMin<qint64>(ms * 10, 2000))); });

    updateActions();
}

QListView *ProtocolView::listView() const
{
    return m_list;
}

QMenu *ProtocolView::contextMenu() const
{
    return m_menu;
}

void ProtocolView::rowsArrived(int first, int last)
{
    m_delegate->measureRows(first, last);
}

void ProtocolView::updateActions()
{
    // The protocol, not the row count, decides, so lines still waiting for their batch count too.
    const bool any = !m_protocol.isEmpty();
    for (QAction *action : {m_clear, m_print, m_save})
        action->setEnabled(any);
}

QString ProtocolView::selectedText() const
{
    const QItemSelectionModel *selection = m_list->selectionModel();
    if (!selection)
        return {};
    // Ranges, not indexes: a selection of all of a million lines is one range.
    QList<std::pair<int, int>> ranges;
    for (const QItemSelectionRange &range : selection->selection())
        ranges.append({range.top(), range.bottom()});
    // Sorted by top row, then bottom row, so lines come out in protocol order whatever order the
    // ranges were selected in.
    std::sort(ranges.begin(), ranges.end());
    QStringList lines;
    int next = 0; // rows below this are taken already (ranges may overlap)
    for (const auto &[top, bottom] : ranges) {
        // Example: ranges (5,9), (0,3) and (2,6) sort to (0,3), (2,6), (5,9); rows 0 to 3 are
        // taken and next becomes 4, then 4 to 6 with next 7, then 7 to 9, with no row twice.
        for (int row = qMax(top, next); row <= bottom && row < m_model->rowCount(); ++row)
            lines.append(m_model->line(row).text);
        next = qMax(next, bottom + 1);
    }
    return lines.join(u'\n');
}

void ProtocolView::copySelection()
{
    const QString text = selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void ProtocolView::selectAll()
{
    // Pending lines become rows first, so the selection covers every line the protocol holds at
    // this moment.
    m_model->flush();
    m_list->selectAll();
}

void ProtocolView::clearAll()
{
    // Rows and actions are not touched here; they follow from the model's and the protocol's
    // signals connected above.
    m_protocol.clear();
}

bool ProtocolView::print(QPrinter &printer, QString *error)
{
    printer.setDocName(MessageTable::text(1000));
    // Printing to a file reports that the file cannot be created; printing to a device reports the
    // fixed message instead.
    auto fail = [&] {
        if (error) {
            *error = printer.outputFileName().isEmpty() ? MessageTable::text(1117)
                                                        : ProtocolFile::cannotCreateText(printer.outputFileName());
        }
        return false;
    };
    QTextDocument document;
    document.setDefaultFont(m_list->font());
    document.setMetaInformation(QTextDocument::DocumentTitle, MessageTable::text(1000));
    fillDocument(document, m_protocol);

    // Our own painter rather than QTextDocument::print, which hides a printer that
    // could not be opened.
    QPainter painter;
    if (!painter.begin(&printer))
        return fail();
    // The layout measures with the printer's resolution, so the page breaks computed below match
    // what the printer paints.
    document.documentLayout()->setPaintDevice(&printer);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // Page size in device pixels of the printable area, the unit the translation and clip
    // rectangle below use too.
    document.setPageSize(page.size());
    const int pages = document.pageCount();
    for (int i = 0; i < pages; ++i) {
        // A new page is started before every page but the first; a refusal ends printing as a
        // failure.
        if (i > 0 && !printer.newPage())
            return fail();
        painter.save();
        // Example: with pages 1000 device pixels high, page 2 shifts the painter up by 2000 and
        // draws only the band from 2000 to 3000.
        painter.translate(0, -i * page.height());
        document.drawContents(&painter, QRectF(0, i * page.height(), page.width(), page.height()));
        painter.restore();
    }
    // end() and the printer's state are both checked, so a failure reported only after the last
    // page still counts.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return fail();
    return true;
}

void ProtocolView::printWithDialog()
{
    // High resolution so text on paper is not laid out at screen resolution.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(MessageTable::text(1000));
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString error;
    if (!print(printer, &error))
        showError(error);
}

bool ProtocolView::saveTo(const QString &fileName, QString *error)
{
    // "bericht.TXT" counts as plain text with "\n" between lines; any other name, even one without
    // a suffix, is written as RTF.
    if (fileName.endsWith(u".txt"_s, Qt::CaseInsensitive))
        return ProtocolFile::savePlainText(m_protocol, fileName, u"\n"_s, error);
    return ProtocolFile::saveRtf(m_protocol, fileName, error);
}

void ProtocolView::saveWithDialog()
{
    QFileDialog dialog(this, u"Protokoll speichern unter"_s);
    dialog.setObjectName(u"SaveDialog2"_s);
    // Qt's own dialog rather than the platform's, so the object name set above applies to a widget
    // of this process.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets ".rtf" appended by the dialog.
    dialog.setDefaultSuffix(u"rtf"_s);
    dialog.setNameFilters({u"RTF-Dateien (*.rtf)"_s, u"Alle Dateien (*)"_s});
    // Only the first save starts in the documents folder; later ones start where the last save
    // went.
    if (m_saveFolder.isEmpty())
        m_saveFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog.setDirectory(m_saveFolder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().constFirst();
    // The folder is kept even if the save below fails.
    m_saveFolder = dialog.directory().absolutePath();
    QString error;
    if (!saveTo(fileName, &error))
        showError(error);
}

void ProtocolView::showError(const QString &text)
{
    // Emitted before the box opens, because exec() blocks until the user closes it.
    Q_EMIT errorShown(text);
    QMessageBox box(QMessageBox::Critical, MessageTable::text(1000), text, QMessageBox::Ok, this);
    box.button(QMessageBox::Ok)->setText(u"OK"_s);
    box.exec();
}
