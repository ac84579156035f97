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
    // True when another copy listens and answered that it comes to the front; a copy
    // that does not answer within two seconds (closing, hanging) does not count.
    static bool send();
};
