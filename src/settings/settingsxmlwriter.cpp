/*
 * Appends a settings file's lines to one byte array that starts with the XML declaration. m_open
 * is the stack of element names still open; its depth sets each line's indentation, so every
 * openElement needs a matching closeElement.
 */
#include "settingsxmlwriter.h"

namespace {
constexpr char LineEnd[] = "\r\n";
}

SettingsXmlWriter::SettingsXmlWriter()
    : m_bytes(QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") + LineEnd)
{
}

void SettingsXmlWriter::startLine()
{
    // Two spaces per open element: a leaf inside two open elements gets four.
    m_bytes.append(QByteArray(2 * m_open.size(), ' '));
}

void SettingsXmlWriter::openElement(const QByteArray &name)
{
    startLine();
    m_bytes.append('<').append(name).append('>').append(LineEnd);
    m_open.append(name);
}

void SettingsXmlWriter::addLeaf(const QByteArray &name, const QByteArray &value)
{
    startLine();
    m_bytes.append('<').append(name).append('>');
    m_bytes.append(escape(value));
    m_bytes.append("</").append(name).append('>').append(LineEnd);
}

void SettingsXmlWriter::closeElement()
{
    // A close with nothing open writes nothing.
    if (m_open.isEmpty())
        return;
    const QByteArray name = m_open.takeLast();
    startLine();
    m_bytes.append("</").append(name).append('>').append(LineEnd);
}

QByteArray SettingsXmlWriter::escape(QByteArray value)
{
    return value.replace("&", "&amp;")
        .replace("<", "&lt;")
        .replace(">", "&gt;")
        .replace("'", "&apos;")
        .replace("\"", "&quot;");
}
