#pragma once

#include <QString>

// The sound preferences of the window: for the end of the deletion step and for the
// end of the run, the choice (0 none, 1 built-in, 2 file), the file and conditions.
struct SoundChoices
{
    int SndDelI = 0;     // 0 none, 1 gong, 2 the file SndDel
    QString SndDel;
    int SndDelX = 2;     // 1: only if something was deleted; 2: only if the pause is on
    int SndEndI = 0;     // 0 none, 1 fanfare, 2 the file SndEnd
    QString SndEnd;
    int SndEndX = 0;     // 1: only if something was copied

    // A stored value outside its range reads as its default.
    void normalise()
    {
        const SoundChoices d;
        if (SndDelI < 0 || SndDelI > 2)
            SndDelI = d.SndDelI;
        if (SndDelX < 0 || SndDelX > 3)
            SndDelX = d.SndDelX;
        if (SndEndI < 0 || SndEndI > 2)
            SndEndI = d.SndEndI;
        if (SndEndX < 0 || SndEndX > 1)
            SndEndX = d.SndEndX;
    }

    bool operator==(const SoundChoices &) const = default;
};
