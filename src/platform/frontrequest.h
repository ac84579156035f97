#pragma once

#include <QString>

// The request of a later start to the copy already showing its window (see
// SingleInstance): "come to the front", over the local socket that copy listens on.
class FrontRequest
{
public:
    // The socket: in the user's private runtime folder when there is one, else a
    // name in the temporary folder that carries the user id.
    static QString serverName();
    // True when another copy listens and took the request.
    static bool send();
};
