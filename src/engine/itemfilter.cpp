#include "itemfilter.h"

#include <QFile>

ItemFilter::ItemFilter(const SyncOptions &o)
    : m_files(makeRules({o.AttrFiA, o.AttrFiR, o.AttrFiH, o.AttrFiS, o.AttrFiC}, o.AttrFiAll,
                        o.FilterFile, o.FilterFileOn, o.FilterFileAll,
                        o.NonfilterFile, o.NonfilterFileOn, o.NonfilterFileAll))
    , m_folders(makeRules({o.AttrFoA, o.AttrFoR, o.AttrFoH, o.AttrFoS, o.AttrFoC}, o.AttrFoAll,
                          o.FilterFolder, o.FilterFolderOn, o.FilterFolderAll,
                          o.NonfilterFolder, o.NonfilterFolderOn, o.NonfilterFolderAll))
{
}

ItemFilter::Rules ItemFilter::makeRules(const int (&boxes)[5], bool attrAll,
                                        const QString &onlyText, bool onlyOn, bool onlyAll,
                                        const QString &excludeText, bool excludeOn,
                                        bool excludeAll)
{
    static constexpr quint32 bits[5] = {Archive, ReadOnly, Hidden, System, Compressed};
    Rules r;
    for (int i = 0; i < 5; ++i) {
        // Anything but checked or unchecked is grey: either way passes.
        if (boxes[i] == SyncOptions::Checked)
            r.mustBeSet |= bits[i];
        else if (boxes[i] == SyncOptions::Unchecked)
            r.mustBeClear |= bits[i];
    }
    r.attrAll = attrAll;
    // The lists are built whatever the check boxes say; the boxes decide whether they apply.
    r.only = PatternList(onlyText);
    r.onlyOn = onlyOn;
    r.onlyAll = onlyAll;
    r.exclude = PatternList(excludeText);
    r.excludeOn = excludeOn;
    r.excludeAll = excludeAll;
    for (bool top : {true, false}) {
        const bool any = r.attributesApply(top) || r.onlyApplies(top) || r.excludeApplies(top);
        (top ? r.appliesTop : r.appliesDeep) = any;
    }
    return r;
}

bool ItemFilter::attributesPass(const Rules &rules, quint32 attributes)
{
    return (attributes & rules.mustBeSet) == rules.mustBeSet
        && (attributes & rules.mustBeClear) == 0;
}

bool ItemFilter::namePasses(const Rules &rules, const QByteArray &name, bool topLevel)
{
    const bool only = rules.onlyApplies(topLevel);
    const bool exclude = rules.excludeApplies(topLevel);
    if (!only && !exclude)
        return true;
    // Bytes that are not valid UTF-8 become replacement characters: such a name still
    // matches patterns that do not spell those characters out.
    const QString decoded = QFile::decodeName(name.mid(name.lastIndexOf('/') + 1));
    if (only && !rules.only.allMatch(decoded))
        return false;
    if (exclude && rules.exclude.anyMatches(decoded))
        return false;
    return true;
}
