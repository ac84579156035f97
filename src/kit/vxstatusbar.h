#pragma once

#include <QColor>
#include <QStatusBar>

class QPainter;

// A status bar that paints its panels itself: each panel has a width (the last one
// reaches the right edge), colours, an alignment, a hint and either a text or a
// progress bar whose percentage text is drawn in inverted colours over the fill.
// A setter that does not change anything repaints nothing; a changed panel repaints
// only itself. A panel can shorten its text as a path to the width it has.
class VxStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    enum class Style { Text, Progress };

    explicit VxStatusBar(QWidget *parent = nullptr);
    ~VxStatusBar() override;

    // Adds a panel and returns its index; a name already used is refused (-1), with
    // the error text "A panel named %s already exists." in *error.
    int addPanel(const QString &name, QString *error = nullptr);
    int panelCount() const;
    QString panelName(int index) const;

    void setPanelStyle(int index, Style style);
    void setPanelText(int index, const QString &text);
    QString panelText(int index) const;
    // The text as painted (after path shortening).
    QString displayedText(int index) const;
    void setPanelWidth(int index, int width);
    int panelWidth(int index) const;
    // The panel takes the width the other panels leave (panelWidth then tells it).
    void setPanelStretches(int index, bool on);
    QRect panelRect(int index) const;
    int panelAt(const QPoint &pos) const; // -1: none
    void setPanelColors(int index, const QColor &background, const QColor &text);
    void setPanelAlignment(int index, Qt::Alignment alignment);
    void setPanelHint(int index, const QString &hint);
    QString panelHint(int index) const;
    // Shorten the text as a path ("/.../c/x.txt") to the panel's width when painted.
    void setPanelShortensPath(int index, bool on);

    // Progress panels: range 0..100; the fill and the rest of the inner area.
    void setProgressPosition(int index, int position);
    int progressPosition(int index) const;
    void setProgressColors(int index, const QColor &fill, const QColor &background);

    // How often a panel was painted (tests check that unchanged texts cost nothing).
    int paintCount(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintText(QPainter &painter, int index, const QRect &rect);
    void paintProgress(QPainter &painter, int index, const QRect &rect);

    struct Private;
    Private *d;
};
