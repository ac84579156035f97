#pragma once

#include "frontrequest.h"

#include <QObject>
#include <QString>

class QLocalServer;

// One interactive copy per user: the first copy listens on a local socket; a later
// start finds it there, asks it to come to the front and ends. Nothing of the later
// start's command line is passed on.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    static QString serverName() { return FrontRequest::serverName(); }

    // True when another copy listens and answered that it comes to the front.
    static bool askRunningCopyToFront() { return FrontRequest::send(); }

    // Starts listening, replacing a socket a crashed copy left behind. False when
    // the socket cannot be created (the program then simply runs without the check).
    bool listen();
    // Stops listening (the socket file goes): a copy whose window has closed takes
    // no more requests, so a start meanwhile shows its own window.
    void close();

Q_SIGNALS:
    // A later start asked this copy to come to the front.
    void frontRequested();

private:
    void acceptConnections();

    QLocalServer *m_server = nullptr;
};
