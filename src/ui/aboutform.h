#pragma once

#include <QDialog>

// "Über Ordovix...": name, maker, licence, version and a link to the maker's site.
class AboutForm : public QDialog
{
    Q_OBJECT

public:
    // The maker's web site, opened by the link button.
    static QString webAddress();

    explicit AboutForm(QWidget *parent = nullptr);
};
