#pragma once

#include <QObject>
#include <functional>

// Application-wide Shift+Escape: stops all sounds and swallows the key, so it works
// over any window, also the question box that follows the gong, and never answers it.
class SoundStopFilter : public QObject
{
public:
    explicit SoundStopFilter(std::function<void()> stopAll, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_stopAll;
};
