/*
 * Implements a line edit whose check box, button and caption label exist only while shown and are
 * deleted when hidden, while Private keeps their settings so a part made later takes them up.
 * layoutParts places the check box and button inside the frame, and updateMargins reserves text
 * margins of the same size so the text never runs beneath them. The label is a widget of the
 * parent, not of the field, so placeLabel moves it whenever the field moves, resizes or changes
 * font. Every way text can arrive (keys, input method, paste, middle click, drop) passes filtered
 * or isAllowed against the forbidden characters.
 */
#include "vxedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

using namespace Qt::StringLiterals;

struct VxEdit::Private
{
    // Null while the box is hidden. The checked state lives in checked, so it survives the box
    // being dropped and made again.
    QPointer<QCheckBox> checkBox;
    bool checked = false;

    QPointer<QToolButton> button;
    // Width reserved at the right edge for the button; 0 is accepted and leaves no room.
    int buttonWidth = 23;
    QString buttonText;
    QFont buttonFont;
    // A button is given buttonFont only once this is set; until then it keeps the font it inherits
    // from the field.
    bool buttonFontSet = false;
    QIcon buttonIcon;
    QString buttonToolTip;

    QPointer<QLabel> label;
    // The wanted visibility. It can be true while label is null, when the field has no parent yet.
    bool labelVisible = false;
    QString labelText = u"VxEditLabel"_s;
    LabelPosition labelPosition = LabelPosition::TopLeft;
    int labelMargin = 4;
    // 0 lets the label's own width hint decide how far left of the field it sits.
    int labelWidth = 0;

    QString forbiddenKeys;
    // The accessible names this class set, so one the owner set is never overwritten.
    QString checkBoxDefaultName;
    QString buttonDefaultName;
};

namespace {

// Hides a part and deletes it once its own signal (a click) has returned.
template<typename Widget>
void dropPart(QPointer<Widget> &part)
{
    if (Widget *widget = part.data()) {
        // Clearing the pointer first makes the visibility checks and layoutParts treat the part as
        // gone at once, even though deletion waits for the event loop.
        part.clear();
        widget->hide();
        widget->deleteLater();
    }
}

// Turns a label text into a plain name: " &Path: " loses the accelerator marker, the spaces and
// the trailing colon, and becomes "Path".
QString captionOf(const QString &labelText)
{
    QString caption = labelText;
    caption.remove(u'&');
    caption = caption.trimmed();
    if (caption.endsWith(u':'))
        caption.chop(1);
    return caption;
}

} // namespace

VxEdit::VxEdit(QWidget *parent)
    : QLineEdit(parent)
    , d(std::make_unique<Private>())
{
    // Sets the disabled base colour at construction, before any palette change event has happened.
    updateDisabledColor();
}

VxEdit::~VxEdit()
{
    delete d->label.data(); // a sibling: the parent would keep it otherwise
}

// --- check box ---

void VxEdit::setCheckBoxVisible(bool visible)
{
    if (visible == isCheckBoxVisible())
        return;
    if (visible)
        createCheckBox();
    else
        dropPart(d->checkBox);
    // Reserves or releases the left text margin for the box.
    updateMargins();
}

bool VxEdit::isCheckBoxVisible() const
{
    return d->checkBox;
}

bool VxEdit::isChecked() const
{
    return d->checked;
}

void VxEdit::setChecked(bool checked)
{
    if (d->checked == checked)
        return;
    // The stored state changes even while the box is hidden, and createCheckBox applies it later.
    d->checked = checked;
    if (!d->checkBox)
        return;
    d->checkBox->setChecked(checked);
    // As a click would: the owner re-evaluates what depends on the box.
    Q_EMIT checkBoxClicked();
    setFocus(Qt::OtherFocusReason);
}

QCheckBox *VxEdit::checkBox() const
{
    return d->checkBox;
}

void VxEdit::createCheckBox()
{
    auto *box = new QCheckBox(this);
    d->checkBox = box;
    // The new box starts from the stored state, which setChecked may have changed while it was
    // hidden.
    box->setChecked(d->checked);
    box->setCursor(Qt::ArrowCursor);
    // eventFilter hands most keys pressed on the box over to the field.
    box->installEventFilter(this);
    // The box's own state is copied back first, then the owner is told and the focus returns to
    // the text.
    connect(box, &QCheckBox::clicked, this, [this, box] {
        d->checked = box->isChecked();
        Q_EMIT checkBoxClicked();
        setFocus(Qt::OtherFocusReason);
    });
    // The box follows the field in the tab chain, so Tab from the text reaches it.
    QWidget::setTabOrder(this, box);
    layoutParts();
    box->show();
    // A new box gets the caption as its accessible name.
    updateAccessibleNames();
}

// --- button ---

void VxEdit::setButtonVisible(bool visible)
{
    if (visible == isButtonVisible())
        return;
    if (visible)
        createButton();
    else
        dropPart(d->button);
    updateMargins();
}

bool VxEdit::isButtonVisible() const
{
    return d->button;
}

void VxEdit::setButtonWidth(int width)
{
    // Negative widths are ignored, and an unchanged width does not lay the parts out again.
    if (width < 0 || width == d->buttonWidth)
        return;
    d->buttonWidth = width;
    layoutParts();
    updateMargins();
}

int VxEdit::buttonWidth() const
{
    return d->buttonWidth;
}

void VxEdit::setButtonText(const QString &text)
{
    d->buttonText = text;
    if (d->button)
        d->button->setText(text);
    updateAccessibleNames();
}

void VxEdit::setButtonFont(const QFont &font)
{
    d->buttonFont = font;
    d->buttonFontSet = true;
    if (d->button)
        d->button->setFont(font);
}

void VxEdit::setButtonIcon(const QIcon &icon)
{
    d->buttonIcon = icon;
    if (d->button)
        d->button->setIcon(icon);
}

void VxEdit::setButtonToolTip(const QString &toolTip)
{
    d->buttonToolTip = toolTip;
    if (d->button)
        d->button->setToolTip(toolTip);
    updateAccessibleNames();
}

QToolButton *VxEdit::button() const
{
    return d->button;
}

void VxEdit::createButton()
{
    auto *button = new QToolButton(this);
    d->button = button;
    // NoFocus keeps the keyboard in the text when the button is clicked; Ctrl+Enter in the field
    // raises buttonClicked instead.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    button->setText(d->buttonText);
    button->setIcon(d->buttonIcon);
    button->setToolTip(d->buttonToolTip);
    if (d->buttonFontSet)
        button->setFont(d->buttonFont);
    // Clicks are passed on as the field's own buttonClicked signal.
    connect(button, &QToolButton::clicked, this, &VxEdit::buttonClicked);
    layoutParts();
    button->show();
    updateAccessibleNames();
}

// --- label ---

void VxEdit::setLabelVisible(bool visible)
{
    if (visible == d->labelVisible)
        return;
    // The wish is stored before createLabel runs, because createLabel makes nothing without a
    // parent. The ParentChange case of event() creates the label later.
    d->labelVisible = visible;
    if (visible)
        createLabel();
    else
        dropPart(d->label);
}

bool VxEdit::isLabelVisible() const
{
    return d->labelVisible;
}

void VxEdit::setLabelText(const QString &text)
{
    d->labelText = text;
    if (d->label) {
        d->label->setText(text);
        // New text changes the size hint, so the label is placed again.
        placeLabel();
    }
    // The label's caption names the check box and the button for screen readers.
    updateAccessibleNames();
}

QString VxEdit::labelText() const
{
    return d->labelText;
}

void VxEdit::setLabelPosition(LabelPosition position)
{
    d->labelPosition = position;
    // placeLabel returns at once while no label exists; the position takes effect when a label is
    // made.
    placeLabel();
}

void VxEdit::setLabelMargin(int margin)
{
    if (margin < 0)
        return;
    d->labelMargin = margin;
    placeLabel();
}

void VxEdit::setLabelWidth(int width)
{
    if (width < 0)
        return;
    d->labelWidth = width;
    placeLabel();
}

QLabel *VxEdit::label() const
{
    return d->label;
}

void VxEdit::createLabel()
{
    // The label lives in the field's parent; without one it waits for a parent.
    if (!parentWidget() || d->label)
        return;
    auto *label = new QLabel(d->labelText, parentWidget());
    d->label = label;
    label->setBuddy(this); // its accelerator focuses the field
    label->setFont(font());
    // The label copies the field's font and enabled state now, and changeEvent keeps them in step
    // afterwards.
    label->setEnabled(isEnabled());
    // Keeps the label beneath the field wherever the two overlap.
    label->stackUnder(this);
    placeLabel();
    // If the field is not yet shown, its label stays hidden; the ShowToParent case of event()
    // shows it later.
    label->setVisible(!isHidden());
    updateAccessibleNames();
}

void VxEdit::placeLabel()
{
    QLabel *label = d->label;
    if (!label)
        return;
    const QSize size = label->sizeHint();
    const QRect field = geometry();
    const int h = size.height();
    // labelWidth moves only the left-side positions, because the label keeps its hint size. With
    // labelWidth 80 the label starts at 16 instead of 36, so labels given the same width start at
    // the same x.
    const int w = d->labelWidth > 0 ? d->labelWidth : size.width();
    const int m = d->labelMargin;
    const int fieldBottom = field.top() + field.height();
    const int top = field.top();
    const int centre = field.top() + (field.height() - h) / 2;
    const int bottom = fieldBottom - h;
    // Centred positions use the hint width, not labelWidth.
    const int centred = field.left() + (field.width() - size.width()) / 2;
    QPoint at;
    // With the field at (100, 50) sized 200×24, a 60×16 label hint and margin 4, LeftCenter gives
    // (100-60-4, 50+(24-16)/2) = (36, 54), and TopLeft gives (100, 50-16-4) = (100, 30).
    switch (d->labelPosition) {
    case LabelPosition::LeftTop: at = {field.left() - w - m, top}; break;
    case LabelPosition::LeftCenter: at = {field.left() - w - m, centre}; break;
    case LabelPosition::LeftBottom: at = {field.left() - w - m, bottom}; break;
    case LabelPosition::TopLeft: at = {field.left(), field.top() - h - m}; break;
    case LabelPosition::TopCenter: at = {centred, field.top() - h - m}; break;
    case LabelPosition::BottomLeft: at = {field.left(), fieldBottom + m}; break;
    case LabelPosition::BottomCenter: at = {centred, fieldBottom + m}; break;
    case LabelPosition::RightTop: at = {field.left() + field.width() + m, top}; break;
    case LabelPosition::RightCenter: at = {field.left() + field.width() + m, centre}; break;
    case LabelPosition::RightBottom: at = {field.left() + field.width() + m, bottom}; break;
    }
    label->setGeometry(QRect(at, size));
}

// --- forbidden characters and paste ---

void VxEdit::setForbiddenKeys(const QString &keys)
{
    d->forbiddenKeys = keys;
}

QString VxEdit::forbiddenKeys() const
{
    return d->forbiddenKeys;
}

bool VxEdit::isAllowed(const QString &text) const
{
    // An empty forbidden set, or empty text, makes this true.
    return std::none_of(text.cbegin(), text.cend(),
                        [this](QChar c) { return d->forbiddenKeys.contains(c); });
}

bool VxEdit::canPaste() const
{
    if (!isEnabled() || isReadOnly())
        return false;
    const QString text = QGuiApplication::clipboard()->text();
    // An empty clipboard offers no paste.
    return !text.isEmpty() && isAllowed(text);
}

void VxEdit::paste()
{
    // Also blocks callers that reach paste() directly, such as a shortcut or a menu wired to this
    // slot.
    if (canPaste())
        QLineEdit::paste();
}

QString VxEdit::filtered(const QString &typed)
{
    QString kept;
    for (const QChar c : typed) {
        // Each forbidden character asks incorrectKey's receivers with accept set to false, and a
        // receiver that sets it true keeps that character. With ";" forbidden and no receiver,
        // typed "a;b" gives "ab".
        bool accept = !d->forbiddenKeys.contains(c);
        if (!accept)
            Q_EMIT incorrectKey(c, &accept);
        if (accept)
            kept.append(c);
    }
    return kept;
}

// --- events ---

bool VxEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShowToParent:
        // The label is not a child, so it has to follow the field's own show and hide by hand.
        if (d->label)
            d->label->show();
        break;
    case QEvent::HideToParent:
        if (d->label)
            d->label->hide();
        break;
    case QEvent::ParentChange:
        // The label follows the field into its new parent.
        dropPart(d->label);
        // The label is made again only if it is wanted; without a new parent createLabel makes
        // nothing.
        if (d->labelVisible)
            createLabel();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

bool VxEdit::eventFilter(QObject *watched, QEvent *event)
{
    // A key on the check box (other than toggling it or leaving it) goes to the field.
    if (watched == d->checkBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select && key != Qt::Key_Tab
            && key != Qt::Key_Backtab) {
            setFocus(Qt::OtherFocusReason);
            // The same event is sent to the field, so typing while the box has focus goes into the
            // text. Returning true keeps the box from also handling it.
            QCoreApplication::sendEvent(this, event);
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

void VxEdit::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
        if (d->label)
            d->label->setEnabled(isEnabled());
        break;
    case QEvent::FontChange:
        if (d->label)
            d->label->setFont(font());
        // A new font changes the frame and indicator metrics and the label's size hint.
        layoutParts();
        placeLabel();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // A new palette or style may change the button face that the disabled base copies.
        updateDisabledColor();
        layoutParts();
        break;
    default:
        break;
    }
    QLineEdit::changeEvent(event);
}

void VxEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Ctrl+Enter is taken only while an enabled button exists; otherwise it falls through to
    // QLineEdit like any other key.
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        if (d->button && d->button->isEnabled()) {
            Q_EMIT buttonClicked();
            event->accept();
            return;
        }
    } else if (enter) {
        // Enter and Escape are reported here and then still passed on to QLineEdit below.
        Q_EMIT pressEnter();
    } else if (key == Qt::Key_Escape) {
        Q_EMIT pressEscape();
    } else if (event->matches(QKeySequence::Paste)
               || (key == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier)) {
        // Paste keys are swallowed while the clipboard holds forbidden text, so QLineEdit never
        // pastes it.
        if (!canPaste()) {
            event->accept();
            return;
        }
    } else if (!isReadOnly() && !event->text().isEmpty() && event->text().at(0) >= u' '
               && event->text().at(0) != QChar(0x7f)
               // Ctrl and Ctrl+Shift type nothing (AltGr, which is Ctrl+Alt elsewhere, does).
               && (event->modifiers() & ~Qt::ShiftModifier) != Qt::ControlModifier) {
        // Only printable text reaches the filter: control codes below space, DEL and Ctrl
        // shortcuts are left to QLineEdit.
        const QString typed = event->text();
        const QString kept = filtered(typed);
        // Unchanged text goes on to QLineEdit. Otherwise the kept part is inserted here and the
        // event is consumed.
        if (kept != typed) {
            if (!kept.isEmpty())
                insert(kept);
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void VxEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Only the committed text is filtered; the preedit string shown while composing passes through
    // as it is.
    const QString kept = filtered(event->commitString());
    if (kept == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // The event is rebuilt with the filtered commit string. The replacement range is kept, so the
    // input method still replaces the same characters.
    QInputMethodEvent copy(event->preeditString(), event->attributes());
    copy.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&copy);
}

void VxEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // A null menu leaves nothing to show.
    QMenu *menu = createStandardContextMenu();
    if (!menu)
        return;
    // Qt names the standard actions only in later versions; the text is QLineEdit's own.
    const QString pasteText = QLineEdit::tr("&Paste");
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        // The paste action is found by object name, or by its text starting with QLineEdit's
        // translated name, since the text may go on past that name.
        if (action->objectName() == "edit-paste"_L1 || action->text().startsWith(pasteText)) {
            action->setObjectName(u"edit-paste"_s);
            action->setEnabled(canPaste());
            // Its existing connections are cut, so the menu can call only this class's paste,
            // which checks canPaste again.
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this, &VxEdit::paste);
        }
    }
    // popup does not wait for the menu, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void VxEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the selection on X11.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    // With an empty selection isAllowed is true, and the release goes on as usual.
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()
        && !isAllowed(clipboard->text(QClipboard::Selection))) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void VxEdit::dragEnterEvent(QDragEnterEvent *event)
{
    // Refusing at enter, at move and at drop alike turns down a drag of forbidden text at every
    // stage.
    if (event->mimeData()->hasText() && !isAllowed(event->mimeData()->text())) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void VxEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText() && !isAllowed(event->mimeData()->text())) {
        event->ignore();
        return;
    }
    QLineEdit::dragMoveEvent(event);
}

void VxEdit::dropEvent(QDropEvent *event)
{
    if (event->mimeData()->hasText() && !isAllowed(event->mimeData()->text())) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

void VxEdit::focusInEvent(QFocusEvent *event)
{
    updateMargins();
    QLineEdit::focusInEvent(event);
}

void VxEdit::moveEvent(QMoveEvent *event)
{
    // The base class handles the move first, so geometry() already holds the new position.
    QLineEdit::moveEvent(event);
    placeLabel();
}

void VxEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // Parts are laid out after the base class has resized, so rect() is already the new size.
    layoutParts();
    placeLabel();
}

// --- geometry, colours, names ---

void VxEdit::layoutParts()
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    // Parts sit inside the frame. A 24-high field with frame 2 has an inner rectangle 20 high.
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
    const QRect inner = rect().adjusted(frame, frame, -frame, -frame);
    if (QCheckBox *box = d->checkBox) {
        // A square at the left edge with the indicator in its middle.
        const int side = inner.height();
        const int indicator = qMin(side, style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box));
        // With a 20 square and an indicator metric of 13, the box is 13 wide, sits at inner.left()
        // + 3 and spans the full inner height.
        box->setGeometry(inner.left() + (side - indicator) / 2, inner.top(), indicator, side);
    }
    if (QToolButton *button = d->button)
        button->setGeometry(inner.right() + 1 - d->buttonWidth, inner.top(), d->buttonWidth, inner.height());
    // Margins follow the parts, so the text starts right of the box and ends left of the button.
    updateMargins();
}

void VxEdit::updateMargins()
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
    // The left margin equals the inner height, the side of the check box square: 24 - 2*2 = 20 in
    // the example above. qMax keeps it from going negative on a very short field.
    const int left = d->checkBox ? height() - 2 * frame : 0;
    const int right = d->button ? d->buttonWidth : 0;
    const QMargins margins(qMax(0, left), 0, right, 0);
    // Margins are set only when they differ, so repeated calls from focus, resize and layout
    // change nothing.
    if (textMargins() != margins)
        setTextMargins(margins);
}

void VxEdit::updateDisabledColor()
{
    // Disabled, the field shows the button face (and so does the check box on it).
    QPalette pal = palette();
    const QColor face = pal.color(QPalette::Active, QPalette::Button);
    // setPalette sends a PaletteChange, which calls this method again; this equality check makes
    // that second call return.
    if (pal.color(QPalette::Disabled, QPalette::Base) == face)
        return;
    pal.setColor(QPalette::Disabled, QPalette::Base, face);
    setPalette(pal);
}

void VxEdit::updateAccessibleNames()
{
    // The label's caption takes precedence while the label is wanted; otherwise the field's own
    // accessible name is reused.
    const QString caption = d->labelVisible ? captionOf(d->labelText) : accessibleName();
    if (QCheckBox *box = d->checkBox) {
        // A name is replaced only if it is empty or still the one this class set last time.
        if (box->accessibleName().isEmpty() || box->accessibleName() == d->checkBoxDefaultName) {
            d->checkBoxDefaultName = caption;
            box->setAccessibleName(caption);
        }
    }
    if (QToolButton *button = d->button) {
        // The button is named after its tool tip, else the caption, else its text, and the result
        // goes through captionOf. A tool tip of "&Browse:" names it "Browse".
        QString name = !d->buttonToolTip.isEmpty() ? d->buttonToolTip
                     : !caption.isEmpty()          ? caption
                                                   : d->buttonText;
        name = captionOf(name);
        if (button->accessibleName().isEmpty() || button->accessibleName() == d->buttonDefaultName) {
            d->buttonDefaultName = name;
            button->setAccessibleName(name);
        }
    }
}
