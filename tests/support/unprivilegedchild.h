#pragma once

#include <QByteArray>
#include <functional>

// Runs part of a test in a forked child under an unprivileged user ("nobody"), so
// that the kernel checks permissions as for an ordinary user: root passes every check,
// and a folder without search permission would not stop it. Only root can drop to
// that user; callers skip their case when available() is false.
//
// The child gets a copy of the test's memory, so the body may use the test's objects;
// it must not use QtTest's checks (they would report in the child). What it returns
// comes back to the parent, which checks it.
class UnprivilegedChild
{
public:
    static constexpr unsigned Uid = 65534;
    static constexpr unsigned Gid = 65534;

    static bool available();
    // Gives the entry (a whole folder tree: every entry below too, links as links) to
    // the child's user.
    static bool handOver(const QByteArray &path);
    // Runs `body` in the child; false when it could not run or did not end normally.
    static bool run(const std::function<QByteArray()> &body, QByteArray &output);
};
