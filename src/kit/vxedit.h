#pragma once

#include <QLineEdit>
#include <QPointer>

#include <memory>

class QCheckBox;
class QLabel;
class QToolButton;

// A single-line edit box that can carry a check box at its left edge and a button at
// its right edge (both inside the field) and a caption label beside it. It refuses
// forbidden characters, whether typed or pasted (menu, Ctrl+V, Shift+Insert, middle
// click), and reports Enter, Escape, Ctrl+Enter (as a button click), the button and
// the check box. The label is a sibling in the field's parent that follows the field's
// geometry, enabled state and visibility.
class VxEdit : public QLineEdit
{
    Q_OBJECT

public:
    enum class LabelPosition {
        LeftTop, LeftCenter, LeftBottom, TopLeft, TopCenter,
        BottomLeft, BottomCenter, RightTop, RightCenter, RightBottom
    };

    explicit VxEdit(QWidget *parent = nullptr);
    ~VxEdit() override;

    // Check box at the left edge; hidden by default. setChecked changes the state only
    // when it differs, and while the box is shown it then raises checkBoxClicked just
    // as a click would (the focus moves to the field); while hidden it only stores it.
    void setCheckBoxVisible(bool visible);
    bool isCheckBoxVisible() const;
    bool isChecked() const;
    void setChecked(bool checked);
    QCheckBox *checkBox() const; // nullptr while hidden

    // Button at the right edge; hidden by default, 23 wide.
    void setButtonVisible(bool visible);
    bool isButtonVisible() const;
    void setButtonWidth(int width);
    int buttonWidth() const;
    void setButtonText(const QString &text);
    void setButtonFont(const QFont &font);
    void setButtonIcon(const QIcon &icon);
    void setButtonToolTip(const QString &toolTip);
    QToolButton *button() const; // nullptr while hidden

    // Caption label beside the field; hidden by default.
    void setLabelVisible(bool visible);
    bool isLabelVisible() const;
    void setLabelText(const QString &text);
    QString labelText() const;
    void setLabelPosition(LabelPosition position);
    void setLabelMargin(int margin); // negative values are refused; default 4
    void setLabelWidth(int width);   // 0: the caption's text width; negative refused
    QLabel *label() const;           // nullptr while hidden

    // Characters never accepted, typed or pasted.
    void setForbiddenKeys(const QString &keys);
    QString forbiddenKeys() const;
    // Paste is offered only when the clipboard holds text without forbidden characters.
    bool canPaste() const;
    // True when `text` holds none of the forbidden characters.
    bool isAllowed(const QString &text) const;

public Q_SLOTS:
    // Hides QLineEdit::paste: pastes only what canPaste() allows.
    void paste();

Q_SIGNALS:
    void buttonClicked();
    void checkBoxClicked();
    void pressEnter();
    void pressEscape();
    // A typed character was refused; set *accept to take it anyway.
    void incorrectKey(QChar key, bool *accept);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createCheckBox();
    void createButton();
    void createLabel();
    void layoutParts();
    void placeLabel();
    void updateMargins();
    void updateDisabledColor();
    void updateAccessibleNames();
    QString filtered(const QString &typed);

    struct Private;
    std::unique_ptr<Private> d;
};
