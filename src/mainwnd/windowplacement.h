#pragma once

#include "app/appsettings.h"

#include <QList>
#include <QRect>

// Where a stored WindowPos puts the window. A rectangle that lies on some
// screen is kept as it is; one that lies on none (a screen unplugged since,
// a value damaged or typed by hand) moves onto the primary screen with its
// size, made to fit. An empty or inverted rectangle gives an empty QRect:
// the window keeps its default size and place.
QRect PlaceStoredWindow(const WindowRect& stored, const QList<QRect>& screens,
                        const QRect& primary);
