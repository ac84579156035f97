#pragma once

#include <QSplitter>

// A splitter whose handle reports a double click (the window then centres it).
class CentringSplitter : public QSplitter
{
    Q_OBJECT

public:
    using QSplitter::QSplitter;

    // The first pane's size, as the splitter's position.
    int position() const;
    void setPosition(int position);
    // Half the splitter's extent along its orientation.
    void centre();

Q_SIGNALS:
    void handleDoubleClicked();

protected:
    QSplitterHandle *createHandle() override;
};
