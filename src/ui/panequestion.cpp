/*
 * Routes every pane question and notice through ask. When a test handler is set, ask passes it the
 * text and buttons; otherwise it shows a modal message box with the given answers in order. tell
 * is ask with a single OK, and tellFailures turns a failure list into a tell, moving the lines of
 * a long list into the details.
 */
#include "panequestion.h"

#include "messagetable.h"

#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// A function-local static holds the handler, so setHandler and ask share one instance.
PaneQuestion::Handler &handler()
{
    static PaneQuestion::Handler h;
    return h;
}

} // namespace

void PaneQuestion::setHandler(Handler h)
{
    handler() = std::move(h);
}

PaneQuestion::Answer PaneQuestion::ask(QWidget *parent, const QString &text, const QList<Answer> &buttons,
                                       const QString &details)
{
    if (handler())
        return handler()(text, buttons);
    // A box whose only button is OK is a warning notice; any other set of buttons makes a
    // question.
    QMessageBox box(buttons == QList<Answer>{Ok} ? QMessageBox::Warning : QMessageBox::Question,
                    MessageTable::text(1000), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(details);
    QList<QPushButton *> pushButtons;
    for (const Answer a : buttons) {
        // Both tables are indexed by the Answer value, so their order must follow the enum: Yes,
        // YesAll, No, Cancel, Ok.
        static const char *names[] = {"Yes", "YesAll", "No", "Cancel", "Ok"};
        static const QString texts[] = {u"Ja"_s, u"Ja, alle"_s, u"Nein"_s, u"Abbrechen"_s, u"OK"_s};
        QPushButton *b = box.addButton(texts[a], QMessageBox::AcceptRole);
        b->setObjectName(QLatin1StringView(names[a]));
        pushButtons.append(b);
    }
    if (!pushButtons.isEmpty()) {
        box.setDefaultButton(pushButtons.first());
        box.setEscapeButton(pushButtons.last());
    }
    box.exec();
    const qsizetype i = pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    // Closing the box without pressing one of the buttons finds no match, so the answer is the
    // last button, the same one that Escape gives.
    return i >= 0 ? buttons[i] : buttons.last();
}

void PaneQuestion::tell(QWidget *parent, const QString &text, const QString &details)
{
    ask(parent, text, {Ok}, details);
}

void PaneQuestion::tellFailures(QWidget *parent, const FileOperationFailures &failures)
{
    // A long list (a folder still being written to while it was moved) would make the
    // box taller than the screen: the first lines, a count of the rest, and all of
    // them as details.
    constexpr qsizetype ShownLines = 15;
    QStringList lines;
    for (const FileOperationFailure &f : failures)
        lines.append(QString::fromUtf8(f.path) + u" ("_s + f.reason + u')');
    const QString heading = MessageTable::text(1131) + u"\n\n"_s;
    // With 15 lines or fewer, all of them are shown. With 20, the box shows the first 15, then
    // message 1145 with 5, and all 20 lines as details.
    if (lines.size() <= ShownLines) {
        tell(parent, heading + lines.join(u'\n'));
        return;
    }
    tell(parent,
         heading + lines.first(ShownLines).join(u'\n') + u'\n'
             + MessageTable::format(1145, {QString::number(lines.size() - ShownLines)}),
         lines.join(u'\n'));
}
