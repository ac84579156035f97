/*
 * Maps a tristate QCheckBox to the filter's option values in both directions, and replaces Qt's
 * click cycle with unchecked, checked, grey.
 */
#include "tristatecheckbox.h"

#include "syncoptions.h"

TriStateCheckBox::TriStateCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    setTristate(true);
}

int TriStateCheckBox::optionValue() const
{
    return toOption(checkState());
}

void TriStateCheckBox::setOptionValue(int value)
{
    setCheckState(fromOption(value));
}

int TriStateCheckBox::toOption(Qt::CheckState state)
{
    switch (state) {
    case Qt::Unchecked: return SyncOptions::Unchecked;
    case Qt::Checked: return SyncOptions::Checked;
    // PartiallyChecked breaks out to Grey, as would any state outside the three listed.
    case Qt::PartiallyChecked: break;
    }
    return SyncOptions::Grey;
}

Qt::CheckState TriStateCheckBox::fromOption(int value)
{
    switch (value) {
    case SyncOptions::Unchecked: return Qt::Unchecked;
    case SyncOptions::Checked: return Qt::Checked;
    default: return Qt::PartiallyChecked;
    }
}

// Qt calls this on each click; setting the state here is what replaces Qt's own order of states.
void TriStateCheckBox::nextCheckState()
{
    switch (checkState()) {
    case Qt::Unchecked: setCheckState(Qt::Checked); break;
    case Qt::Checked: setCheckState(Qt::PartiallyChecked); break;
    case Qt::PartiallyChecked: setCheckState(Qt::Unchecked); break;
    }
}

#include "moc_tristatecheckbox.cpp"
