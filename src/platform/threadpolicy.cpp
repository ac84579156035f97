#include "threadpolicy.h"

#include <pthread.h>
#include <sched.h>

void ThreadPolicy::helper()
{
    // Each wake-up of a worker would otherwise preempt the walk on its CPU, which then
    // waits for the copy it handed over.
    const struct sched_param param = {};
    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &param);
}
