#pragma once
#include <QIcon>
#include <QString>

// The tool bar's button pictures, drawn at start-up.
QIcon toolIcon(const QString& buttonName);
