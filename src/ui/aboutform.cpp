/*
 * Builds the fixed-size about dialog from message-table texts. The product name appears in the
 * title, as a large label between two copies of the program icon, and as the icons' accessible
 * name. Below it come the maker and licence lines, the four-part version, a flat link button and a
 * close button. The link button both shows and opens webAddress(); the close button accepts the
 * dialog.
 */
#include "aboutform.h"

#include "messagetable.h"
#include "programversion.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int MakerLine = 1121;
constexpr int LicenceLine = 1122;
constexpr int MakerWebSite = 1123;

} // namespace

QString AboutForm::webAddress()
{
    // The same text is the button's caption and the address opened on click, so the two cannot
    // differ.
    return MessageTable::text(MakerWebSite);
}

AboutForm::AboutForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"AboutForm"_s);
    setWindowTitle(u"Über "_s + MessageTable::text(1000) + u"..."_s);
    setAccessibleName(windowTitle());
    setFixedSize(450, 165);

    const QPixmap picture = QPixmap(u":/icons/ordovix-32.png"_s);
    auto *leftPicture = new QLabel(this);
    auto *rightPicture = new QLabel(this);
    // Both pictures share one pixmap and get the product name as their accessible name.
    for (QLabel *p : {leftPicture, rightPicture}) {
        p->setFixedSize(32, 32);
        p->setPixmap(picture);
        p->setAccessibleName(MessageTable::text(1000));
    }

    auto *name = new QLabel(MessageTable::text(1000), this);
    name->setObjectName(u"lblProduct"_s);
    QFont big(u"Arial"_s, 24, QFont::Bold);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(u"color: #1d4f91;"_s);

    auto *maker = new QLabel(MessageTable::text(MakerLine) + u'\n' + MessageTable::text(LicenceLine), this);
    maker->setObjectName(u"lblMaker"_s);
    maker->setAlignment(Qt::AlignCenter);
    maker->setWordWrap(true);

    auto *versionCaption = new QLabel(u"Version:"_s, this);
    auto *version = new QLabel(ProgramVersion::fourPart(), this);
    version->setObjectName(u"lblVersion"_s);
    version->setAccessibleName(u"Version "_s + ProgramVersion::fourPart());
    version->setFont(QFont(u"Arial"_s, 11));
    version->setStyleSheet(u"color: #008080;"_s);

    auto *web = new QPushButton(webAddress(), this);
    web->setObjectName(u"BtnWeb"_s);
    web->setAccessibleName(u"Webseite des Herstellers öffnen"_s);
    web->setFlat(true);
    web->setCursor(Qt::PointingHandCursor);
    web->setStyleSheet(u"color: #0000ff; text-decoration: underline; border: none;"_s);
    // Not auto-default, so focusing the link never makes Enter open the site; Enter stays with the
    // close button.
    web->setAutoDefault(false);
    // The lambda captures nothing and reads webAddress() again on each click.
    connect(web, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(webAddress())); });

    auto *close = new QPushButton(u"&Schließen"_s, this);
    close->setObjectName(u"BtnClose"_s);
    close->setAccessibleName(u"Schließen"_s);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(leftPicture, 0, Qt::AlignTop);
    top->addWidget(name, 1);
    top->addWidget(rightPicture, 0, Qt::AlignTop);

    // "Version:" with the number below it.
    auto *versionColumn = new QVBoxLayout;
    versionColumn->setSpacing(0);
    versionColumn->addWidget(versionCaption);
    versionColumn->addWidget(version);
    auto *versionRow = new QHBoxLayout;
    versionRow->addLayout(versionColumn);
    // The stretch pushes the link and close buttons to the right edge, away from the version
    // column.
    versionRow->addStretch(1);
    versionRow->addWidget(web);
    versionRow->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->addLayout(top);
    layout->addWidget(maker);
    // Extra height goes between the maker text and the bottom row, which stays at the foot.
    layout->addStretch(1);
    layout->addLayout(versionRow);
}
