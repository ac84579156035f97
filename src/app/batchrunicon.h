#pragma once

// What a batch run shows of itself on the desktop while it goes on. The tray icon
// lives in the window part, which a run without a display never loads; the run
// sees only this.
class BatchRunIcon
{
public:
    virtual ~BatchRunIcon() = default;
    virtual void showForRun() = 0;
    virtual void hide() = 0;
};
