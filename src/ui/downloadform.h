#pragma once

#include <QDialog>
#include <QList>
#include <QUrl>

// The dialog that offers a newer version: "Download" opens the address in the web
// browser (installing stays with the user) and leaves the dialog open.
class DownloadForm : public QDialog
{
    Q_OBJECT

public:
    DownloadForm(const QList<qint32> &version, const QUrl &address, QWidget *parent = nullptr);
    QUrl address() const { return m_address; }

private:
    QUrl m_address;
};
