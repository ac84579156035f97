#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

// The reader of settings files. It scans the bytes itself instead of using an XML
// parser, because files that a strict parser rejects (wrong declared encoding,
// stray "&", mismatched closing tags, any byte values) must still load.
//
// "<" starts a tag that runs to the next ">": "</..." closes the current element
// whatever its name, "<?...", "<!...>" and "<!--...-->" are skipped, "<name/>" is an
// empty element, anything else opens a child of the current element. Text between
// tags belongs to the current element, unchanged. Elements are stored flat (index
// of the parent) so that no input, however deeply nested, can exhaust the stack.
class LenientXmlDocument
{
public:
    static constexpr int None = -1;

    void clear();
    // False when a "<" is not followed by a ">" (the file is invalid).
    bool parse(const QByteArray &bytes);

    // The first top-level element, or None.
    int root() const;
    // The first child of `parent` named exactly `name`, or None.
    int child(int parent, QByteArrayView name) const;
    QByteArray name(int element) const { return m_nodes[size_t(element)].name; }
    // The element's text as it stands in the file, entities not decoded.
    QByteArray text(int element) const { return m_nodes[size_t(element)].text; }

    // Entities decoded: "&lt;", "&gt;", "&apos;", "&quot;" and last "&amp;", each
    // matched without regard to letter case (so "&amp;lt;" gives "&lt;").
    static QByteArray decodeEntities(QByteArray text);
    // A decimal integer with optional sign; blanks and line ends around it are
    // allowed. Empty when the text is no such number or leaves the 32-bit range.
    static std::optional<qint32> toInteger(const QByteArray &text);
    // On when the lowest eight bits of the integer are not all zero.
    static std::optional<bool> toBoolean(const QByteArray &text);

private:
    struct Node
    {
        QByteArray name;
        QByteArray text;
        int parent = None;
        std::vector<int> children;
    };

    int addElement(int parent, const QByteArray &name);

    std::vector<Node> m_nodes; // index 0: the document itself
};
