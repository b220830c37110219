#pragma once
#include <QIcon>
#include <QString>

namespace vtl {

// The tool bar's button pictures, drawn at start-up.
QIcon toolIcon(const QString& buttonName);

}  // namespace vtl
