#pragma once

#include <QList>
#include <QString>

// The program's version: four numbers from the build's project version, missing
// parts 0 (a project version "4.6" is 4.6.0.0).
class ProgramVersion
{
public:
    static QList<int> parts();         // always four numbers
    static QString fourPart();         // "4.6.0.0"
    static QString majorMinor();       // "4.6"
};
