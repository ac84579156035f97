#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One item a file operation of the panes could not carry out, and why (the system's
// text or one of the program's messages).
struct FileOperationFailure
{
    QByteArray path;
    QString reason;
};

using FileOperationFailures = QList<FileOperationFailure>;
