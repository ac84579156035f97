/*
 * Reads an XML-like byte text into a flat vector of nodes addressed by index. Node 0 is an unnamed
 * document node, and each node keeps its name, parent, child indices and the raw text found
 * directly inside it. parse() must run before root() and child() find anything; the static helpers
 * then turn a node's text into decoded bytes, integers or booleans. Closing tags are not matched
 * against names, and comments, declarations and processing instructions are skipped.
 */
#include "lenientxmldocument.h"

#include <cstring>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Replaces every occurrence of `entity` (ASCII, compared without regard to case)
// by `replacement`, scanning once from left to right.
QByteArray replaceEntity(const QByteArray &text, QByteArrayView entity, char replacement)
{
    // The single left-to-right scan never rereads its own output, so a replacement cannot start a
    // new match.
    if (!text.contains('&'))
        return text;
    QByteArray result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == '&' && text.size() - i >= entity.size()
            && qstrnicmp(text.constData() + i, entity.data(), size_t(entity.size())) == 0) {
            result.append(replacement);
            i += entity.size();
        } else {
            result.append(text[i]);
            ++i;
        }
    }
    return result;
}

} // namespace

void LenientXmlDocument::clear()
{
    m_nodes.clear();
}

// The new node's index is the old size, and `parent` must already exist.
int LenientXmlDocument::addElement(int parent, const QByteArray &name)
{
    const int index = int(m_nodes.size());
    m_nodes.push_back(Node{name, {}, parent, {}});
    m_nodes[size_t(parent)].children.push_back(index);
    return index;
}

bool LenientXmlDocument::parse(const QByteArray &bytes)
{
    clear();
    m_nodes.push_back(Node{});
    int current = 0;
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype open = bytes.indexOf('<', pos);
        const qsizetype textEnd = open < 0 ? size : open;
        // All text directly inside an element is joined, even with children in between:
        // <a>x<b/>y</a> gives a the text "xy".
        if (textEnd > pos)
            m_nodes[size_t(current)].text.append(bytes.constData() + pos, textEnd - pos);
        if (open < 0)
            break;

        if (QByteArrayView(bytes).sliced(open).startsWith("<!--")) {
            const qsizetype end = bytes.indexOf("-->", open + 4);
            if (end < 0)
                return false;
            pos = end + 3;
            continue;
        }
        const qsizetype close = bytes.indexOf('>', open + 1);
        if (close < 0)
            return false;
        pos = close + 1;

        const QByteArray tag = bytes.mid(open + 1, close - open - 1);
        // A closing tag returns to the parent whatever name it carries; at node 0, extra closing
        // tags are ignored.
        if (tag.startsWith('/')) {
            if (current != 0)
                current = m_nodes[size_t(current)].parent;
            continue;
        }
        if (tag.startsWith('?') || tag.startsWith('!'))
            continue;
        QByteArray name = tag.trimmed();
        // A self-closing element is added but not entered, so the tags after it stay its siblings.
        const bool empty = name.endsWith('/');
        if (empty)
            name.chop(1);
        // Only the name counts; attributes, which no settings file has, are ignored.
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (isBlank(name[i])) {
                name.truncate(i);
                break;
            }
        }
        const int element = addElement(current, name);
        if (!empty)
            current = element;
    }
    return true;
}

int LenientXmlDocument::root() const
{
    // This is the first top-level element, or None when parse() found none.
    if (m_nodes.empty() || m_nodes[0].children.empty())
        return None;
    return m_nodes[0].children.front();
}

int LenientXmlDocument::child(int parent, QByteArrayView name) const
{
    if (parent < 0 || size_t(parent) >= m_nodes.size())
        return None;
    for (int index : m_nodes[size_t(parent)].children) {
        if (m_nodes[size_t(index)].name == name)
            return index;
    }
    return None;
}

// "&amp;" is replaced last, so "&amp;lt;" decodes to the text "&lt;" and not to "<".
QByteArray LenientXmlDocument::decodeEntities(QByteArray text)
{
    text = replaceEntity(text, "&lt;", '<');
    text = replaceEntity(text, "&gt;", '>');
    text = replaceEntity(text, "&apos;", '\'');
    text = replaceEntity(text, "&quot;", '"');
    return replaceEntity(text, "&amp;", '&');
}

std::optional<qint32> LenientXmlDocument::toInteger(const QByteArray &text)
{
    const QByteArray number = text.trimmed();
    qsizetype digitsFrom = 0;
    if (number.startsWith('-') || number.startsWith('+'))
        digitsFrom = 1;
    // Empty text or a lone sign is refused. toInt() then rejects values outside qint32, so
    // "2147483648" gives nothing.
    if (number.size() == digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < number.size(); ++i) {
        if (number[i] < '0' || number[i] > '9')
            return std::nullopt;
    }
    bool ok = false;
    const qint32 value = number.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<bool> LenientXmlDocument::toBoolean(const QByteArray &text)
{
    const std::optional<qint32> value = toInteger(text);
    if (!value)
        return std::nullopt;
    // Only the low 8 bits count: "1" and "-1" are true, "256" is false, and text that is not a
    // number gives nothing.
    return (quint32(*value) & 0xFFu) != 0;
}
