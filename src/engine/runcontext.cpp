#include "runcontext.h"

#include "syncoptions.h"

bool RunContext::testMode() const
{
    return options().Test && state.RunMode == RunState::Normal;
}
