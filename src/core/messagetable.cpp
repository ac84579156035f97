#include "messagetable.h"

QString MessageTable::text(int)
{
    return {};
}

QString MessageTable::format(int id, const QStringList &args)
{
    QString result = text(id);
    for (const QString &arg : args) {
        const qsizetype at = result.indexOf(QLatin1String("%s"));
        if (at < 0)
            break;
        result.replace(at, 2, arg);
    }
    return result;
}
