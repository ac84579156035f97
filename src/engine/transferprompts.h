#pragma once

#include "filesystem.h"

#include <QByteArray>

// What a copy or move of the panes asks of the user, so that the transfer itself
// needs no window: the window answers with its dialogs, tests with a script.
class TransferPrompts
{
public:
    enum class Answer { Yes, YesAll, No, Cancel };

    virtual ~TransferPrompts() = default;

    // `target` exists and would be replaced by the item described by `incoming`.
    virtual Answer confirmReplace(const QByteArray &target, const FileSystem::Info &existing,
                                  const FileSystem::Info &incoming) = 0;
    // Called between items and after every copied chunk, so the window stays alive;
    // true stops the transfer (the file under way is not written).
    virtual bool cancelRequested() = 0;
};
