#pragma once
// What the device dialogs share in their look: a coloured face, a fixed client area, the main
// window's centre, and push buttons that are never pressed by Enter by accident.
#include <QColor>

class QWidget;

namespace vamo {

inline const QColor kDialogFace(64, 160, 208);

// Background colour, fixed client size, hints shown.
void setDialogFace(QWidget& dialog, QColor face, int clientWidth, int clientHeight);
// No push button of the dialog is a default or auto-default button.
void noDefaultButtons(QWidget& dialog);
// Puts the dialog's centre on the centre of its owner (the main window), or of the screen.
void centreOnOwner(QWidget& dialog);

}  // namespace vamo
