/*
 * Builds the program's modal message boxes, each with plain text, the caption from
 * MessageTable::text(1000) and German button captions. ask lays out buttons for the chosen Buttons
 * set, runs the box and maps the clicked button back to a SyncWindow::Button; create returns an
 * unshown box with one OK button, and show runs and deletes such a box.
 */
#include "messagebox.h"

#include "messagetable.h"

#include <QAbstractButton>
#include <QPushButton>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QPushButton *addButton(QMessageBox &box, const QString &text, const char *name, QMessageBox::ButtonRole role)
{
    QPushButton *button = box.addButton(text, role);
    // The object name lets tests find the button; the accessible name drops '&' accelerator
    // markers.
    button->setObjectName(QLatin1StringView(name));
    button->setAccessibleName(QString(text).remove(u'&'));
    return button;
}

} // namespace

SyncWindow::Button MessageBox::ask(QWidget *parent, const QString &text, SyncWindow::Buttons buttons,
                                   QMessageBox::Icon icon)
{
    using B = SyncWindow::Button;
    QMessageBox box(icon, MessageTable::text(1000), text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *first = nullptr;
    QPushButton *second = nullptr;
    switch (buttons) {
    case SyncWindow::Buttons::YesAbort:
        first = addButton(box, u"Ja"_s, "Yes", QMessageBox::YesRole);
        second = addButton(box, u"Abbrechen"_s, "Abort", QMessageBox::RejectRole);
        break;
    case SyncWindow::Buttons::YesNo:
        first = addButton(box, u"Ja"_s, "Yes", QMessageBox::YesRole);
        second = addButton(box, u"Nein"_s, "No", QMessageBox::NoRole);
        break;
    case SyncWindow::Buttons::Ok:
        first = addButton(box, u"OK"_s, "Ok", QMessageBox::AcceptRole);
        break;
    }
    box.setDefaultButton(first);
    // Escape answers like the second button, or like OK when that is the only one.
    box.setEscapeButton(second ? second : first);
    box.exec();
    if (buttons == SyncWindow::Buttons::Ok)
        return B::Ok;
    if (box.clickedButton() == first)
        return B::Yes;
    // Any close other than the first button, Escape included, yields Abort or No.
    return buttons == SyncWindow::Buttons::YesAbort ? B::Abort : B::No;
}

QMessageBox *MessageBox::create(QWidget *parent, const QString &text, QMessageBox::Icon icon)
{
    auto *box = new QMessageBox(icon, MessageTable::text(1000), text, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    QPushButton *ok = addButton(*box, u"OK"_s, "Ok", QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    return box;
}

void MessageBox::show(QWidget *parent, const QString &text, QMessageBox::Icon icon)
{
    // create hands ownership to the caller, so the box is deleted once exec returns.
    std::unique_ptr<QMessageBox> box(create(parent, text, icon));
    box->exec();
}
