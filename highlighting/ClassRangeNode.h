#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

// One span of highlight.js output: its class attribute and the part of the decoded text it covers.
// A node owns its children; the parent pointer is a non-owning back link (null for the root).
class ClassRangeNode {
public:
    // Location and length in UTF-16 code units of the decoded text.
    struct Range {
        qint64 location = 0;
        qint64 length = 0;
        bool operator==(const Range&) const = default;
    };

    ClassRangeNode() = default;
    ClassRangeNode(QString classes, Range range, ClassRangeNode* parent);
    ClassRangeNode(const ClassRangeNode&) = delete;
    ClassRangeNode& operator=(const ClassRangeNode&) = delete;

    QString classes;
    Range range;
    std::vector<std::unique_ptr<ClassRangeNode>> children;
    ClassRangeNode* parent = nullptr;

    // "<ClassRangeNode:0xADDR: classes=..., range={loc, len}, children=(...), parent=0xADDR>"
    QString description() const;
};

// "{location, length}"
QString rangeDescription(const ClassRangeNode::Range& range);
