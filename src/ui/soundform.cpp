/*
 * Builds the dialog for the two event sounds at fixed design coordinates, then fitToFont moves and
 * widens controls where the current font needs more room. The constructor loads a SoundChoices
 * into two radio groups (ids 0 none, 1 built-in, 2 file), two file edit boxes and three condition
 * check boxes, and choices() reads them back into the same structure. runEnablingRules keeps each
 * group's condition boxes enabled only while a sound is chosen in it. Typing into an edit box, or
 * picking a file through its button, selects that group's file radio.
 */
#include "soundform.h"

#include "vxedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

const QString EditHint = u"Klangdatei im WAV-Format, die abgespielt werden soll.\n"
                         u"Der Schalter rechts im Eingabefeld öffnet einen Dateiauswahldialog."_s;

// A radio group of three items at the design's places inside a 401 x 81 box.
QButtonGroup *radioGroup(QWidget *parent, const QString &name, const QString &caption, const QRect &place,
                         const QStringList &items)
{
    auto *box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    box->setGeometry(place);
    // The button group is a child of the group box, so fitToFont reaches the frame through
    // group->parent().
    auto *group = new QButtonGroup(box);
    group->setObjectName(name + u"Group"_s);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], box);
        radio->setObjectName(name + QString::number(i));
        // Rows are 20 pixels apart from y 16; the file radio starts only 80 wide so the edit box
        // to its right fits, and fitToFont later widens the radios to their texts.
        radio->setGeometry(8, 16 + 20 * i, i == 2 ? 80 : 180, 18);
        // The id equals the item index, which is the number SndDelI and SndEndI store and
        // checkedId() returns.
        group->addButton(radio, i);
    }
    return group;
}

VxEdit *fileEdit(QWidget *parent, const QString &name, const QRect &place)
{
    // The box's button emits buttonClicked, which the constructor connects to the file picker.
    auto *edit = new VxEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(place);
    edit->setButtonVisible(true);
    edit->setButtonWidth(22);
    edit->setButtonIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    // "/" separates folders on Linux, so it is allowed here.
    edit->setForbiddenKeys(u"<>\"|*?"_s);
    edit->setToolTip(EditHint);
    edit->setAccessibleName(u"Klangdatei"_s);
    return edit;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &text, const QRect &place,
                    const QString &hint)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setGeometry(place);
    box->setToolTip(hint);
    return box;
}

} // namespace

QString SoundForm::fileFilter()
{
    // Offers WAV, MP3 and MIDI files first, then any file.
    return u"Klangdateien (*.wav *.mp3 *.mid *.midi);;Alle Dateien (*)"_s;
}

SoundForm::SoundForm(const SoundChoices &c, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"SndForm"_s);
    setWindowTitle(u"Ereignis-Klänge definieren"_s);

    // The two group boxes stand one above the other at y 8 and y 96; each edit box sits on the row
    // of its group's file radio.
    m_del = radioGroup(this, u"rgSndDel"_s, u" Klang bei Ende Löschvorgang "_s, QRect(8, 8, 401, 81),
                       {u"Keiner"_s, u"Intern (Gong)"_s, u"WAV-Datei:"_s});
    m_end = radioGroup(this, u"rgSndEnd"_s, u" Klang bei Ende Synchronisationsvorgang "_s, QRect(8, 96, 401, 81),
                       {u"Keiner"_s, u"Intern (Fanfare)"_s, u"WAV-Datei:"_s});
    m_delFile = fileEdit(this, u"ebSndDel"_s, QRect(96, 62, 305, 21));
    m_endFile = fileEdit(this, u"ebSndEnd"_s, QRect(96, 150, 305, 21));
    m_pauseOnly = checkBox(this, u"cbPauseOnly"_s, u"nur, wenn \"Pause\" an"_s, QRect(222, 20, 128, 17),
                           u"Bei internem Klang oder WAV-Datei kann das Abspielen\n"
                           u"hiermit davon abhängig gemacht werden,\n"
                           u"ob auch \"Pause nach Löschen\" eingeschaltet ist."_s);
    m_deletedOnly = checkBox(this, u"cbDeletedOnly"_s, u"nur, wenn Files/Ordner gelöscht"_s,
                             QRect(222, 40, 179, 17),
                             u"Bei internem Klang oder WAV-Datei kann das Abspielen\n"
                             u"hiermit davon abhängig gemacht werden,\n"
                             u"ob überhaupt Dateien bzw. Ordner gelöscht wurden."_s);
    m_copiedOnly = checkBox(this, u"cbCopiedOnly"_s, u"nur, wenn Files/Ordner kopiert"_s, QRect(222, 128, 171, 17),
                            u"Bei internem Klang oder WAV-Datei kann das Abspielen\n"
                            u"hiermit davon abhängig gemacht werden,\n"
                            u"ob überhaupt Dateien bzw. Ordner kopiert wurden."_s);

    m_note = new QLabel(u"Das Abspielen der Klänge lässt sich auch jederzeit über Umsch-ESC abbrechen!"_s, this);
    m_note->setObjectName(u"VxLabel1"_s);
    m_note->setWordWrap(true);
    m_note->setGeometry(8, 181, 209, 28);
    m_note->setStyleSheet(u"color: red;"_s);

    m_cancel = new QPushButton(u"&Abbruch"_s, this);
    m_cancel->setObjectName(u"btn1"_s);
    m_cancel->setGeometry(256, 184, 65, 25);
    m_cancel->setToolTip(u"Schließt den Dialog, ohne Änderunen zu übernehmen"_s);
    // Not auto-default, so focusing Cancel does not take the default role from Ok, and Enter goes
    // to Ok.
    m_cancel->setAutoDefault(false);
    m_ok = new QPushButton(u"&Ok"_s, this);
    m_ok->setObjectName(u"btnOk"_s);
    m_ok->setGeometry(344, 184, 65, 25);
    m_ok->setToolTip(u"Schließt den Dialog und übernimmt alle Änderunen"_s);
    m_ok->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Runs before the values are loaded, as it depends only on texts and fonts.
    fitToFont();

    // Each edit box is filled before its radio group, so the stored choice wins over
    // the box's rule that typing selects "WAV-Datei:".
    m_delFile->setText(c.SndDel);
    // button() returns null for an id outside 0 to 2, so an out-of-range stored choice leaves no
    // radio checked, and choices() then turns the -1 from checkedId() into 0.
    if (QAbstractButton *b = m_del->button(c.SndDelI))
        b->setChecked(true);
    // Bit 1 of SndDelX is the deleted condition and bit 2 the pause condition; 3 checks both
    // boxes.
    m_deletedOnly->setChecked(c.SndDelX == 1 || c.SndDelX == 3);
    m_pauseOnly->setChecked(c.SndDelX == 2 || c.SndDelX == 3);
    m_endFile->setText(c.SndEnd);
    if (QAbstractButton *b = m_end->button(c.SndEndI))
        b->setChecked(true);
    m_copiedOnly->setChecked(c.SndEndX == 1);
    // The idClicked connections come only below, and checking a radio from code emits no idClicked
    // anyway, so the rules are applied once by hand.
    runEnablingRules();

    connect(m_del, &QButtonGroup::idClicked, this, &SoundForm::runEnablingRules);
    connect(m_end, &QButtonGroup::idClicked, this, &SoundForm::runEnablingRules);
    // Wires both edit box and group pairs the same way; textEdited fires only on typing, not on
    // setText, so loading the choices and the setText in chooseFile do not trigger it.
    const auto typing = [this](VxEdit *edit, QButtonGroup *group) {
        connect(edit, &QLineEdit::textEdited, this, [this, group] {
            group->button(2)->setChecked(true);
            runEnablingRules();
        });
        connect(edit, &VxEdit::buttonClicked, this, [this, edit, group] {
            // A picked file is a choice of its own, as typing one is.
            if (chooseFile(edit)) {
                // Needed because chooseFile sets the text from code, which raises no textEdited.
                group->button(2)->setChecked(true);
                runEnablingRules();
            }
        });
    };
    typing(m_delFile, m_del);
    typing(m_endFile, m_end);
}

// The places above are the design's, drawn for a narrower font than most Linux
// desktops use. Where a text needs more room, its control grows and its neighbours
// move; only when that is not enough does the dialog grow beyond 420 x 215.
void SoundForm::fitToFont()
{
    constexpr int Gap = 8;
    // Radios as wide as their texts; the edit box starts right of "WAV-Datei:".
    int radiosRight = 0;
    // For each group the none and built-in radios take exactly their text width, and radiosRight
    // collects their furthest right edge in dialog coordinates; the file radio only grows.
    // Example: a frame at x 8 and a radio at x 8 with width 120 give radiosRight 8 + 127 = 135.
    for (const auto &[group, edit] : {std::pair{m_del, m_delFile}, std::pair{m_end, m_endFile}}) {
        // Radio coordinates are relative to this group box, so its x is added.
        auto *frame = static_cast<QWidget *>(group->parent());
        for (QAbstractButton *radio : group->buttons()) {
            QRect place = radio->geometry();
            const bool wav = group->id(radio) == 2;
            place.setWidth(std::max(wav ? place.width() : 0, radio->sizeHint().width()));
            radio->setGeometry(place);
            if (!wav)
                radiosRight = std::max(radiosRight, frame->x() + place.right());
        }
        // The edit box moves right only if the widened file radio reaches it, and keeps its right
        // edge by narrowing. Example: frame x 8 and file radio right edge 95 give editLeft 107,
        // past the design's 96, so the box spans 107 to 400.
        const int editLeft = frame->x() + group->button(2)->geometry().right() + 4;
        if (editLeft > edit->x())
            edit->setGeometry(editLeft, edit->y(), edit->geometry().right() - editLeft + 1, edit->height());
    }

    // The three check boxes share one left edge: the design's, or further left as far
    // as the radios allow; what still does not fit widens the dialog.
    int inner = 401; // right edge of the edit boxes and check boxes
    const QList<QCheckBox *> boxes{m_pauseOnly, m_deletedOnly, m_copiedOnly};
    int widest = 0;
    for (QCheckBox *box : boxes)
        widest = std::max(widest, box->sizeHint().width());
    // The left edge is the design's 222, or less if the widest box would pass 401, but never
    // closer than 16 pixels to the radios. Example: widest 200 gives min(222, 201) = 201, allowed
    // when radiosRight is 135, since 135 + 16 = 151.
    const int left = std::max(radiosRight + 2 * Gap, std::min(m_pauseOnly->x(), inner - widest));
    // When the radios block the edge, the inner right edge moves out instead, and frames, edits,
    // buttons and the dialog follow it.
    inner = std::max(inner, left + widest);
    for (QCheckBox *box : boxes)
        box->setGeometry(left, box->y(), box->sizeHint().width(), box->height());

    for (QButtonGroup *group : {m_del, m_end}) {
        auto *frame = static_cast<QWidget *>(group->parent());
        // Each frame ends Gap pixels past the inner edge.
        frame->resize(inner + Gap - frame->x(), frame->height());
    }
    for (VxEdit *edit : {m_delFile, m_endFile})
        edit->resize(inner - edit->x(), edit->height());

    // The buttons keep their distance to the right edge and to each other.
    m_ok->resize(std::max(m_ok->width(), m_ok->sizeHint().width()), m_ok->height());
    // Ok keeps Gap to the frames' right edge and Cancel stays 23 pixels left of Ok, as in the
    // design (344 - 256 - 65 = 23).
    m_ok->move(inner + Gap - m_ok->width(), m_ok->y());
    m_cancel->resize(std::max(m_cancel->width(), m_cancel->sizeHint().width()), m_cancel->height());
    m_cancel->move(m_ok->x() - 23 - m_cancel->width(), m_cancel->y());

    // The red note may use the room up to the buttons, and more lines below them.
    if (m_note->heightForWidth(m_note->width()) > m_note->height()) {
        // Only when the wrapped note needs more than its height does it widen up to Gap before
        // Cancel, and it grows taller if that width is still too little.
        const int noteWidth = m_cancel->x() - Gap - m_note->x();
        const int noteHeight = std::max(m_note->height(), m_note->heightForWidth(noteWidth));
        m_note->setGeometry(m_note->x(), m_note->y(), noteWidth, noteHeight);
    }
    // Width adds 11 to the frames' right edge (design: 401 + 8 + 11 = 420); height is at least 215
    // and grows to 7 pixels below the lower of the note and Ok.
    setFixedSize(inner + Gap + 11, std::max({215, m_note->geometry().bottom() + 7, m_ok->geometry().bottom() + 7}));
}

void SoundForm::runEnablingRules()
{
    // checkedId() is -1 with no radio checked and 0 for none, so only a built-in or file sound
    // enables its conditions.
    const bool del = m_del->checkedId() > 0;
    m_pauseOnly->setEnabled(del);
    m_deletedOnly->setEnabled(del);
    m_copiedOnly->setEnabled(m_end->checkedId() > 0);
}

bool SoundForm::chooseFile(VxEdit *edit)
{
    // Opens in the folder of the path in the edit box.
    QFileDialog dialog(this, u"Klangdatei auswählen"_s, QFileInfo(edit->text()).absolutePath(), fileFilter());
    dialog.setObjectName(u"dlgOpen1"_s);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDefaultSuffix(u"wav"_s);
    // The Qt-built dialog is a widget of this process, so a slot connected to fileDialogOpened can
    // operate it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Queued, so the signal arrives from inside exec()'s event loop, when the dialog is already
    // open.
    QMetaObject::invokeMethod(this, [this, &dialog] { Q_EMIT fileDialogOpened(&dialog); }, Qt::QueuedConnection);
    // Cancelling, or accepting with no file, leaves the edit box and radio as they were.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    edit->setText(dialog.selectedFiles().constFirst());
    return true;
}

SoundChoices SoundForm::choices() const
{
    SoundChoices c;
    // Rebuilds the bit set the constructor read: deleted only adds 1, pause only adds 2. Disabled
    // boxes are read too, so their state survives choosing none.
    c.SndDelX = (m_deletedOnly->isChecked() ? 1 : 0) + (m_pauseOnly->isChecked() ? 2 : 0);
    // max turns the -1 of no checked radio into 0, none.
    c.SndDelI = std::max(0, m_del->checkedId());
    c.SndDel = m_delFile->text();
    c.SndEndX = m_copiedOnly->isChecked() ? 1 : 0;
    c.SndEndI = std::max(0, m_end->checkedId());
    c.SndEnd = m_endFile->text();
    return c;
}
