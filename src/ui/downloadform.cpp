/*
 * Shows a fixed-size, always-on-top dialog announcing a newer version, with every widget placed at
 * fixed coordinates rather than by layouts. The version parts are joined with dots, so parts 4, 7,
 * 0 and 12 read 4.7.0.12. The download button opens the given address through the desktop and
 * shows it in its tooltip. The close button accepts the dialog and starts with focus.
 */
#include "downloadform.h"

#include "messagetable.h"

#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

constexpr int DownloadHint = 1124;

// Every label is plain bold Arial 10; plain text keeps the version and the hint from being read as
// rich text.
QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &place)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(place);
    l->setFont(QFont(u"Arial"_s, 10, QFont::Bold));
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

DownloadForm::DownloadForm(const QList<qint32> &version, const QUrl &address, QWidget *parent)
    : QDialog(parent)
    , m_address(address)
{
    setObjectName(u"DwnldForm"_s);
    setWindowTitle(MessageTable::text(1000));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(338, 187);

    label(this, u"VxLabel1"_s, u"Im Internet ist folgende neuere Version verfügbar:"_s, QRect(10, 15, 318, 17));
    QStringList numbers;
    for (qint32 n : version)
        numbers.append(QString::number(n));
    QLabel *newVersion = label(this, u"lblNewVersion"_s, numbers.join(u'.'), QRect(14, 40, 311, 26));
    newVersion->setAlignment(Qt::AlignCenter);
    newVersion->setStyleSheet(u"color: #800000;"_s);
    QLabel *note = label(this, u"VxLabel2"_s,
                         u"Sie können den Download hier direkt starten.\nVor dem Installieren der neuen Version\n"
                         u"müssen Sie allerdings das laufende\nProgramm zuerst beenden!"_s,
                         QRect(24, 70, 289, 65));
    note->setAlignment(Qt::AlignCenter);

    auto *download = new QPushButton(u"Download"_s, this);
    download->setObjectName(u"VxHiliteBtn1"_s);
    download->setGeometry(16, 150, 85, 21);
    download->setFlat(true);
    download->setCursor(Qt::PointingHandCursor);
    // Not auto-default, so Enter keeps triggering the close button even when the link has focus.
    download->setAutoDefault(false);
    download->setFont(QFont(u"Arial"_s, 9, QFont::Bold));
    // The picture right of the caption, as on a web page's download link.
    download->setIcon(QIcon(u":/pictures/update.png"_s));
    download->setIconSize(QSize(16, 16));
    download->setLayoutDirection(Qt::RightToLeft);
    download->setStyleSheet(u"QPushButton { color: blue; border: none; text-align: left; }"
                            u"QPushButton:hover { text-decoration: underline; }"_s);
    download->setToolTip(MessageTable::format(DownloadHint, {address.toDisplayString()}));
    // Opens the address stored in the dialog at construction, read through this on each click.
    connect(download, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(m_address); });

    auto *close = new QPushButton(u"&Schliessen"_s, this);
    close->setObjectName(u"Button1"_s);
    close->setGeometry(250, 150, 75, 25);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Focus starts on close, so Enter or Space dismisses the dialog without a download.
    close->setFocus();
}
