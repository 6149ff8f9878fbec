/*
 * Builds span nodes and prints a node with its whole subtree, going down through the children and
 * giving the parent only as an address, so the recursion cannot loop.
 */
#include "ClassRangeNode.h"

#include <QStringList>

// Records the parent but does not join its children; the creator has to add the node there.
ClassRangeNode::ClassRangeNode(QString classes, Range range, ClassRangeNode* parent)
    : classes(std::move(classes)), range(range), parent(parent) {}

QString rangeDescription(const ClassRangeNode::Range& range) {
    return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}

static QString addressText(const void* pointer) {
    return QStringLiteral("0x") +
           QString::number(reinterpret_cast<quintptr>(pointer), 16).toUpper();
}

QString ClassRangeNode::description() const {
    // The children are printed like a list: one per line, indented, in parentheses.
    QString childrenText = QStringLiteral("(");
    for (std::size_t i = 0; i < children.size(); ++i) {
        childrenText += QStringLiteral("\n    ") + children[i]->description();
        if (i + 1 < children.size()) {
            childrenText += QLatin1Char(',');
        }
    }
    childrenText += QStringLiteral("\n)");
    // All values go into one arg() call, so a "%1" inside a class or child text is not replaced.
    return QStringLiteral("<ClassRangeNode:%1: classes=%2, range=%3, children=%4, parent=%5>")
        .arg(addressText(this), classes, rangeDescription(range), childrenText,
             parent ? addressText(parent) : QStringLiteral("0x0"));
}
