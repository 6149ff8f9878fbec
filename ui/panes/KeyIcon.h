#pragma once

#include <QIcon>

class QPalette;

// The small key shown in a field whose value came from the keyring, drawn in the palette's
// text colour so that it reads on light and dark themes alike.
namespace KeyIcon {

QIcon create(const QPalette& palette);

} // namespace KeyIcon
