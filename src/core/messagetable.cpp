#include "messagetable.h"

QString MessageTable::text(int)
{
    return {};
}

QString MessageTable::format(int id, const QStringList &args)
{
    QString result = text(id);
    qsizetype from = 0; // past the last argument, so "%s" inside an argument stays
    for (const QString &arg : args) {
        const qsizetype at = result.indexOf(QLatin1String("%s"), from);
        if (at < 0)
            break;
        result.replace(at, 2, arg);
        from = at + arg.size();
    }
    return result;
}
