#pragma once

#include "batchrunicon.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <functional>
#include <memory>

// The notification-area icon of a batch run: the only sign of an unattended run.
// It cycles through its pictures while the run goes on; any click on it asks
// whether to stop the run.
class BatchTrayIcon : public QObject, public BatchRunIcon
{
    Q_OBJECT
public:
    // Answers the stop question: true for Yes.
    using Question = std::function<bool(const QString &caption, const QString &text)>;

    static constexpr int AnimationIntervalMs = 125;

    // An icon when the program has a widget application and the desktop a
    // notification area; none otherwise (the run goes on the same way).
    static std::unique_ptr<BatchTrayIcon> createIfAvailable(std::function<void()> stopRun);

    explicit BatchTrayIcon(std::function<void()> stopRun, QObject *parent = nullptr);
    ~BatchTrayIcon() override;

    // Shows the icon with the batch tip and starts the animation at picture 0.
    void showForRun() override;
    void hide() override;

    // A click on the icon, whatever the button: the animation pauses and the user is
    // asked; Yes stops the run (the file in copy is finished first), No resumes.
    void confirmStop();
    void setQuestion(Question question) { m_question = std::move(question); }

    bool isAnimating() const { return m_animation.isActive(); }
    int iconIndex() const { return m_index; }
    QSystemTrayIcon &systemTrayIcon() { return m_icon; }

    // The animation's pictures: the program's icon with a badge of two arrows turning round.
    static QList<QIcon> frames();

private:
    void step();
    static bool askWithMessageBox(const QString &caption, const QString &text);

    QSystemTrayIcon m_icon;
    QTimer m_animation;
    QList<QIcon> m_frames;
    int m_index = 0;
    bool m_asking = false;
    std::function<void()> m_stopRun;
    Question m_question = &BatchTrayIcon::askWithMessageBox;
};
