/*
 * Maps each Preferences member to a QSettings key through tables of member pointers, so reading
 * and writing walk one list instead of naming each value twice. Each table entry gives a value's
 * type, default and allowed range; readField checks a stored value against it, and writeField
 * stores the member or its default. read goes through the Window group, then the top level in
 * reading order, then the toolbar and recent-file groups; write takes the top level in table
 * order, then the same groups. Numbers are read from decimal text, and booleans are written as 1
 * or 0.
 */
#include "preferences.h"

#include <QSettings>
#include <variant>

using namespace Qt::StringLiterals;

namespace {

using StringMember = std::optional<QString> Preferences::*;
using BoolMember = std::optional<bool> Preferences::*;
using IntMember = std::optional<int> Preferences::*;

// One stored value: its key and a pointer to its member; which variant alternative is held decides
// how the value is parsed and written.
struct Field
{
    const char *name;
    std::variant<StringMember, BoolMember, IntMember> member;
    int defaultValue = 0; // booleans and integers; strings default to ""
    // Inclusive range an integer must fall in to be taken; booleans and strings ignore it.
    int minimum = INT_MIN;
    int maximum = INT_MAX;
};

// #n makes the member's own name the key, so a key cannot drift from its member; TRI is an integer
// from 0 to 2 that defaults to 2.
#define STR(n) Field{#n, &Preferences::n}
#define BOOL(n, d) Field{#n, &Preferences::n, d}
#define INT(n, d, lo, hi) Field{#n, &Preferences::n, d, lo, hi}
#define TRI(n) INT(n, 2, 0, 2)

// Writing order.
const std::vector<Field> &fields()
{
    // Built once on first call; readingFields keeps pointers into it, which stay valid because the
    // static vector is never changed.
    static const std::vector<Field> table = {
        STR(Path1), STR(Path2), STR(FilterFile), STR(FilterFolder), STR(NonfilterFile), STR(NonfilterFolder),
        BOOL(FilterFileOn, 0), BOOL(FilterFolderOn, 0), BOOL(NonfilterFileOn, 0), BOOL(NonfilterFolderOn, 0),
        BOOL(FilterFileAll, 0), BOOL(FilterFolderAll, 0), BOOL(NonfilterFileAll, 0), BOOL(NonfilterFolderAll, 0),
        // Positions have no stored default: absent means "half the window".
        INT(Position1, 0, INT_MIN, INT_MAX), INT(Position2, 0, INT_MIN, INT_MAX), INT(Position3, 0, INT_MIN, INT_MAX),
        BOOL(Files, 1), BOOL(Overwrite, 1), BOOL(Folders, 1), BOOL(Selected, 0), BOOL(CopyAttributes, 1),
        BOOL(ResetArchive, 0), BOOL(Expertmode, 0), BOOL(Test, 0), BOOL(AutoProtokoll, 0), BOOL(Options, 1),
        TRI(AttrFiA), TRI(AttrFiR), TRI(AttrFiH), TRI(AttrFiS), TRI(AttrFiC),
        TRI(AttrFoA), TRI(AttrFoR), TRI(AttrFoH), TRI(AttrFoS), TRI(AttrFoC),
        BOOL(AllAttrFi, 0), BOOL(AllAttrFo, 0), BOOL(NoProtokoll, 0), BOOL(CreateFolders, 1),
        BOOL(InitialSYNOn, 0), STR(InitialSYN), BOOL(AutoUpdate, 0),
        BOOL(StopAfterDel, 0), BOOL(StopAfterDelEver, 0), BOOL(AskLast, 0), BOOL(AskFull, 0), BOOL(OneHour, 0),
        STR(SndDel), STR(SndEnd), INT(SndDelX, 2, 0, 3), INT(SndEndX, 0, 0, 1), INT(SndDelI, 0, 0, 2),
        INT(SndEndI, 0, 0, 2), INT(LogProtokoll, 0, 0, 5), BOOL(MediaCheck, 0),
        BOOL(KeepVersions, 0), STR(VersionsFolder), INT(VersionsDays, 0, 0, INT_MAX), INT(VersionsRuns, 0, 0, INT_MAX),
        BOOL(VerifyCopies, 0), BOOL(TwoWayMemory, 0),
    };
    return table;
}

// Values of the Window group; write stores each only when it has a value, so the defaults here are
// never written.
const std::vector<Field> &windowFields()
{
    static const std::vector<Field> table = {
        INT(Width, 0, INT_MIN, INT_MAX), INT(Height, 0, INT_MIN, INT_MAX), INT(Left, 0, INT_MIN, INT_MAX),
        INT(Top, 0, INT_MIN, INT_MAX), INT(State, 0, 0, 2),
    };
    return table;
}

#undef STR
#undef BOOL
#undef INT
#undef TRI

// Reading order: Selected after ResetArchive, InitialSYN before InitialSYNOn.
std::vector<const Field *> readingFields()
{
    // Selected and InitialSYNOn are held back and pushed right after ResetArchive and InitialSYN.
    // Each held field must come before its anchor in fields(), as it does in the table above, e.g.
    // the order becomes Folders, CopyAttributes, ResetArchive, Selected, Expertmode.
    std::vector<const Field *> order;
    const Field *selected = nullptr;
    const Field *initialOn = nullptr;
    for (const Field &f : fields()) {
        const QLatin1StringView name(f.name);
        if (name == "Selected"_L1) {
            selected = &f;
            continue;
        }
        if (name == "InitialSYNOn"_L1) {
            initialOn = &f;
            continue;
        }
        order.push_back(&f);
        if (name == "ResetArchive"_L1)
            order.push_back(selected);
        if (name == "InitialSYN"_L1)
            order.push_back(initialOn);
    }
    return order;
}

// A number is its text in decimal; QVariant::toInt would take "true" as 0 or wrap
// "99999999999" without complaint.
std::optional<int> parseNumber(const QVariant &value)
{
    // A value this process wrote comes back from QSettings' cache as a number.
    if (value.typeId() == QMetaType::Int)
        return value.toInt();
    // Any other type, such as a list from an unquoted comma or bytes, is no number.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool ok = false;
    // Base 10 only; text that is no decimal integer in int range, such as "true" or "99999999999",
    // leaves ok false and gives nullopt.
    const int n = value.toString().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// False when the value is there but of the wrong type.
bool readField(QSettings &settings, const Field &f, Preferences &p)
{
    const QString key = QString::fromLatin1(f.name);
    // An absent key leaves the member as it was and still counts as success.
    if (!settings.contains(key))
        return true;
    const QVariant value = settings.value(key);
    if (const auto *member = std::get_if<StringMember>(&f.member)) {
        // An unquoted comma reads as a list, @ByteArray(...) as bytes: not a text.
        if (value.typeId() != QMetaType::QString)
            return false;
        p.*(*member) = value.toString();
        return true;
    }
    // Booleans and integers alike must be numbers; anything else stops the caller's loop.
    const std::optional<int> number = parseNumber(value);
    if (!number)
        return false;
    if (const auto *member = std::get_if<BoolMember>(&f.member)) {
        // Any nonzero number is true, e.g. "2" reads as true; booleans have no range check.
        p.*(*member) = *number != 0;
    } else if (*number >= f.minimum && *number <= f.maximum) {
        p.*std::get<IntMember>(f.member) = *number;
    }
    return true;
}

void writeField(QSettings &settings, const Field &f, const Preferences &p)
{
    const QString key = QString::fromLatin1(f.name);
    // Absent strings are written as "", absent booleans as their default in 1 or 0, absent
    // integers as their default; e.g. an absent Files is written as 1.
    if (const auto *member = std::get_if<StringMember>(&f.member))
        settings.setValue(key, (p.*(*member)).value_or(QString()));
    else if (const auto *member = std::get_if<BoolMember>(&f.member))
        settings.setValue(key, (p.*(*member)).value_or(f.defaultValue != 0) ? 1 : 0);
    else
        settings.setValue(key, (p.*std::get<IntMember>(f.member)).value_or(f.defaultValue));
}

// Assigns target only when the key exists and holds the expected type; anything else leaves target
// unchanged and reports nothing.
template<typename T>
void readSilently(QSettings &settings, const QString &key, std::optional<T> &target)
{
    if (!settings.contains(key))
        return;
    const QVariant value = settings.value(key);
    if constexpr (std::is_same_v<T, QString>) {
        if (value.typeId() == QMetaType::QString)
            target = value.toString();
    } else if constexpr (std::is_same_v<T, QByteArray>) {
        if (value.typeId() == QMetaType::QByteArray)
            target = value.toByteArray();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (const auto n = parseNumber(value))
            target = *n != 0;
    } else {
        if (const auto n = parseNumber(value))
            target = *n;
    }
}

} // namespace

QStringList Preferences::valueNames()
{
    QStringList names;
    for (const Field &f : fields())
        names << QString::fromLatin1(f.name);
    return names;
}

QStringList Preferences::readingOrder()
{
    QStringList names;
    for (const Field *f : readingFields())
        names << QString::fromLatin1(f->name);
    return names;
}

QString Preferences::read(QSettings &settings)
{
    // Holds the first failing name; a failure in the Window group also skips the whole top level.
    QString failed;
    settings.beginGroup(u"Window"_s);
    for (const Field &f : windowFields()) {
        if (!readField(settings, f, *this)) {
            failed = QString::fromLatin1(f.name);
            break;
        }
    }
    settings.endGroup();
    if (failed.isEmpty()) {
        for (const Field *f : readingFields()) {
            if (!readField(settings, *f, *this)) {
                failed = QString::fromLatin1(f->name);
                break;
            }
        }
    }

    // Toolbar and recent files are read also after a bad value: skipping them would
    // lose the list and the docking at the next close.
    settings.beginGroup(u"Toolbars/Toolbar1"_s);
    // Rev must equal ToolbarRev exactly; an absent or non-numeric Rev leaves rev empty, so no
    // toolbar value is read.
    std::optional<int> rev;
    readSilently(settings, u"Rev"_s, rev);
    if (rev == ToolbarRev) {
        readSilently(settings, u"Visible"_s, toolbar.Visible);
        readSilently(settings, u"DockedTo"_s, toolbar.DockedTo);
        readSilently(settings, u"LastDock"_s, toolbar.LastDock);
        readSilently(settings, u"DockRow"_s, toolbar.DockRow);
        readSilently(settings, u"DockPos"_s, toolbar.DockPos);
        readSilently(settings, u"FloatLeft"_s, toolbar.FloatLeft);
        readSilently(settings, u"FloatTop"_s, toolbar.FloatTop);
        readSilently(settings, u"QtState"_s, toolbar.QtState);
    }
    settings.endGroup();

    settings.beginGroup(u"MRUList"_s);
    // Rebuilt on each read; a missing or empty entry is skipped without ending the loop, e.g. MRU1
    // and MRU3 alone give a two-entry list.
    recentFiles.clear();
    for (int i = 1; i <= MaxRecentFiles; ++i) {
        std::optional<QString> entry;
        readSilently(settings, u"MRU%1"_s.arg(i), entry);
        if (entry && !entry->isEmpty())
            recentFiles << *entry;
    }
    settings.endGroup();
    return failed;
}

void Preferences::write(QSettings &settings) const
{
    for (const Field &f : fields())
        writeField(settings, f, *this);

    settings.beginGroup(u"Window"_s);
    for (const Field &f : windowFields()) {
        // An absent window value is left out rather than written as 0, so it stays absent at the
        // next read.
        if ((this->*std::get<IntMember>(f.member)).has_value())
            writeField(settings, f, *this);
    }
    settings.endGroup();

    settings.beginGroup(u"Toolbars/Toolbar1"_s);
    // Written every time, so the toolbar values written below pass the Rev check on the next read.
    settings.setValue(u"Rev"_s, ToolbarRev);
    const auto put = [&](const QString &key, const auto &value) {
        if (value)
            settings.setValue(key, *value);
    };
    // Stored as 1 or 0 like the other booleans, which parseNumber reads back.
    if (toolbar.Visible)
        settings.setValue(u"Visible"_s, *toolbar.Visible ? 1 : 0);
    put(u"DockedTo"_s, toolbar.DockedTo);
    put(u"LastDock"_s, toolbar.LastDock);
    put(u"DockRow"_s, toolbar.DockRow);
    put(u"DockPos"_s, toolbar.DockPos);
    put(u"FloatLeft"_s, toolbar.FloatLeft);
    put(u"FloatTop"_s, toolbar.FloatTop);
    put(u"QtState"_s, toolbar.QtState);
    settings.endGroup();

    settings.beginGroup(u"MRUList"_s);
    for (int i = 1; i <= MaxRecentFiles; ++i) {
        const QString key = u"MRU%1"_s.arg(i);
        // Keys past the list's end are removed so a shorter list leaves no stale entries, e.g.
        // three files remove MRU4 to MRU25.
        if (i <= recentFiles.size())
            settings.setValue(key, recentFiles.at(i - 1));
        else
            settings.remove(key);
    }
    settings.endGroup();
}
