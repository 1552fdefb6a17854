#include "platform/desktop_backends.h"

namespace platform {

std::unique_ptr<DesktopBackend> CreateXfceBackend() { return nullptr; }

} // namespace platform
