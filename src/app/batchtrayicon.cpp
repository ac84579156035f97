#include "batchtrayicon.h"

#include "messagetable.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {
constexpr int FrameCount = 8;
constexpr int FrameSize = 32;
constexpr int BadgeSize = 22;
}

std::unique_ptr<BatchTrayIcon> BatchTrayIcon::createIfAvailable(std::function<void()> stopRun)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())
        || !QSystemTrayIcon::isSystemTrayAvailable())
        return nullptr;
    return std::make_unique<BatchTrayIcon>(std::move(stopRun));
}

BatchTrayIcon::BatchTrayIcon(std::function<void()> stopRun, QObject *parent)
    : QObject(parent), m_frames(frames()), m_stopRun(std::move(stopRun))
{
    // The stop question is the only window there is; closing it must not count
    // as the end of the application.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_icon.setIcon(m_frames.constFirst());
    m_animation.setInterval(AnimationIntervalMs);
    connect(&m_animation, &QTimer::timeout, this, &BatchTrayIcon::step);
    // Every kind of click asks, the right button and the middle one as well.
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason) {
        confirmStop();
    });
}

BatchTrayIcon::~BatchTrayIcon()
{
    m_icon.hide();
}

void BatchTrayIcon::showForRun()
{
    m_index = 0;
    m_icon.setIcon(m_frames.at(m_index));
    m_icon.setToolTip(MessageTable::text(1057));
    m_animation.start();
    m_icon.show();
}

void BatchTrayIcon::hide()
{
    m_animation.stop();
    m_icon.hide();
}

void BatchTrayIcon::step()
{
    m_index = (m_index + 1) % int(m_frames.size());
    m_icon.setIcon(m_frames.at(m_index));
}

void BatchTrayIcon::confirmStop()
{
    // A second click while the question is open must not stack another one.
    if (m_asking)
        return;
    m_asking = true;
    const bool wasAnimating = m_animation.isActive();
    m_animation.stop();
    const bool stop = m_question(MessageTable::text(1000), MessageTable::text(1014));
    m_asking = false;
    if (stop) {
        if (m_stopRun)
            m_stopRun();
    } else if (wasAnimating) {
        m_animation.start();
    }
}

bool BatchTrayIcon::askWithMessageBox(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    // No window of its own to sit on: keep the question above everything else.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    return box.exec() == QMessageBox::Yes;
}

QList<QIcon> BatchTrayIcon::frames()
{
    // The program's icon, so the notification area shows whose run it is, with a
    // turning badge over its lower left arrow for the run under way.
    const QPixmap base(u":/icons/ordovix-%1.png"_s.arg(FrameSize));
    QList<QIcon> result;
    for (int frame = 0; frame < FrameCount; ++frame) {
        QPixmap pixmap(FrameSize, FrameSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(0, 0, base);

        // The badge is drawn on a 32 unit grid and scaled into its corner.
        painter.translate(BadgeSize / 2.0, FrameSize - BadgeSize / 2.0);
        painter.scale(BadgeSize / 32.0, BadgeSize / 32.0);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
        painter.drawEllipse(QRectF(-15.25, -15.25, 30.5, 30.5));

        // Two arrow halves chasing each other round the centre.
        // The picture repeats after half a turn, so eight steps cover that half.
        painter.rotate(-frame * 180.0 / FrameCount); // the way the arrows point
        const QRectF arc(-9, -9, 18, 18);
        // Thick strokes: the notification area shows the picture at 16 to 24 pixels.
        painter.setPen(QPen(Qt::white, 4.5, Qt::SolidLine, Qt::FlatCap));
        painter.setBrush(Qt::NoBrush);
        for (int half = 0; half < 2; ++half) {
            painter.drawArc(arc, 20 * 16, 130 * 16);
            QPainterPath head;
            head.moveTo(-15.0, -3.0);
            head.lineTo(-3.0, -3.0);
            head.lineTo(-9.0, 5.0);
            head.closeSubpath();
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawPath(head);
            painter.restore();
            painter.rotate(180);
        }
        painter.end();
        result.append(QIcon(pixmap));
    }
    return result;
}
