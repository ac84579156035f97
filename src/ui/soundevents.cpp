/*
 * Decides from the stored SoundChoices whether the deletion sound and the end sound are due and
 * which sound each one means, then plays it through the SoundPlayer. The static Due and Sound
 * functions only compute, and the play members use the same Due test and the same chosen()
 * mapping, so what deletionSound or endSound reports is what would be played. play() stops first,
 * so a new sound cuts off one still playing.
 */
#include "soundevents.h"

#include "soundplayer.h"

using namespace Qt::StringLiterals;

const QString SoundEvents::Gong = u"GONG"_s;
const QString SoundEvents::Fanfare = u"FANFARE"_s;

namespace {

// Maps a choice to a sound: 1 gives the built-in name, 2 the stored file path, and 0 or any other
// value an empty string, which play() skips.
QString chosen(int choice, const QString &builtIn, const QString &file)
{
    if (choice == 1)
        return builtIn;
    if (choice == 2)
        return file; // an empty path plays nothing
    return {};
}

} // namespace

bool SoundEvents::deletionSoundDue(const SoundChoices &c, int deletionTotal, bool pauseOn)
{
    if (c.SndDelI == 0)
        return false;
    // SndDelX is a bit set: bit 1 asks for at least one deleted item, bit 2 for an active pause,
    // and either condition that holds is enough. Example: SndDelX 3 with nothing deleted and the
    // pause on gives true through pauseHolds.
    const bool deletedHolds = (c.SndDelX & 1) && deletionTotal >= 1;
    const bool pauseHolds = (c.SndDelX & 2) && pauseOn;
    // SndDelX 0 sets no condition, so a chosen sound is always due.
    return c.SndDelX == 0 || deletedHolds || pauseHolds;
}

bool SoundEvents::endSoundDue(const SoundChoices &c, bool batchMode, qint64 syncedOrFailed)
{
    // In batch mode the end sound is never due, whatever was chosen.
    if (batchMode || c.SndEndI == 0)
        return false;
    return c.SndEndX == 0 || syncedOrFailed > 0;
}

QString SoundEvents::deletionSound(const SoundChoices &c, int deletionTotal, bool pauseOn)
{
    return deletionSoundDue(c, deletionTotal, pauseOn) ? chosen(c.SndDelI, Gong, c.SndDel) : QString();
}

QString SoundEvents::endSound(const SoundChoices &c, bool batchMode, qint64 syncedOrFailed)
{
    return endSoundDue(c, batchMode, syncedOrFailed) ? chosen(c.SndEndI, Fanfare, c.SndEnd) : QString();
}

void SoundEvents::playDeletionSound(const SoundChoices &c, int deletionTotal, bool pauseOn)
{
    if (deletionSoundDue(c, deletionTotal, pauseOn))
        play(chosen(c.SndDelI, Gong, c.SndDel));
}

void SoundEvents::playEndSound(const SoundChoices &c, bool batchMode, qint64 syncedOrFailed)
{
    if (endSoundDue(c, batchMode, syncedOrFailed))
        play(chosen(c.SndEndI, Fanfare, c.SndEnd));
}

void SoundEvents::play(const QString &sound)
{
    // Every sound first stops all sounds; an empty file name then plays nothing.
    stopAll();
    if (!sound.isEmpty() && m_player)
        m_player->play(sound);
}

void SoundEvents::stopAll()
{
    if (m_player)
        m_player->stop();
}
