#pragma once

#include "fileoperationfailure.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

// Every question and notice of the panes' file operations goes through here, so
// tests can script the answers.
class PaneQuestion
{
public:
    enum Answer { Yes, YesAll, No, Cancel, Ok };
    using Handler = std::function<Answer(const QString &text, const QList<Answer> &buttons)>;

    // The first button is the default; Escape gives the last one. `details`, when
    // given, are behind the box's "Details" button in a scrolling field.
    static Answer ask(QWidget *parent, const QString &text, const QList<Answer> &buttons,
                      const QString &details = {});
    static void tell(QWidget *parent, const QString &text, const QString &details = {});
    // Tells the items an operation could not carry out, each with its reason (1131).
    static void tellFailures(QWidget *parent, const FileOperationFailures &failures);
    // Replaces the message box (an empty handler brings it back).
    static void setHandler(Handler handler);
};
