#include "app/startnowindow.h"
#include "app/windowmodule.h"

int main(int argc, char** argv)
{
    if (const std::optional<int> status = RunWithoutWindow(argc, argv))
        return *status;
    return windowmodule::RunWindowProgram(argc, argv);
}
