#include "platform/desktop_backends.h"

namespace platform {

std::unique_ptr<DesktopBackend> CreateGnomeBackend() { return nullptr; }

std::unique_ptr<DesktopBackend> CreateCinnamonBackend() { return nullptr; }

std::unique_ptr<DesktopBackend> CreateMateBackend() { return nullptr; }

} // namespace platform
