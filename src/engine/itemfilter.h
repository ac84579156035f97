#pragma once

#include "patternlist.h"
#include "syncoptions.h"

#include <QByteArray>
#include <QtGlobal>
#include <optional>

// The name and attribute filters of one sync pass, built once from the options when
// the pass starts. A folder that fails is skipped with everything below it; that is
// the caller's part.
//
// Order per item: attribute filter, then the "only" list (the name must match every
// pattern), then the "not" list (any matching pattern rejects). Each filter applies on
// the first level (topLevel), and below it only with its depth box. A name filter
// applies only with its check box on and a non-empty pattern list.
//
// The attributes are asked for lazily: `attributes` is any callable returning
// std::optional<quint32> (the attribute word; nullopt when it cannot be read, which
// passes). It is called only when the attribute filter applies, and a name is decoded
// only when a name filter applies, so with no filter on an item costs two tests.
class ItemFilter
{
public:
    // The attribute bits the tri-state boxes stand for, in the order they are tested.
    static constexpr quint32 Archive = 0x20;
    static constexpr quint32 ReadOnly = 0x1;
    static constexpr quint32 Hidden = 0x2;
    static constexpr quint32 System = 0x4;
    static constexpr quint32 Compressed = 0x800;

    explicit ItemFilter(const SyncOptions &options);

    // `name`: the raw file-name bytes of the item, or its path (the last "/" component
    // is matched).
    template <typename AttributeSource>
    bool passesFile(const QByteArray &name, bool topLevel, AttributeSource &&attributes) const
    {
        return passes(m_files, name, topLevel, attributes);
    }
    template <typename AttributeSource>
    bool passesFolder(const QByteArray &name, bool topLevel, AttributeSource &&attributes) const
    {
        return passes(m_folders, name, topLevel, attributes);
    }

    // Whether any filter applies to files / folders on that level; when not, every
    // item there passes without being looked at.
    bool filtersFiles(bool topLevel) const { return m_files.appliesAt(topLevel); }
    bool filtersFolders(bool topLevel) const { return m_folders.appliesAt(topLevel); }

    const PatternList &filterFilePatterns() const { return m_files.only; }
    const PatternList &nonfilterFilePatterns() const { return m_files.exclude; }
    const PatternList &filterFolderPatterns() const { return m_folders.only; }
    const PatternList &nonfilterFolderPatterns() const { return m_folders.exclude; }

private:
    struct Rules
    {
        quint32 mustBeSet = 0;   // checked boxes
        quint32 mustBeClear = 0; // unchecked boxes
        bool attrAll = false;
        PatternList only;
        bool onlyOn = false;
        bool onlyAll = false;
        PatternList exclude;
        bool excludeOn = false;
        bool excludeAll = false;
        bool appliesTop = false;
        bool appliesDeep = false;

        bool attributesApply(bool topLevel) const
        {
            return (mustBeSet | mustBeClear) != 0 && (topLevel || attrAll);
        }
        bool onlyApplies(bool topLevel) const
        {
            return onlyOn && !only.isEmpty() && (topLevel || onlyAll);
        }
        bool excludeApplies(bool topLevel) const
        {
            return excludeOn && !exclude.isEmpty() && (topLevel || excludeAll);
        }
        bool appliesAt(bool topLevel) const { return topLevel ? appliesTop : appliesDeep; }
    };

    static Rules makeRules(const int (&boxes)[5], bool attrAll, const QString &onlyText,
                           bool onlyOn, bool onlyAll, const QString &excludeText,
                           bool excludeOn, bool excludeAll);
    static bool attributesPass(const Rules &rules, quint32 attributes);
    static bool namePasses(const Rules &rules, const QByteArray &name, bool topLevel);

    template <typename AttributeSource>
    static bool passes(const Rules &rules, const QByteArray &name, bool topLevel,
                       AttributeSource &attributes)
    {
        if (!rules.appliesAt(topLevel))
            return true;
        if (rules.attributesApply(topLevel)) {
            const std::optional<quint32> word = attributes();
            if (word && !attributesPass(rules, *word))
                return false;
        }
        return namePasses(rules, name, topLevel);
    }

    Rules m_files;
    Rules m_folders;
};
