#include "mainwnd/windowplacement.h"

#include <gtest/gtest.h>

#include <climits>

TEST(WindowPlacement, AStoredPlaceOffEveryScreenMovesOntoThePrimaryScreen)
{
    const QRect primary(0, 0, 1024, 768);
    const QRect second(1024, 0, 1280, 1024);
    const QList<QRect> screens = {primary, second};
    struct {
        const char* what;
        WindowRect stored;
        QRect expected;
    } cases[] = {
        {"on the primary screen", {100, 80, 472, 334}, QRect(100, 80, 372, 254)},
        {"on the second screen", {1500, 200, 1872, 454}, QRect(1500, 200, 372, 254)},
        {"partly off, title bar in reach", {900, 700, 1272, 954}, QRect(900, 700, 372, 254)},
        {"beyond every screen", {5000, 5000, 5372, 5254}, QRect(326, 257, 372, 254)},
        {"far to the upper left", {-3000, -3000, -2628, -2746}, QRect(326, 257, 372, 254)},
        {"INT_MIN corner",
         {INT_MIN, INT_MIN, INT_MIN + 372, INT_MIN + 254},
         QRect(326, 257, 372, 254)},
        {"larger than the screen", {9000, 0, 11000, 3000}, QRect(0, 0, 1024, 768)},
        {"empty", {10, 10, 10, 10}, QRect()},
        {"inverted", {400, 400, 100, 100}, QRect()},
        {"wider than an int", {LONG_MIN / 2, 0, LONG_MAX / 2, 100}, QRect()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceStoredWindow(c.stored, screens, primary), c.expected) << c.what;
}
