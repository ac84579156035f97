#pragma once

#include <QByteArray>
#include <QList>

// Builds the bytes of a settings file: the XML declaration, then elements one per
// line, two spaces of indentation per level, CR LF after every line. Values are
// byte strings written unchanged apart from the five XML entities.
class SettingsXmlWriter
{
public:
    SettingsXmlWriter();

    void openElement(const QByteArray &name);
    void addLeaf(const QByteArray &name, const QByteArray &value);
    void closeElement();

    const QByteArray &bytes() const { return m_bytes; }

    // "&" first, so the ampersands of the other entities are not escaped again.
    static QByteArray escape(QByteArray value);

private:
    void startLine();

    QByteArray m_bytes;
    QList<QByteArray> m_open;
};
