#pragma once

// How the scheduler treats a thread of the program.
class ThreadPolicy
{
public:
    // The calling thread only helps a thread that does the real work (a walk and its
    // workers): woken, it waits for its turn instead of taking the CPU from the thread
    // it helps (SCHED_BATCH). Its share of the CPU stays that of a normal thread.
    // Nothing happens where the system refuses.
    static void helper();
};
