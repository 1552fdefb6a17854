#include "app/wallpaperapp.h"

int main(int argc, char** argv)
{
    CWallpaperApp app;
    return app.Run(argc, argv);
}
