#pragma once

#include <QCheckBox>

// A check box with a third, grey state for the attribute filter. A click steps it
// unchecked -> checked -> grey -> unchecked (Qt's own order puts grey second).
// As an option value: checked 1 (must be set), unchecked 0 (must not be set),
// grey 2 (either way).
class TriStateCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit TriStateCheckBox(const QString &text, QWidget *parent = nullptr);

    int optionValue() const;
    // Values other than 0 and 1 become grey, which filters nothing.
    void setOptionValue(int value);

    static int toOption(Qt::CheckState state);
    static Qt::CheckState fromOption(int value);

protected:
    void nextCheckState() override;
};
